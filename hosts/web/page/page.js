// The page around the program: it loads the module and the data files,
// draws the pictures the host presents, turns the browser's keys, pointer
// and focus into the host's input, plays the speaker, and keeps the plan.
// Each run of the program is a fresh module instance.
'use strict';

(function () {
  const DataFiles = ['paldosya', 'r1', 'r2', 'r3', 'r4', 'r5', 'r6'];
  const plans = window.wallviewPlans;
  const Width = 320;
  const Height = 200;
  // The speaker's tones are played this long after the program's time, so
  // that each change can be placed on its sample: a change at program time
  // t sounds from sample frame base + round(t * rate), so a tone covers the
  // samples of its own length.
  const AudioLatencyS = 0.05;
  const Amplitude = 0.08;

  const $ = (id) => document.getElementById(id);
  const canvas = $('picture');
  const screen = $('screen');

  // What the tests and the curious can read back (window.wallview).
  const api = {
    state: 'loading',     // loading, running, ended, failed
    exitCode: null,
    message: '',
    drawn: null,          // the picture on the canvas: {us, frameCount, pixels, dac}
    tones: [],            // the speaker's changes: {hz, us}
  };
  window.wallview = api;
  // The page's other modules (touch, controllers, keys, link, offline) hook
  // in here: startPlan hooks may give the plan a run starts with (a string,
  // '' for none, null to leave it to the kept plan; a plan given becomes a
  // kept plan of its own).
  const hooks = { startPlan: [] };
  api.hooks = hooks;

  let module = null;      // the running instance
  let userFiles = {};     // data files the user picked, by name
  let defaultFiles = null;
  let pending = null;     // a picture presented, not yet drawn
  let watching = false;   // the running instance plays a session
  // This run's plan: kept under its own entry once its walls differ from
  // the ones it started with.
  let planId = '';
  let startText = '';

  function showMessage(text) {
    const box = $('message');
    box.textContent = text;
    box.hidden = !text;
    api.message = text;
  }

  function setStatus(text) { $('status').textContent = text; }

  // What the browser's storage could not do, in words.
  function showStorage() {
    const box = $('storage');
    box.textContent = plans.problem;
    box.hidden = !plans.problem;
    api.storageProblem = plans.problem;
  }

  function keepPlan(text) {
    if (watching || text === startText) return;
    plans.keep(planId, text);
    showStorage();
    showRecent();
  }

  // The "Recent plans" list.
  function showRecent() {
    const select = $('plan-recent');
    const list = plans.list();
    select.textContent = '';
    const title = document.createElement('option');
    title.value = '';
    title.textContent = list.length ? 'Recent plans\u2026' : 'No plans kept';
    select.appendChild(title);
    for (const entry of list) {
      const option = document.createElement('option');
      option.value = entry.id;
      const when = entry.savedAt ? new Date(entry.savedAt).toLocaleString() : 'from before';
      option.textContent = when + ', ' + entry.walls + (entry.walls === 1 ? ' wall' : ' walls') +
        (entry.id === planId ? ' (this one)' : '');
      select.appendChild(option);
    }
    select.value = '';
  }
  plans.onChange = showRecent;

  function fail(text) {
    api.state = 'failed';
    setStatus('');
    showMessage(text);
  }

  // ---- Picture ---------------------------------------------------------------
  // Sharp scaling: the picture is enlarged by whole numbers without smoothing
  // (so every pixel keeps its edges) to the first multiple at least as large
  // as the canvas, then smoothly down to the canvas's 4:3 size. Shrinking by
  // less than half blends only the screen pixel that straddles two picture
  // pixels: each picture pixel shows as whole screen pixels with at most one
  // blended line or column at its edges.
  const source = document.createElement('canvas');
  source.width = Width;
  source.height = Height;
  const sourceContext = source.getContext('2d');
  const image = sourceContext.createImageData(Width, Height);
  const prescaled = document.createElement('canvas');
  const prescaledContext = prescaled.getContext('2d');
  const context = canvas.getContext('2d', { alpha: false });

  function fitCanvas() {
    const box = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(box.width * ratio));
    const h = Math.max(1, Math.round(box.height * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    const kx = Math.max(1, Math.ceil(w / Width));
    const ky = Math.max(1, Math.ceil(h / Height));
    if (prescaled.width !== Width * kx || prescaled.height !== Height * ky) {
      prescaled.width = Width * kx;
      prescaled.height = Height * ky;
    }
    draw();
  }

  function draw() {
    if (!api.drawn) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
      return;
    }
    prescaledContext.imageSmoothingEnabled = false;
    prescaledContext.drawImage(source, 0, 0, prescaled.width, prescaled.height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low';  // two taps: the blend of the straddling pixel only
    context.drawImage(prescaled, 0, 0, canvas.width, canvas.height);
  }

  function onAnimationFrame() {
    if (pending) {
      image.data.set(pending.rgba);
      sourceContext.putImageData(image, 0, 0);
      api.drawn = pending.picture;
      pending = null;
      draw();
    }
    requestAnimationFrame(onAnimationFrame);
  }

  new ResizeObserver(fitCanvas).observe(canvas);
  requestAnimationFrame(onAnimationFrame);

  // ---- Speaker ---------------------------------------------------------------
  // One square-wave oscillator that runs all the time (its phase goes on
  // across changes of frequency) behind a gain that opens and closes.
  const audio = { context: null, oscillator: null, gain: null, baseFrame: null };

  function startAudio() {
    if (audio.context) {
      if (audio.context.state === 'suspended') audio.context.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio.context = new Context();
    audio.oscillator = audio.context.createOscillator();
    audio.oscillator.type = 'square';
    audio.gain = audio.context.createGain();
    audio.gain.gain.value = 0;
    audio.oscillator.connect(audio.gain).connect(audio.context.destination);
    audio.oscillator.start();
  }

  function tone(hz, us) {
    const change = { hz, us, frame: null };
    api.tones.push(change);
    if (api.tones.length > 256) api.tones.shift();
    const ctx = audio.context;
    if (!ctx || ctx.state !== 'running') return;
    const rate = ctx.sampleRate;
    const programFrame = Math.round(us * rate / 1e6);
    const nowFrame = Math.round(ctx.currentTime * rate);
    let frame = audio.baseFrame === null ? -1 : audio.baseFrame + programFrame;
    if (frame < nowFrame + 0.005 * rate || frame > nowFrame + 4 * AudioLatencyS * rate) {
      audio.baseFrame = nowFrame + Math.round(AudioLatencyS * rate) - programFrame;
      frame = audio.baseFrame + programFrame;
    }
    change.frame = frame;
    const when = frame / rate;
    if (hz > 0 && hz * 2 < rate) {
      audio.oscillator.frequency.setValueAtTime(hz, when);
      audio.gain.gain.setValueAtTime(Amplitude, when);
    } else {
      audio.gain.gain.setValueAtTime(0, when);
    }
  }

  // ---- The host's side of the module -------------------------------------------
  function pageFor(instance) {
    const current = () => instance === module;
    return {
      openDisplay() {},
      present(rgbaPointer, changed) {
        if (!current() || !changed) return;
        const heap = instance.HEAPU8;
        const pixels = instance._wv_buffer(0);
        const dac = instance._wv_buffer(1);
        pending = {
          rgba: heap.slice(rgbaPointer, rgbaPointer + Width * Height * 4),
          picture: {
            us: instance._wv_info(2),
            previousUs: instance._wv_info(13),
            frameCount: instance._wv_info(3),
            pixels: heap.slice(pixels, pixels + Width * Height),
            dac: heap.slice(dac, dac + 768),
          },
        };
      },
      tone(hz, us) { if (current()) tone(hz, us); },
      consoleClear() { if (current()) { $('console').textContent = ''; $('console').hidden = true; } },
      consoleLine(text) {
        if (!current()) return;
        const box = $('console');
        box.textContent += text + '\n';
        box.hidden = false;
      },
      planChanged(text) {
        if (current()) keepPlan(text);
      },
    };
  }

  // Calls an exported function with string arguments; a string result when
  // asked for. (The module's ccall may not be used while the program is
  // suspended: it would wait for the program to end.)
  function call(instance, name, args, returnsString) {
    const made = [];
    const values = args.map((value) => {
      if (typeof value !== 'string') return value;
      const size = instance.lengthBytesUTF8(value) + 1;
      const at = instance._malloc(size);
      instance.stringToUTF8(value, at, size);
      made.push(at);
      return at;
    });
    try {
      const result = instance['_' + name](...values);
      return returnsString ? instance.UTF8ToString(result) : result;
    } finally {
      made.forEach((at) => instance._free(at));
    }
  }

  // Hands text to the module in its heap, with its size (NUL bytes and
  // all): fn(pointer, size). The bytes are freed when fn's promise, if it
  // returns one, is settled.
  function withText(instance, text, fn) {
    const bytes = new TextEncoder().encode(text);
    const at = instance._malloc(Math.max(1, bytes.length));
    instance.HEAPU8.set(bytes, at);
    let result;
    try {
      result = fn(at, bytes.length);
    } catch (error) {
      instance._free(at);
      throw error;
    }
    if (result && typeof result.then === 'function') {
      return result.finally(() => instance._free(at));
    }
    instance._free(at);
    return result;
  }

  function checkPlan(instance, text) {
    return withText(instance, text, (at, size) => instance.UTF8ToString(instance._wv_check_plan(at, size)));
  }

  function checkScript(instance, text) {
    return withText(instance, text, (at, size) => instance.UTF8ToString(instance._wv_watch(at, size)));
  }
  api.checkScript = (text) => (module ? checkScript(module, text) : 'no program loaded');

  // ---- Loading and running -------------------------------------------------------
  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error('cannot load ' + src));
      document.head.appendChild(script);
    });
  }

  async function fetchDefaults() {
    const files = {};
    await Promise.all(DataFiles.map(async (name) => {
      try {
        const response = await fetch('data/' + name);
        if (response.ok) files[name] = new Uint8Array(await response.arrayBuffer());
      } catch (e) { /* left out: the program says what it misses */ }
    }));
    return files;
  }

  let compiled = null;  // the WebAssembly module, compiled once

  function instantiate(instance) {
    return {
      wallviewPage: null,
      instantiateWasm(imports, receive) {
        if (!compiled) {
          compiled = fetch('wallview.wasm').then((response) => {
            if (!response.ok) throw new Error('wallview.wasm: ' + response.status + ' ' + response.statusText);
            return response.arrayBuffer();
          }).then((bytes) => WebAssembly.compile(bytes));
        }
        compiled.then((wasm) => WebAssembly.instantiate(wasm, imports))
          .then((made) => receive(made))
          .catch((error) => { compiled = null; instance.reject(error); });
        return {};
      },
      print() {},
      printErr() {},
      onAbort(what) { instance.reject(new Error(String(what))); },
    };
  }

  function storedPlan() {
    const newest = plans.newest();
    return newest ? newest.text : '';
  }

  // A plan kept that cannot be loaded: said, with a way to download it.
  function offerBroken(text, why) {
    showMessage('The kept plan could not be loaded (' + why + '), so the editor starts empty. ' +
                'The plan is still kept: download it to look at it.');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Download the plan that was not loaded';
    button.addEventListener('click', () => download('wallview-not-loaded.plan', text));
    $('message').appendChild(document.createTextNode(' '));
    $('message').appendChild(button);
  }

  // Starts a fresh run: with options.plan's walls (a text; '' for none),
  // the newest kept plan when no plan is given, or the session of
  // options.watch (a replay script's text) played on the canvas.
  async function start(options = {}) {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail('This browser cannot run WebAssembly, which the program needs. Open the page in a ' +
           'current browser with WebAssembly turned on.');
      return;
    }
    if (module) {
      const old = module;
      module = null;
      if (old._wv_info(10)) old._wv_break();
    }
    watching = false;
    api.watching = false;
    api.state = 'loading';
    api.exitCode = null;
    api.drawn = null;
    api.tones = [];
    pending = null;
    draw();
    showMessage('');
    $('console').textContent = '';
    $('console').hidden = true;
    setStatus('Loading\u2026');
    let instance;
    try {
      if (typeof window.createWallview !== 'function') await loadScript('wallview.js');
      if (!defaultFiles) defaultFiles = await fetchDefaults();
      const failure = {};
      const made = new Promise((resolve, reject) => { failure.reject = reject; });
      const options = instantiate(failure);
      instance = await Promise.race([window.createWallview(options), made]);
      options.wallviewPage = pageFor(instance);
      instance.wallviewPage = options.wallviewPage;
    } catch (error) {
      fail('The program could not be loaded: ' + (error && error.message ? error.message : error) +
           '. It is WebAssembly (wallview.wasm beside this page); check that the page is served ' +
           'whole (scripts/web) and that this browser runs WebAssembly.');
      return;
    }
    module = instance;
    const fs = instance.FS;
    fs.mkdir('/run');
    fs.chdir('/run');
    const files = Object.assign({}, defaultFiles, userFiles);
    for (const name of Object.keys(files)) fs.writeFile(name, files[name]);
    const yours = Object.keys(userFiles).sort();
    const note = yours.length ? 'data files of your own: ' + yours.join(', ') : '';
    $('own-files-names').textContent = yours.join(', ');
    $('own-files').hidden = yours.length === 0;
    let plan = '';
    // A plan a hook gives (a link's) is kept as a plan of its own.
    let keep = Boolean(options.keep);
    if (typeof options.watch === 'string') {
      const error = checkScript(instance, options.watch);
      if (error) {
        fail((options.watchName || 'The session') + ': ' + error + '. It cannot be watched.');
        return;
      }
      watching = true;
      api.watching = true;
      startAudio();
    } else {
      plan = typeof options.plan === 'string' ? options.plan : storedPlan();
      if (typeof options.plan !== 'string') {
        for (const hook of hooks.startPlan) {
          const given = await hook(instance);
          if (instance !== module) return;
          if (given === null) continue;
          plan = given;
          keep = true;
        }
      }
      const error = plan ? checkPlan(instance, plan) : '';
      if (error) {
        offerBroken(plan, error);
        plan = '';
      }
    }
    planId = plans.newId();
    startText = plan;
    if (keep && plan) {
      startText = '';
      keepPlan(plan);
    }
    showStorage();
    showRecent();
    api.state = 'running';
    setStatus(watching ? 'Watching ' + (options.watchName || 'a session') + '.' : 'Running.');
    canvas.focus();
    const code = await withText(instance, plan, (planAt, planSize) => withText(instance, note, (noteAt, noteSize) =>
      instance.ccall('wv_run', 'number', ['number', 'number', 'number', 'number'],
                     [planAt, planSize, noteAt, noteSize], { async: true })));
    if (instance !== module) return;
    api.state = 'ended';
    api.exitCode = code;
    setStatus((watching ? 'The session ended' : 'The program ended') + ' with exit code ' + code +
              '. Start again to run it anew.');
    const why = call(instance, 'wv_failure', [code], true);
    if (why) {
      const own = yours.length ? ' In use: your own ' + yours.join(', ') + ' (Back to the defaults uses the program\'s own).' : '';
      showMessage(why + own);
    }
  }

  // ---- Input -------------------------------------------------------------------------
  // The running program the visitor's input goes to (none while watching).
  function running() { return module && api.state === 'running' && !watching ? module : null; }

  function pointerAt(event) {
    const m = running();
    if (!m) return;
    const box = canvas.getBoundingClientRect();
    m._wv_pointer(event.clientX - box.left, event.clientY - box.top, box.width, box.height);
  }

  const ButtonOf = { 0: 0, 2: 1, 1: 2 };  // the browser's numbering to the driver's
  let buttonsHeld = 0;

  canvas.addEventListener('mousedown', (event) => {
    event.preventDefault();
    canvas.focus();
    startAudio();
    pointerAt(event);
    const m = running();
    if (m && event.button in ButtonOf) m._wv_button(ButtonOf[event.button], 1);
    buttonsHeld |= 1 << event.button;
  });
  window.addEventListener('mouseup', (event) => {
    if (!(buttonsHeld & (1 << event.button))) return;
    buttonsHeld &= ~(1 << event.button);
    pointerAt(event);
    const m = running();
    if (m && event.button in ButtonOf) m._wv_button(ButtonOf[event.button], 0);
  });
  canvas.addEventListener('mousemove', pointerAt);
  window.addEventListener('mousemove', (event) => { if (buttonsHeld && event.target !== canvas) pointerAt(event); });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  // Keys the browser keeps for itself even while the picture has the focus.
  const BrowserKeys = new Set(['F5', 'F12']);

  function onKey(event, down) {
    if (event.code === 'F11') {
      event.preventDefault();
      if (down && !event.repeat) toggleFullScreen();
      return;
    }
    // The program has no use for Tab: it moves the focus on to the buttons.
    if (event.code === 'Tab') return;
    if (down) startAudio();
    const m = running();
    if (!m) return;
    // The emulated keyboard repeats a held key by itself.
    if (event.repeat) {
      event.preventDefault();
      return;
    }
    const taken = call(m, 'wv_key', [event.code, down ? 1 : 0, event.ctrlKey ? 1 : 0]);
    if (taken && !BrowserKeys.has(event.code)) event.preventDefault();
  }
  canvas.addEventListener('keydown', (event) => onKey(event, true));
  canvas.addEventListener('keyup', (event) => onKey(event, false));

  function releaseAll() {
    const m = running();
    if (m) m._wv_release_all();
  }
  canvas.addEventListener('blur', releaseAll);
  window.addEventListener('blur', releaseAll);
  document.addEventListener('visibilitychange', () => { if (document.hidden) releaseAll(); });

  // ---- Full screen, plans, sessions, data files -----------------------------------------
  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (screen.requestFullscreen) {
      screen.requestFullscreen().catch(() => {});
    }
    canvas.focus();
  }

  function download(name, text) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  api.plan = () => (module && module._wv_info(9) > 0 ? call(module, 'wv_plan', [], true) : storedPlan());
  api.recording = () => (module ? call(module, 'wv_recording', [], true) : '');
  api.info = () => (module ? {
    nowUs: module._wv_info(0),
    frameCount: module._wv_info(1),
    pointerX: module._wv_info(7),
    pointerY: module._wv_info(8),
    wallCount: module._wv_info(9),
  } : null);
  // The frame last copied to the screen, with the program's clock and frame
  // count at that copy.
  api.lastCopy = () => {
    if (!module || module._wv_info(5) < 0) return null;
    const at = module._wv_buffer(2);
    return { us: module._wv_info(5), frameCount: module._wv_info(6),
             frame: module.HEAPU8.slice(at, at + Width * Height) };
  };
  api.start = start;
  api.running = running;
  api.pointerAt = pointerAt;
  api.call = (name, args, returnsString) => (module ? call(module, name, args, returnsString) : null);
  api.showMessage = showMessage;
  api.startAudio = startAudio;
  api.checkPlan = (text) => (module ? checkPlan(module, text) : 'no program loaded');
  api.audioRate = () => (audio.context ? audio.context.sampleRate : 0);

  $('fullscreen').addEventListener('click', toggleFullScreen);
  $('restart').addEventListener('click', () => start());
  $('plan-download').addEventListener('click', () => {
    const plan = api.plan();
    if (plan) download('wallview.plan', plan);
    else showMessage('No plan yet: draw a wall first.');
    canvas.focus();
  });
  // The plan left stays kept (and in the list).
  $('plan-new').addEventListener('click', () => start({ plan: '' }));
  $('plan-recent').addEventListener('change', (event) => {
    const entry = plans.list().find((kept) => kept.id === event.target.value);
    if (entry) start({ plan: entry.text });
  });
  $('plan-load').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file || !module) return;
    // Past the limit it is refused without reading it whole.
    const text = file.size > plans.MaxPlanBytes ? await file.slice(0, plans.MaxPlanBytes + 1).text() : await file.text();
    const error = checkPlan(module, text);
    if (error) {
      showMessage(file.name + ': ' + error + '. The plan was not loaded.');
      return;
    }
    await start({ plan: text, keep: true });
  });
  $('session-download').addEventListener('click', () => {
    const script = api.recording();
    if (script) download('wallview-session.script', script);
    canvas.focus();
  });
  $('data-pick').addEventListener('change', async (event) => {
    const picked = Array.from(event.target.files);
    event.target.value = '';
    const refused = [];
    const files = {};
    for (const file of picked) {
      const name = file.name.toLowerCase();
      if (DataFiles.includes(name)) files[name] = new Uint8Array(await file.arrayBuffer());
      else refused.push(file.name);
    }
    userFiles = Object.assign({}, userFiles, files);
    await start();
    if (refused.length) {
      showMessage('Not a data file of the program (paldosya, r1 .. r6): ' + refused.join(', ') + '.');
    }
  });
  for (const id of ['data-default', 'own-files-default']) {
    $(id).addEventListener('click', () => {
      userFiles = {};
      start();
    });
  }

  start();
})();
