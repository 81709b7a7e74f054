// "Watch a session...": a replay script played on the canvas while the
// visitor clicks and presses keys over it (none of which reaches the
// program). The pictures on the canvas are the replay host's at the same
// times, the speaker sounds the script's beeps, and the session ends with the
// replay's exit code. A bad script is refused with its line.
// node watch_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

const path = require('path');
const h = require('./harness');

const [siteDir, replayBinary] = process.argv.slice(2).map((p) => path.resolve(p));

const Script = `clock 09:30:00.00
at 0    mouse 120 60
at 300  down right
at 400  up right
at 700  mouse 200 60
at 900  down left
at 1000 up left
at 1200 mouse 200 140
at 1400 down left
at 1500 up left
at 1700 mouse 120 140
at 1900 down left
at 2000 up left
at 2600 press esc
at 2700 release esc
at 3200 press up
at 6000 release up
at 6200 press left
at 7000 release left
at 7400 press esc
at 7500 release esc
`;

let server;
let browser;
let page;
const pictures = [];

const watchFile = (text, name) => h.pickFile(page, '#session-watch', name, text);

async function snapshot() {
  return page.evaluate(() => {
    const p = window.wallview.drawn;
    return { us: p.us, previousUs: p.previousUs, pixels: Array.from(p.pixels) };
  });
}

h.runCases([
  ['a bad script is refused with its line', async () => {
    server = await h.serve(siteDir);
    browser = await h.launch();
    page = await h.openPage(browser, server.url);
    await h.waitRunning(page);
    await watchFile('at 0 mouse 1 2\nat 10 jump\n', 'bad.script');
    await page.waitForFunction(() => window.wallview.state === 'failed', { timeout: 10000 });
    const message = await page.evaluate(() => window.wallview.message);
    h.check(/^bad\.script: line 2: .*cannot be watched/.test(message), `message: ${message}`);
  }],
  ['a session plays on the canvas, the visitor\'s input kept from it', async () => {
    await watchFile(Script, 'room.script');
    await page.waitForFunction(() => window.wallview.watching && window.wallview.state === 'running',
                               { timeout: 10000 });
    const box = await h.canvasBox(page);
    const started = Date.now();
    for (const [atMs, act] of [
      [800, async () => { await page.mouse.click(...h.pixelCentre(box, 40, 40)); await page.keyboard.press('Escape'); }],
      [2300, null],
      [5000, async () => { await page.keyboard.press('ArrowDown'); }],
      [6100, null],
      [7200, null],
    ]) {
      while (Date.now() - started < atMs) await h.sleep(10);
      if (act) await act();
      pictures.push(await snapshot());
    }
    await page.waitForFunction(() => window.wallview.state === 'ended', { timeout: 20000 });
    h.check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
  }],
  ['every picture is the replay host\'s at its time, with the same end and beeps', async () => {
    const lines = [];
    pictures.forEach((picture, i) => {
      const ms = Math.floor(picture.us / 1000);
      if (ms * 1000 > picture.previousUs) lines.push(`at ${ms} shot p${i}.png`);
    });
    h.check(lines.length >= 3, `only ${lines.length} pictures had a millisecond of their own`);
    const run = h.replay(replayBinary, siteDir, h.withEvents(Script, lines));
    const code = await page.evaluate(() => window.wallview.exitCode);
    h.check(run.status === code, `page ended with ${code}, the replay with ${run.status}: ${run.stderr}`);
    for (const line of lines) {
      const name = line.split(' ')[3];
      const picture = pictures[Number(name.slice(1, -4))];
      const png = h.readPng(path.join(run.dir, name));
      const at = h.firstDifference(png.pixels, Uint8Array.from(picture.pixels));
      h.check(at < 0, `${name}: differs at pixel ${at} (x ${at % 320}, y ${Math.floor(at / 320)})`);
    }
    // Walking into the wall beeps.
    const tones = await page.evaluate(() => window.wallview.tones);
    h.check(tones.some((t) => t.hz > 0), `no tone: ${JSON.stringify(tones)}`);
    // A watched session keeps no plan.
    const kept = await page.evaluate(() => window.wallviewPlans.list().length);
    h.check(kept === 0, `${kept} plans kept`);
    await browser.close();
    await server.close();
  }],
]);
