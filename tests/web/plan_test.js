// Plans in the page: the walls drawn are kept in the browser's storage and
// the editor starts with them on the next visit, to the same picture and
// without a click of the speaker; a plan file loads the same way, walls off
// the editor's grid too; a bad one is refused with its line and the kept
// plan left as it was.
// node plan_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

const path = require('path');
const h = require('./harness');

const siteDir = path.resolve(process.argv[2]);
const replayBinary = path.resolve(process.argv[3]);

// The first lines of a plan file as the page writes it.
const Header = '# wallview plan 1\n# x1 y1 x2 y2: a wall\'s two endpoints, one wall a line\n';
const Drawn = Header + '100 100 150 60\n150 60 220 60\n40 150 90 180\n';
const FromFile = '# wallview plan 1\n# a corner\n\n10 10 60 10   # along the top\n60 10 60 95\n';
const OffGrid = Header + '-40 7 21 20\n21 20 333 213\n';

let browser;
let server;
let page;
let handDrawn;

async function click(box, x, y, button) {
  await page.mouse.move(...h.pixelCentre(box, x, y));
  await h.sleep(20);
  await page.mouse.down({ button });
  await h.sleep(20);
  await page.mouse.up({ button });
  await h.sleep(40);
}

async function waitPlanDrawn(walls) {
  await page.waitForFunction((n) => {
    const info = window.wallview.info();
    return window.wallview.state === 'running' && info && info.wallCount === n;
  }, { timeout: 15000 }, walls);
  await h.sleep(150);
}

async function picture() {
  return page.evaluate(() => Array.from(window.wallview.drawn.pixels));
}

const loadFile = (text) => h.pickFile(page, '#plan-load', 'room.plan', text);

h.runCases([
  ['walls drawn by hand', async () => {
    server = await h.serve(siteDir);
    browser = await h.launch();
    page = await h.openPage(browser, server.url);
    await h.waitRunning(page);
    const box = await h.canvasBox(page);
    await click(box, 150, 60, 'left');
    await click(box, 220, 60, 'left');
    await click(box, 40, 150, 'right');
    await click(box, 90, 180, 'left');
    await h.sleep(200);
    handDrawn = await picture();
    const plan = await page.evaluate(() => window.wallview.plan());
    h.check(plan === Drawn, `plan ${JSON.stringify(plan)}`);
  }],
  ['the next visit draws the kept plan to the same picture', async () => {
    await page.reload();
    await waitPlanDrawn(3);
    // The pointer where the hand left it, so that only the walls can differ.
    const box = await h.canvasBox(page);
    await page.mouse.move(...h.pixelCentre(box, 80, 170));
    await page.mouse.move(...h.pixelCentre(box, 90, 180));
    await h.sleep(150);
    const tones = await page.evaluate(() => window.wallview.tones);
    h.check(tones.every((t) => t.hz === 0), `the speaker sounded: ${JSON.stringify(tones)}`);
    const again = await picture();
    const at = h.firstDifference(again, handDrawn);
    h.check(at < 0, `the editor's picture differs at pixel ${at} (x ${at % 320}, y ${Math.floor(at / 320)})`);
    const plan = await page.evaluate(() => window.wallview.plan());
    h.check(plan === Drawn, `plan ${JSON.stringify(plan)}`);
  }],
  ['the session of that visit starts with the plan\'s walls and replays', async () => {
    const script = await page.evaluate(() => window.wallview.recording());
    const walls = script.split('\n').filter((line) => line.startsWith('wall ')).join('\n');
    h.check(walls === 'wall 100 100 150 60\nwall 150 60 220 60\nwall 40 150 90 180', `walls ${JSON.stringify(walls)}`);
    const run = h.replay(replayBinary, siteDir, script);
    h.check(run.status === 255, `replay ended with ${run.status}: ${run.stderr}`);
  }],
  ['a plan file loads into the editor', async () => {
    await loadFile(FromFile);
    await waitPlanDrawn(2);
    const plan = await page.evaluate(() => window.wallview.plan());
    h.check(plan === Header + '10 10 60 10\n60 10 60 95\n', `plan ${JSON.stringify(plan)}`);
  }],
  ['a bad plan file is refused with its line, the kept plan left as it was', async () => {
    for (const [text, expected] of [
      ['# wallview plan 2\n10 10 20 20\n', /line 1: plan version '2' is not known/],
      ['10 10 20 20\n', /line 1: not a wallview plan/],
      ['# wallview plan 1\n10 10 20 20\n10 10 20\n', /line 3: expected a wall as four numbers/],
      ['# wallview plan 1\n10 10 20 40000\n', /line 2: '40000' is outside -32768\.\.32767/],
      ['# wallview plan 1\n10 1O 20 20\n', /line 2: '1O' is not a whole number/],
    ]) {
      await loadFile(text);
      await page.waitForFunction(() => window.wallview.message !== '', { timeout: 5000 });
      const message = await page.evaluate(() => window.wallview.message);
      h.check(expected.test(message) && /room\.plan: .*not loaded/.test(message), `message: ${message}`);
      const kept = await page.evaluate(() => window.wallviewPlans.newest().text);
      h.check(kept === FromFile, `kept plan ${JSON.stringify(kept)}`);
      await page.evaluate(() => { window.wallview.message = ''; });
    }
  }],
  ['a plan off the editor\'s grid and beyond the screen loads as it is', async () => {
    await loadFile(OffGrid);
    await waitPlanDrawn(2);
    const plan = await page.evaluate(() => window.wallview.plan());
    h.check(plan === OffGrid, `plan ${JSON.stringify(plan)}`);
  }],
  ['New starts an empty plan, the one left still kept', async () => {
    await page.click('#plan-new');
    await h.waitRunning(page);
    await h.sleep(300);
    const info = await page.evaluate(() => [window.wallview.info().wallCount, window.wallviewPlans.newest().text]);
    h.check(info[0] === 0 && info[1] === OffGrid, `walls ${info[0]}, kept ${info[1]}`);
    h.check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
    await browser.close();
    await server.close();
  }],
]);
