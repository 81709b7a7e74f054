// Keys that stay with the program: in full screen the page asks for the
// keyboard lock of every key (a test double stands for navigator.keyboard)
// and says how to leave; without the lock, and outside full screen, it says
// which keys the browser keeps. "Click the picture to play" shows over the
// picture when it lost the keys and one click gives them back; Tab leaves
// the picture for the buttons, each reachable, named and visibly focused.
// node keys_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

const path = require('path');
const h = require('./harness');

const siteDir = path.resolve(process.argv[2]);

// navigator.keyboard as the page sees it: lock and unlock write down their
// calls; none at all stands for a browser without the lock.
function keyboardDouble(withLock) {
  window.keyboardCalls = [];
  const double = withLock ? {
    lock(keys) { window.keyboardCalls.push(['lock', keys === undefined ? 'every key' : keys]); return Promise.resolve(); },
    unlock() { window.keyboardCalls.push(['unlock']); },
  } : undefined;
  Object.defineProperty(Navigator.prototype, 'keyboard', { get: () => double, configurable: true });
}

let browser;
let server;

const delivered = h.deliveredKeys;

async function fullScreenNote(withLock) {
  const p = await h.openPage(browser, server.url, { before: keyboardDouble, args: [withLock] });
  await h.waitRunning(p);
  await p.click('#fullscreen');
  await p.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
  await h.sleep(100);
  const shown = await p.evaluate(() => ({
    calls: window.keyboardCalls, note: document.getElementById('keys-note').textContent,
    locked: window.wallview.keyboardLocked,
  }));
  await p.evaluate(() => document.exitFullscreen());
  await p.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
  await h.sleep(100);
  shown.after = await p.evaluate(() => ({
    calls: window.keyboardCalls, note: document.getElementById('keys-note').textContent,
  }));
  await p.close();
  return shown;
}

h.runCases([
  ['the browser starts', async () => {
    browser = await h.launch();
    server = await h.serve(siteDir);
  }],
  ['full screen asks for the lock of every key and says how to leave', async () => {
    const shown = await fullScreenNote(true);
    h.check(JSON.stringify(shown.calls) === JSON.stringify([['lock', 'every key']]), `calls ${JSON.stringify(shown.calls)}`);
    h.check(shown.locked === true, 'not locked');
    h.check(/hold Esc/.test(shown.note), `note: ${shown.note}`);
    h.check(JSON.stringify(shown.after.calls) === JSON.stringify([['lock', 'every key'], ['unlock']]),
            `calls after ${JSON.stringify(shown.after.calls)}`);
    h.check(/Ctrl\+W/.test(shown.after.note), `note after: ${shown.after.note}`);
  }],
  ['without the lock, full screen says the browser keeps Esc', async () => {
    const shown = await fullScreenNote(false);
    h.check(shown.locked === false, 'locked');
    h.check(/keeps Esc/.test(shown.note), `note: ${shown.note}`);
  }],
  ['the picture without the keys says so, and one click gives them back', async () => {
    const page = await h.openPage(browser, server.url);
    await h.waitRunning(page);
    await page.click('.help p');
    await page.waitForFunction(() => !document.getElementById('play-hint').hidden, { timeout: 3000 });
    const text = await page.$eval('#play-hint', (e) => e.textContent);
    h.check(text === 'Click the picture to play', `hint ${text}`);
    await page.click('#play-hint');
    await page.waitForFunction(() => document.getElementById('play-hint').hidden, { timeout: 3000 });
    h.check(await page.evaluate(() => document.activeElement.id) === 'picture', 'the picture has not the focus');
    await page.keyboard.down('KeyA');
    await h.sleep(40);
    await page.keyboard.up('KeyA');
    await h.sleep(100);
    const keys = await delivered(page);
    h.check(JSON.stringify(keys) === JSON.stringify(['press a', 'release a']), `delivered ${JSON.stringify(keys)}`);
    await page.close();
  }],
  ['Tab leaves the picture, and reaches every button, named and with visible focus', async () => {
    const page = await h.openPage(browser, server.url);
    await h.waitRunning(page);
    await page.focus('#picture');
    await page.keyboard.press('Tab');
    await h.sleep(50);
    const after = await page.evaluate(() => document.activeElement.id);
    h.check(after !== 'picture', 'Tab kept the focus on the picture');
    h.check((await delivered(page)).length === 0, 'the program got Tab');
    // Round the page from the top: every control once, in order.
    await page.evaluate(() => document.activeElement.blur());
    const seen = [];
    for (let i = 0; i < 20; ++i) {
      await page.keyboard.press('Tab');
      const focused = await page.evaluate(() => {
        const e = document.activeElement;
        const ring = e.matches('input[type=file]') ? e.closest('label') : e;
        const style = getComputedStyle(ring);
        const name = e.getAttribute('aria-label') || e.textContent.trim();
        return { id: e.id, name, focusMatched: e.matches(':focus'),
                 ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0 };
      });
      if (!focused.id || seen.some((s) => s.id === focused.id)) break;
      seen.push(focused);
    }
    const ids = seen.map((s) => s.id);
    for (const id of ['fullscreen', 'touch-toggle', 'restart', 'plan-download', 'plan-load', 'plan-new', 'plan-link',
                      'session-download', 'data-pick', 'data-default', 'picture']) {
      h.check(ids.includes(id), `${id} not reached by Tab (reached ${ids.join(', ')})`);
    }
    // Headless firefox moves the focus but matches no :focus rule, so the
    // ring can be seen in chromium only.
    const rings = seen.every((s) => s.focusMatched);
    if (!rings) console.log(`     (not in ${h.engine}: the focus ring, as the headless browser matches no :focus rule)`);
    for (const s of seen) {
      h.check(s.name.length > 0, `${s.id} has no name`);
      h.check(!rings || s.ring, `${s.id} shows no focus`);
    }
    h.check(rings || h.engine === 'firefox', 'the focused control matches no :focus rule');
    await page.close();
  }],
  ['the browser closes', async () => {
    await browser.close();
    await server.close();
  }],
]);
