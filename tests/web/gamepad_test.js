// Game controllers in the page, through a test double for
// navigator.getGamepads: every control of the shared mapping holds its key
// (read back from the session's recording, as delivered), the stick and the
// triggers past half their travel, a key held by the pad and the stick at
// once goes up with the last, and Start ends the editor as Escape does.
// node gamepad_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

const path = require('path');
const h = require('./harness');

const siteDir = path.resolve(process.argv[2]);

// The mapping, control by control, as the README gives it: the standard
// layout's button number (17 to 20: the left stick up, down, left, right)
// and the key's name in a replay script.
const Mapping = [
  [0, 'space'], [1, 'ctrl'], [2, 'q'], [3, 'w'], [4, 'e'], [5, 'r'], [6, 't'], [7, 'y'], [8, 'alt'], [9, 'esc'],
  [12, 'up'], [13, 'down'], [14, 'left'], [15, 'right'], [17, 'up'], [18, 'down'], [19, 'left'], [20, 'right'],
];

function gamepadDouble() {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  window.pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0], timestamp: 0 };
  window.pads = [window.pad];
  navigator.getGamepads = () => window.pads;
}

let browser;
let server;
let page;

const delivered = () => h.deliveredKeys(page);

// Sets a control of the double: a button's pressed flag (or only its
// value, as an analogue trigger may), or a stick direction's axis.
async function set(control, on, { valueOnly = false } = {}) {
  await page.evaluate((c, down, value) => {
    if (c < 17) {
      window.pad.buttons[c] = { pressed: down && !value, touched: down, value: down ? 0.9 : 0 };
    } else {
      const axis = c < 19 ? 1 : 0;
      window.pad.axes[axis] = down ? (c % 2 === 1 ? -0.8 : 0.8) : 0;
    }
  }, control, on, valueOnly);
  await h.sleep(80);
}

h.runCases([
  ['the page starts with a controller', async () => {
    browser = await h.launch();
    server = await h.serve(siteDir);
    page = await h.openPage(browser, server.url, { before: gamepadDouble });
    await h.waitRunning(page);
  }],
  ['the module\'s mapping is the README\'s', async () => {
    const table = await page.evaluate(() => window.wallview.call('wv_pad_bindings', [], true));
    const controls = table.trim().split('\n').map((line) => Number(line.split('\t')[0]));
    h.check(JSON.stringify(controls) === JSON.stringify(Mapping.map(([c]) => c).sort((a, b) => a - b)),
            `controls ${controls}`);
  }],
  ['each control holds its key', async () => {
    for (const [control, name] of Mapping) {
      if (name === 'esc') continue;
      const before = (await delivered()).length;
      await set(control, true, { valueOnly: control === 6 || control === 7 });
      await set(control, false);
      const got = (await delivered()).slice(before);
      h.check(JSON.stringify(got) === JSON.stringify([`press ${name}`, `release ${name}`]),
              `control ${control}: ${JSON.stringify(got)}`);
    }
  }],
  ['the stick within half its travel holds nothing', async () => {
    const before = (await delivered()).length;
    await page.evaluate(() => { window.pad.axes[0] = -0.3; window.pad.axes[1] = 0.4; });
    await h.sleep(100);
    await page.evaluate(() => { window.pad.axes[0] = 0; window.pad.axes[1] = 0; });
    await h.sleep(80);
    h.check((await delivered()).length === before, 'a key was pressed');
  }],
  ['the pad and the stick together let go with the last', async () => {
    const before = (await delivered()).length;
    await set(14, true);
    await set(19, true);
    await set(14, false);
    h.check(JSON.stringify((await delivered()).slice(before)) === JSON.stringify(['press left']), 'let go too early');
    await set(19, false);
    h.check(JSON.stringify((await delivered()).slice(before)) === JSON.stringify(['press left', 'release left']),
            'not let go');
  }],
  ['Start ends the editor', async () => {
    await set(9, true);
    await set(9, false);
    await page.waitForFunction(() => window.wallview.running() && window.wallview.running()._wv_info(14) === 1,
                               { timeout: 5000 });
    h.check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
    await browser.close();
    await server.close();
  }],
]);
