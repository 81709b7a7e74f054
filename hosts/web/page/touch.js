// Touch: the program knows a mouse and a keyboard only, so a finger and the
// on-screen controls become the same pointer moves, button changes and keys
// (and are recorded and replayed as they are).
//   In the editor a finger moves the pointer (the next wall follows it while
//   it is down); lifting it clicks the left button where it rests. A second
//   finger held, or the Move start control before a touch, holds the right
//   button instead (the start of the next wall follows the finger). Walk
//   presses and lets go of Escape.
//   In the walk-through each control holds its key as long as a finger is
//   on it, several at once.
// The controls show on touch screens, and anywhere with On-screen controls.
'use strict';

(function () {
  const api = window.wallview;
  const $ = (id) => document.getElementById(id);
  const canvas = $('picture');
  const editorControls = $('touch-editor');
  const walkControls = $('touch-walk');
  const toggle = $('touch-toggle');
  const moveStart = $('touch-move-start');

  const Left = 0;
  const Right = 1;

  const touchScreen = (navigator.maxTouchPoints || 0) > 0 ||
    (window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  let shown = touchScreen;

  function key(code, down) {
    const m = api.running();
    if (m) api.call('wv_key', [code, down ? 1 : 0, 0]);
    return m;
  }

  function button(which, down) {
    const m = api.running();
    if (m) m._wv_button(which, down ? 1 : 0);
  }

  // ---- The editor: fingers on the picture ------------------------------------
  // The finger that moves the pointer, and whether the right button is held
  // for it (then lifting it lets go of the right button and clicks nothing).
  let finger = null;   // { id, right }
  let second = null;   // the pointer id of a second finger holding the right button
  let walking = null;  // in the walk-through (null before the program runs)

  function setMoveStart(on) {
    moveStart.setAttribute('aria-pressed', on ? 'true' : 'false');
  }

  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType !== 'touch') return;
    event.preventDefault();  // no mouse events made up from the touch
    canvas.focus();
    api.startAudio();
    // The walk-through has no use for the pointer: its controls are keys.
    if (walking) return;
    if (finger === null) {
      finger = { id: event.pointerId, right: false };
      api.pointerAt(event);
      if (moveStart.getAttribute('aria-pressed') === 'true') {
        finger.right = true;
        button(Right, true);
        setMoveStart(false);
      }
    } else if (second === null && !finger.right) {
      second = event.pointerId;
      finger.right = true;
      button(Right, true);
    }
  });
  canvas.addEventListener('pointermove', (event) => {
    if (event.pointerType !== 'touch' || finger === null || event.pointerId !== finger.id) return;
    event.preventDefault();
    api.pointerAt(event);
  });
  function fingerUp(event, cancelled) {
    if (event.pointerType !== 'touch') return;
    if (second !== null && event.pointerId === second) {
      second = null;
      button(Right, false);
      return;
    }
    if (finger === null || event.pointerId !== finger.id) return;
    event.preventDefault();
    api.pointerAt(event);
    if (finger.right) {
      if (second === null) button(Right, false);
    } else if (!cancelled) {
      button(Left, true);
      button(Left, false);
    }
    finger = null;
  }
  canvas.addEventListener('pointerup', (event) => fingerUp(event, false));
  canvas.addEventListener('pointercancel', (event) => fingerUp(event, true));

  moveStart.addEventListener('click', () => {
    setMoveStart(moveStart.getAttribute('aria-pressed') !== 'true');
    canvas.focus();
  });
  $('touch-walk-button').addEventListener('click', () => {
    // Escape pressed and let go: the editor ends at the release.
    if (key('Escape', true)) key('Escape', false);
    canvas.focus();
  });

  // ---- The walk-through: controls that hold keys ---------------------------------
  // Each control holds its key while any finger (or the mouse) is on it.
  for (const control of walkControls.querySelectorAll('button[data-code]')) {
    const code = control.dataset.code;
    const on = new Set();
    const release = (event) => {
      if (!on.delete(event.pointerId)) return;
      if (on.size === 0) {
        control.classList.remove('held');
        key(code, false);
      }
    };
    control.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      api.startAudio();
      control.setPointerCapture(event.pointerId);
      if (on.size === 0) {
        control.classList.add('held');
        key(code, true);
      }
      on.add(event.pointerId);
    });
    control.addEventListener('pointerup', release);
    control.addEventListener('pointercancel', release);
    control.addEventListener('lostpointercapture', release);
    // With the keyboard, Enter or Space on a control presses its key once.
    control.addEventListener('click', (event) => {
      if (event.detail !== 0) return;
      if (key(code, true)) key(code, false);
    });
    control.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  // ---- Which controls show ------------------------------------------------------------
  function update() {
    const m = api.running();
    const walk = m ? m._wv_info(14) === 1 : false;
    if (walk !== walking) {
      walking = walk;
      finger = second = null;
    }
    const editorHidden = !(shown && m && !walk);
    const walkHidden = !(shown && walk);
    if (editorControls.hidden !== editorHidden) editorControls.hidden = editorHidden;
    if (walkControls.hidden !== walkHidden) walkControls.hidden = walkHidden;
    requestAnimationFrame(update);
  }
  toggle.setAttribute('aria-pressed', shown ? 'true' : 'false');
  toggle.addEventListener('click', () => {
    shown = !shown;
    toggle.setAttribute('aria-pressed', shown ? 'true' : 'false');
  });
  api.touchControls = (on) => {
    shown = on;
    toggle.setAttribute('aria-pressed', on ? 'true' : 'false');
  };
  requestAnimationFrame(update);
})();
