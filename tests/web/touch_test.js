// A session by touch only, on a phone-sized screen: the start of the first
// wall moved with the Move start control, walls drawn by taps and by drags
// (the next wall follows the finger while it is down), the start moved with
// a second finger held, Walk, then the on-screen controls held to walk,
// turn and show the outlines, two at once. The page's recording, played by
// wallview-replay, gives the same pictures and the same frame; the controls
// are thumb-sized and leave the picture's centre marker free.
// node touch_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

const fs = require('fs');
const path = require('path');
const h = require('./harness');

const [siteDir, replayBinary] = process.argv.slice(2).map((p) => path.resolve(p));
const Phone = { width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 1 };

let session = null;

async function controlBox(page, selector) {
  return page.evaluate((s) => {
    const box = document.querySelector(s).getBoundingClientRect();
    return { left: box.left, top: box.top, width: box.width, height: box.height };
  }, selector);
}

async function tapControl(page, selector) {
  const box = await controlBox(page, selector);
  await page.touchscreen.tap(box.left + box.width / 2, box.top + box.height / 2);
  await h.sleep(80);
}

// A finger put on the picture at from, moved in steps to to, lifted there.
async function drag(page, box, from, to) {
  const finger = await page.touchscreen.touchStart(...h.pixelCentre(box, ...from));
  await h.sleep(40);
  for (let step = 1; step <= 4; ++step) {
    const x = from[0] + (to[0] - from[0]) * step / 4;
    const y = from[1] + (to[1] - from[1]) * step / 4;
    await finger.move(...h.pixelCentre(box, x, y));
    await h.sleep(30);
  }
  await finger.end();
  await h.sleep(80);
}

async function holdControls(page, selectors, ms) {
  const fingers = [];
  for (const selector of selectors) {
    const box = await controlBox(page, selector);
    fingers.push(await page.touchscreen.touchStart(box.left + box.width / 2, box.top + box.height / 2));
    await h.sleep(30);
  }
  await h.sleep(ms);
  for (const finger of fingers) await finger.end();
  await h.sleep(80);
}

async function pointer(page) {
  return page.evaluate(() => [window.wallview.info().pointerX, window.wallview.info().pointerY]);
}

async function runSession() {
  const server = await h.serve(siteDir);
  const browser = await h.launch();
  try {
    const page = await h.openPage(browser, server.url, { viewport: Phone });
    await h.waitRunning(page);
    session = { checks: [] };
    const box = await h.canvasBox(page);
    // Firefox is driven with touches but cannot be made a touch screen:
    // there the controls are asked for, as anywhere else.
    if (h.engine === 'firefox') await page.click('#touch-toggle');
    await h.sleep(50);
    session.editorControlsShown = await page.evaluate(() => !document.getElementById('touch-editor').hidden);
    // The first corner: Move start, then a tap there.
    await tapControl(page, '#touch-move-start');
    await page.touchscreen.tap(...h.pixelCentre(box, 120, 60));
    await h.sleep(80);
    // A wall by a tap, one by a drag (its end follows the finger).
    await page.touchscreen.tap(...h.pixelCentre(box, 200, 60));
    await h.sleep(80);
    const finger = await page.touchscreen.touchStart(...h.pixelCentre(box, 180, 100));
    await h.sleep(60);
    await finger.move(...h.pixelCentre(box, 200, 120));
    await h.sleep(80);
    session.followed = await pointer(page);
    await finger.move(...h.pixelCentre(box, 200, 140));
    await h.sleep(60);
    await finger.end();
    await h.sleep(80);
    await drag(page, box, [160, 150], [120, 140]);
    await page.touchscreen.tap(...h.pixelCentre(box, 120, 60));
    await h.sleep(80);
    // The start moved with a second finger held: the first finger's lift
    // then draws nothing.
    const first = await page.touchscreen.touchStart(...h.pixelCentre(box, 140, 90));
    await h.sleep(60);
    const second = await page.touchscreen.touchStart(...h.pixelCentre(box, 260, 30));
    await h.sleep(60);
    await first.move(...h.pixelCentre(box, 150, 100));
    await h.sleep(80);
    await second.end();
    await h.sleep(60);
    await first.end();
    await h.sleep(80);
    await page.touchscreen.tap(...h.pixelCentre(box, 170, 100));
    await h.sleep(200);
    session.plan = await page.evaluate(() => window.wallview.plan());
    session.editor = await h.snapshotPicture(page);
    // Walk, then the controls of the walk-through.
    await tapControl(page, '#touch-walk-button');
    await page.waitForFunction(() => !document.getElementById('touch-walk').hidden, { timeout: 5000 });
    await h.sleep(200);
    session.layout = await page.evaluate(() => {
      const canvas = document.getElementById('picture').getBoundingClientRect();
      const controls = Array.from(document.querySelectorAll('#touch-walk button')).map((b) => {
        const r = b.getBoundingClientRect();
        return { code: b.dataset.code, label: b.getAttribute('aria-label'), left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      });
      return { canvas: { left: canvas.left, top: canvas.top, width: canvas.width, height: canvas.height }, controls };
    });
    await holdControls(page, ['[data-code=ArrowUp]'], 500);
    await holdControls(page, ['[data-code=ArrowLeft]', '[data-code=KeyE]'], 300);
    await holdControls(page, ['[data-code=KeyQ]'], 150);
    const outlines = await page.touchscreen.touchStart(...await (async () => {
      const b = await controlBox(page, '[data-code=Space]');
      return [b.left + b.width / 2, b.top + b.height / 2];
    })());
    await h.sleep(250);
    session.walk = await h.snapshotPicture(page);
    session.hintShown = await page.evaluate(() => !document.getElementById('play-hint').hidden);
    await outlines.end();
    await h.sleep(100);
    session.copy = await h.lastCopy(page);
    session.recording = await page.evaluate(() => window.wallview.recording());
    h.check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
  } finally {
    await browser.close();
    await server.close();
  }
  session.replay = h.replaySession(replayBinary, siteDir, session);
}

const Header = '# wallview plan 1\n# x1 y1 x2 y2: a wall\'s two endpoints, one wall a line\n';

h.runCases([
  ['a touch session runs in the page and replays', async () => {
    await runSession();
    h.check(session.replay.status === 255, `replay ended with ${session.replay.status}: ${session.replay.stderr}`);
  }],
  ['the editor\'s controls show on a touch screen, or when asked for', async () => {
    if (!session) return;
    h.check(session.editorControlsShown, 'the editor\'s controls are hidden');
  }],
  ['the next wall follows a finger while it is down', async () => {
    if (!session) return;
    h.check(session.followed[0] === 200 && session.followed[1] === 120, `pointer at ${session.followed}`);
  }],
  ['taps, drags, Move start and a second finger draw the room', async () => {
    if (!session) return;
    h.check(session.plan === Header + '120 60 200 60\n200 60 200 140\n200 140 120 140\n120 140 120 60\n' +
            '150 100 170 100\n', `plan ${JSON.stringify(session.plan)}`);
  }],
  ['the editor and the walk-through: the replay\'s pictures, frame and frame count', async () => {
    if (!session) return;
    h.comparePicture(session.replay.dir, 'editor.png', session.editor.picture);
    h.comparePicture(session.replay.dir, 'walk.png', session.walk.picture);
    const dump = JSON.parse(fs.readFileSync(path.join(session.replay.dir, 'walk.json'), 'utf8'));
    h.check(dump.frameCount === session.copy.frameCount, `frame count: page ${session.copy.frameCount}, replay ${dump.frameCount}`);
    h.check(dump.heading !== 0, 'the viewer did not turn');
    const frame = fs.readFileSync(path.join(session.replay.dir, 'walk.frame'));
    const at = h.firstDifference(frame, Uint8Array.from(session.copy.frame));
    h.check(at < 0, `frame differs at byte ${at}`);
  }],
  ['the controls are thumb-sized, labelled, and leave the centre marker free', async () => {
    if (!session) return;
    h.check(!session.hintShown, 'the controls took the keys from the picture');
    const { canvas, controls } = session.layout;
    const codes = controls.map((c) => c.code).sort().join(' ');
    h.check(codes === 'AltLeft ArrowDown ArrowLeft ArrowRight ArrowUp ControlLeft Escape KeyE KeyQ KeyR KeyT KeyW KeyY Space',
            `controls ${codes}`);
    // The marker: picture pixels 150..170, 90..110.
    const marker = {
      left: canvas.left + 150 * canvas.width / 320, right: canvas.left + 171 * canvas.width / 320,
      top: canvas.top + 90 * canvas.height / 200, bottom: canvas.top + 111 * canvas.height / 200,
    };
    for (const c of controls) {
      h.check(c.right - c.left >= 44 && c.bottom - c.top >= 44, `${c.code}: ${c.right - c.left} x ${c.bottom - c.top}`);
      h.check(c.label && c.label.length > 0, `${c.code}: no label`);
      const overlaps = c.left < marker.right && c.right > marker.left && c.top < marker.bottom && c.bottom > marker.top;
      h.check(!overlaps, `${c.code} covers the centre marker`);
    }
  }],
]);
