// Keys that stay with the program. In full screen the page asks for the
// keyboard lock, Escape included, so that Ctrl+W (brighter while zooming
// out) and Escape reach the program instead of closing the tab or leaving
// full screen; it says how to leave full screen. Outside full screen the
// browser keeps its own shortcuts, and the page says which. When the picture
// does not have the keys, the page says so over it, and one click gives
// them back.
'use strict';

(function () {
  const api = window.wallview;
  const $ = (id) => document.getElementById(id);
  const canvas = $('picture');
  const hint = $('play-hint');
  const note = $('keys-note');

  const Windowed = 'The browser keeps its own shortcuts outside full screen: Ctrl+W, Ctrl+T, Ctrl+N and ' +
    'Ctrl+Q close the tab, open a tab or window, or quit, and F5 reloads. Full screen gives the program ' +
    'every key.';
  const Locked = 'Full screen with every key for the program: hold Esc for two seconds to leave full screen.';
  const Unlocked = 'Full screen: this browser keeps Esc, which leaves full screen, and its own shortcuts; the ' +
    'program gets the other keys.';

  let locked = false;

  async function onFullScreen() {
    if (document.fullscreenElement) {
      locked = false;
      if (navigator.keyboard && typeof navigator.keyboard.lock === 'function') {
        try {
          await navigator.keyboard.lock();
          locked = true;
        } catch (e) { /* refused: the browser keeps its keys */ }
      }
      note.textContent = locked ? Locked : Unlocked;
    } else {
      if (locked && navigator.keyboard && typeof navigator.keyboard.unlock === 'function') navigator.keyboard.unlock();
      locked = false;
      note.textContent = Windowed;
    }
    api.keyboardLocked = locked;
  }
  document.addEventListener('fullscreenchange', onFullScreen);
  note.textContent = Windowed;
  api.keyboardLocked = false;

  // The hint over the picture while the program runs without the keys.
  function showHint() {
    hint.hidden = !(api.state === 'running' && document.activeElement !== canvas && document.hasFocus());
  }
  canvas.addEventListener('focus', showHint);
  canvas.addEventListener('blur', () => setTimeout(showHint, 0));
  window.addEventListener('focus', showHint);
  window.addEventListener('blur', showHint);
  hint.addEventListener('click', () => {
    canvas.focus();
    api.startAudio();
    showHint();
  });
  // The program's state changes as it runs: look again now and then.
  setInterval(showHint, 250);
  showHint();
})();
