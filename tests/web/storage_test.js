// The page's kept plans: every plan with walls kept as its own entry, the
// newest 20, listed under "Recent plans" to reopen; "New" leaves the plan
// kept; two tabs keep their plans apart. Plans reach the program through its
// heap with their size: a NUL byte is refused as on the desktop, a plan over
// 64 KB is refused at once, and a kept plan that cannot be loaded starts an
// empty editor with the reason and a way to download it. Storage that is
// full or turned off (by chromium's own switch) is said in words, and the
// page still loads and runs plans.
// node storage_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

const path = require('path');
const h = require('./harness');

const siteDir = path.resolve(process.argv[2]);
const Header = '# wallview plan 1\n# x1 y1 x2 y2: a wall\'s two endpoints, one wall a line\n';
const planOf = (n) => Header + Array.from({ length: n }, (_, i) => `${10 + i} 10 ${10 + i} 60\n`).join('');

let server;
let browser;
let page;

const loadFile = (target, text, name = 'room.plan') => h.pickFile(target, '#plan-load', name, text);

async function waitWalls(target, n) {
  await target.waitForFunction((count) => {
    const info = window.wallview.info();
    return window.wallview.state === 'running' && info && info.wallCount === count;
  }, { timeout: 15000 }, n);
}

const kept = (target) => target.evaluate(() => window.wallviewPlans.list().map((e) => e.text));
const say = (target) => target.evaluate(() => [window.wallview.message, window.wallview.storageProblem || '']);

h.runCases([
  ['every loaded plan is kept; New leaves it; Recent plans reopens one', async () => {
    server = await h.serve(siteDir);
    browser = await h.launch();
    page = await h.openPage(browser, server.url);
    await h.waitRunning(page);
    await loadFile(page, planOf(1));
    await waitWalls(page, 1);
    await loadFile(page, planOf(2));
    await waitWalls(page, 2);
    await page.click('#plan-new');
    await waitWalls(page, 0);
    let texts = await kept(page);
    h.check(texts.length === 2 && texts[0] === planOf(2) && texts[1] === planOf(1), `kept ${JSON.stringify(texts)}`);
    const options = await page.$$eval('#plan-recent option', (all) => all.map((o) => [o.value, o.textContent]));
    h.check(options.length === 3 && /1 wall$/.test(options[2][1]), `list ${JSON.stringify(options)}`);
    await page.select('#plan-recent', options[2][0]);
    await waitWalls(page, 1);
    // The next visit opens the newest.
    await page.reload();
    await waitWalls(page, 2);
    texts = await kept(page);
    h.check(texts.length === 2, `kept ${texts.length}`);
  }],
  ['the newest 20 are kept', async () => {
    for (let n = 3; n <= 22; ++n) {
      await loadFile(page, planOf(n));
      await waitWalls(page, n);
    }
    const texts = await kept(page);
    h.check(texts.length === 20 && texts[0] === planOf(22) && texts[19] === planOf(3), `kept ${texts.length}`);
  }],
  ['two tabs keep their plans apart', async () => {
    const second = await h.openPage(browser, server.url);
    await h.waitRunning(second);
    await loadFile(second, planOf(30));
    await waitWalls(second, 30);
    await loadFile(page, planOf(31));
    await waitWalls(page, 31);
    const texts = await kept(page);
    h.check(texts[0] === planOf(31) && texts[1] === planOf(30), `kept ${JSON.stringify(texts.slice(0, 2))}`);
    await second.close();
  }],
  ['a plan with a NUL byte, and one over 64 KB, are refused at once', async () => {
    const before = await kept(page);
    await loadFile(page, Header + '1 2 3 4\0\n');
    await page.waitForFunction(() => /not loaded/.test(window.wallview.message), { timeout: 5000 });
    let [message] = await say(page);
    h.check(/room\.plan: line 3: holds a NUL byte/.test(message), `message: ${message}`);
    const big = Header + '1 2 3 4\n'.repeat(200) + '#'.repeat(1600 * 1024) + '\n';
    const started = Date.now();
    await page.evaluate(() => { window.wallview.message = ''; });
    await loadFile(page, big, 'big.plan');
    await page.waitForFunction(() => /not loaded/.test(window.wallview.message), { timeout: 5000 });
    [message] = await say(page);
    h.check(/big\.plan: larger than 64 KB/.test(message), `message: ${message}`);
    h.check(Date.now() - started < 3000, `took ${Date.now() - started} ms`);
    h.check(JSON.stringify(await kept(page)) === JSON.stringify(before), 'the kept plans changed');
    h.check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
  }],
  ['a kept plan that cannot be loaded starts an empty editor and is kept for download', async () => {
    const big = Header + '1 2 3 4\n' + '#'.repeat(1600 * 1024) + '\n';
    await page.evaluate((text) => {
      localStorage.setItem('wallview.plans', JSON.stringify([{ id: 'x', savedAt: Date.now() + 1e6, text }]));
    }, big);
    await page.reload();
    await h.waitRunning(page);
    await waitWalls(page, 0);
    const [message] = await say(page);
    h.check(/kept plan could not be loaded \(larger than 64 KB.*editor starts empty/.test(message), `message: ${message}`);
    h.check(await page.$('#message button') !== null, 'no button to download the plan');
    h.check((await kept(page))[0] === big, 'the plan is no longer kept');
    // Working on keeps the new plan, never the one that cannot be loaded.
    await loadFile(page, planOf(2));
    await waitWalls(page, 2);
    const texts = await kept(page);
    h.check(texts.length === 1 && texts[0] === planOf(2), `kept ${texts.length}`);
    await page.evaluate(() => localStorage.clear());
  }],
  ['storage filled to its quota: said, and the plan still loads', async () => {
    await page.evaluate(() => {
      let chunk = 'x'.repeat(1 << 20);
      for (let i = 0; chunk.length > 0; ++i) {
        try { localStorage.setItem('filler' + i, chunk); } catch (e) { chunk = chunk.slice(Math.ceil(chunk.length / 2)); }
      }
    });
    await loadFile(page, planOf(3));
    await waitWalls(page, 3);
    const [, storage] = await say(page);
    h.check(/storage for this page is full.*not kept/.test(storage), `storage: ${storage}`);
    const shown = await page.$eval('#storage', (box) => !box.hidden && box.textContent);
    h.check(shown === storage, `shown: ${shown}`);
    await page.evaluate(() => localStorage.clear());
    await browser.close();
  }],
  ['storage turned off: said, and the page still works', async () => {
    browser = await h.launch({ args: ['--disable-local-storage'], prefs: { 'dom.storage.enabled': false } });
    page = await h.openPage(browser, server.url);
    await h.waitRunning(page);
    let [, storage] = await say(page);
    h.check(/keeps no storage for this page/.test(storage), `storage: ${storage}`);
    await loadFile(page, planOf(2));
    await waitWalls(page, 2);
    [, storage] = await say(page);
    h.check(/keeps no storage/.test(storage), `storage: ${storage}`);
    const plan = await page.evaluate(() => window.wallview.plan());
    h.check(plan === planOf(2), `plan ${JSON.stringify(plan)}`);
    h.check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
    await browser.close();
    await server.close();
  }],
]);
