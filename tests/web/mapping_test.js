// The browser's pointer and keys as the emulated PC gets them: the pointer
// over the canvas to the picture pixel under it (held at the edges while
// dragged beyond), keys by their position to set-1 scan codes (read back
// from the session's recording, which lists what was delivered), the
// browser's own key repeats dropped, held keys released when the page loses
// the focus, and Ctrl+Break ending the program.
// node mapping_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

const path = require('path');
const h = require('./harness');

const siteDir = path.resolve(process.argv[2]);

// KeyboardEvent.code, and the key's name in a replay script.
const Keys = [
  ['KeyA', 'a'], ['KeyQ', 'q'], ['KeyZ', 'z'], ['Digit1', '1'], ['Slash', 'slash'], ['Space', 'space'],
  ['F1', 'f1'], ['ControlLeft', 'ctrl'], ['ShiftRight', 'rshift'], ['AltLeft', 'alt'],
  // Keypad keys, and the grey keys sent after E0h.
  ['Numpad8', 'kp8'], ['Numpad4', 'kp4'], ['NumpadEnter', 'kpenter'], ['NumpadDivide', 'kpslash'],
  ['ArrowUp', 'up'], ['ArrowLeft', 'left'], ['ControlRight', 'rctrl'], ['AltRight', 'ralt'],
  ['Home', 'home'], ['Delete', 'delete'],
];

// Keys puppeteer cannot send to firefox: WebDriver BiDi names keys by the
// character they type, and the keypad's Enter and / have none of their own.
const NotOverBidi = ['NumpadEnter', 'NumpadDivide'];
const Sent = h.engine === 'firefox' ? Keys.filter(([code]) => !NotOverBidi.includes(code)) : Keys;

let browser;
let server;
let page;

async function pointerAt(x, y) {
  return page.evaluate(() => [window.wallview.info().pointerX, window.wallview.info().pointerY]);
}

async function waitPointer(x, y) {
  try {
    await page.waitForFunction((px, py) => {
      const info = window.wallview.info();
      return info.pointerX === px && info.pointerY === py;
    }, { timeout: 2000 }, x, y);
  } catch (e) {
    throw new Error(`pointer at ${await pointerAt()}, not ${x},${y}`);
  }
}

// The recording's key events after the first `skip`, without their times.
async function eventsSince(skip) {
  const script = await page.evaluate(() => window.wallview.recording());
  return script.split('\n').filter((l) => l.startsWith('at ')).map((l) => l.split(/\s+/).slice(2).join(' '))
    .filter((l) => /^(press|release|byte) /.test(l)).slice(skip);
}

h.runCases([
  ['the page starts', async () => {
    server = await h.serve(siteDir);
    browser = await h.launch();
    page = await h.openPage(browser, server.url);
    // Wide enough for room beside the canvas.
    await page.setViewport({ width: 1400, height: 900 });
    await h.waitRunning(page);
    const box = await h.canvasBox(page);
    h.check(box.left > 60 && box.top > 40, `canvas at ${box.left}, ${box.top}`);
  }],
  ['the pointer maps to the picture pixel under it', async () => {
    const box = await h.canvasBox(page);
    // The first and the last whole page position over each pixel (mouse
    // events carry whole positions).
    const span = (start, extent, pixels, p) => [Math.ceil(start + p * extent / pixels),
                                                Math.ceil(start + (p + 1) * extent / pixels) - 1];
    for (const [x, y] of [[0, 0], [319, 199], [160, 100], [1, 198], [318, 1], [57, 143]]) {
      for (const px of span(box.left, box.width, 320, x)) {
        for (const py of span(box.top, box.height, 200, y)) {
          await page.mouse.move(px, py);
          await waitPointer(x, y);
        }
      }
    }
  }],
  ['a drag beyond the canvas holds the pointer at its edges', async () => {
    const box = await h.canvasBox(page);
    await page.mouse.move(...h.pixelCentre(box, 50, 50));
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(box.left - 40, box.top - 30);
    await waitPointer(0, 0);
    await page.mouse.move(box.left + box.width + 40, box.top + box.height + 30);
    await waitPointer(319, 199);
    await page.mouse.move(Math.round(h.pixelCentre(box, 160, 0)[0]), box.top - 10);
    await waitPointer(160, 0);
    await page.mouse.up({ button: 'right' });
  }],
  ['keys by position to set-1 scan codes', async () => {
    await page.focus('#picture');
    const before = (await eventsSince(0)).length;
    if (Sent !== Keys) console.log(`     (not in ${h.engine}: ${NotOverBidi.join(', ')}, which WebDriver BiDi cannot send)`);
    for (const [code] of Sent) {
      await page.keyboard.down(code);
      await h.sleep(15);
      await page.keyboard.up(code);
    }
    await h.sleep(100);
    const expected = Sent.flatMap(([, name]) => [`press ${name}`, `release ${name}`]);
    const got = await eventsSince(before);
    h.check(JSON.stringify(got) === JSON.stringify(expected), `delivered ${JSON.stringify(got)}`);
  }],
  ['the browser\'s key repeats are dropped', async () => {
    const before = (await eventsSince(0)).length;
    for (let i = 0; i < 4; ++i) await page.keyboard.down('KeyB');  // each after the first a repeat
    await page.keyboard.up('KeyB');
    await h.sleep(100);
    const got = await eventsSince(before);
    h.check(JSON.stringify(got) === JSON.stringify(['press b', 'release b']), `delivered ${JSON.stringify(got)}`);
  }],
  ['keys held are released when the page loses the focus', async () => {
    const before = (await eventsSince(0)).length;
    await page.keyboard.down('KeyW');
    await page.keyboard.down('ArrowDown');
    await h.sleep(50);
    await page.evaluate(() => document.getElementById('picture').blur());
    await h.sleep(100);
    const got = await eventsSince(before);
    const expected = ['press w', 'press down', 'release down', 'release w'];
    h.check(JSON.stringify(got) === JSON.stringify(expected), `delivered ${JSON.stringify(got)}`);
    await page.focus('#picture');
    await page.keyboard.up('ArrowDown');
    await page.keyboard.up('KeyW');
  }],
  ['Pause sends its burst; Ctrl+Break ends the program with exit code 255', async () => {
    const before = (await eventsSince(0)).length;
    await page.keyboard.press('Pause');
    await h.sleep(50);
    await page.keyboard.down('ControlLeft');
    await page.keyboard.press('Pause');
    await page.waitForFunction(() => window.wallview.state === 'ended', { timeout: 5000 });
    const got = await eventsSince(before);
    const expected = ['press pause', 'press ctrl', 'byte 0xE0', 'byte 0x46', 'byte 0xE0', 'byte 0xC6'];
    h.check(JSON.stringify(got) === JSON.stringify(expected), `delivered ${JSON.stringify(got)}`);
    const code = await page.evaluate(() => window.wallview.exitCode);
    h.check(code === 255, `exit code ${code}`);
    h.check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
    await browser.close();
    await server.close();
  }],
]);
