// Game controllers (the Gamepad API): each control of the standard layout,
// and the left stick's four directions, goes to the module, which holds the
// key the shared controller mapping gives it (the window uses the same
// table). Controllers are read once a frame; all of them together are one.
'use strict';

(function () {
  const api = window.wallview;
  const StickUp = 17;  // then down, left, right: the mapping's numbers after the buttons
  const Controls = 21;
  let held = new Array(Controls).fill(false);
  let heldBy = null;  // the module instance the controls were held for
  let threshold = 0;  // how far a stick or trigger goes to count as held (heldBy's)

  function read(threshold) {
    const now = new Array(Controls).fill(false);
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads) {
      if (!pad || !pad.connected) continue;
      pad.buttons.forEach((b, i) => {
        if (i < StickUp && b && (b.pressed || b.value > threshold)) now[i] = true;
      });
      const x = pad.axes[0] || 0;
      const y = pad.axes[1] || 0;
      if (y < -threshold) now[StickUp] = true;
      if (y > threshold) now[StickUp + 1] = true;
      if (x < -threshold) now[StickUp + 2] = true;
      if (x > threshold) now[StickUp + 3] = true;
    }
    return now;
  }

  function poll() {
    const m = api.running();
    if (m !== heldBy) {
      held = new Array(Controls).fill(false);
      heldBy = m;
      if (m) threshold = m._wv_info(15);
    }
    if (m && !document.hidden) {
      const now = read(threshold);
      for (let i = 0; i < Controls; ++i) {
        if (now[i] !== held[i]) m._wv_pad(i, now[i] ? 1 : 0);
      }
      held = now;
    }
    requestAnimationFrame(poll);
  }
  // The page let go of every key (the focus went): the controls still held
  // press their keys again at the next frame.
  const forget = () => { held = new Array(Controls).fill(false); };
  window.addEventListener('blur', forget);
  document.getElementById('picture').addEventListener('blur', forget);
  document.addEventListener('visibilitychange', forget);
  requestAnimationFrame(poll);
})();
