// The page when something is missing: without WebAssembly (in the browser,
// or its file not served, or spoiled) the page says so in words instead of
// showing a blank canvas; without a data file, or with a short one, the
// program runs and gives its own message and exit code, and the page says
// in plain words what it means and how to mend it; data files of the
// visitor's own are named while in use, with one click back to the
// defaults.
// node failures_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./harness');

const siteDir = path.resolve(process.argv[2]);

// name, server overrides, script run before the page's own, what the
// message must say.
const LoadFailures = [
  ['a browser without WebAssembly', {}, () => { delete window.WebAssembly; }, /cannot run WebAssembly/],
  ['wallview.wasm not served', { '/wallview.wasm': 404 }, null, /could not be loaded: wallview\.wasm: 404.*WebAssembly/],
  ['wallview.wasm spoiled', { '/wallview.wasm': Buffer.from('not a module') }, null, /could not be loaded.*WebAssembly/],
  ['wallview.js not served', { '/wallview.js': 404 }, null, /could not be loaded: cannot load wallview\.js/],
];

let browser;

async function withPage(overrides, before, body) {
  const server = await h.serve(siteDir, overrides);
  const page = await h.openPage(browser, server.url, { before });
  try {
    await body(page);
  } finally {
    await page.close();
    await server.close();
  }
}

h.runCases([
  ['the browser starts', async () => { browser = await h.launch(); }],
  ...LoadFailures.map(([name, overrides, before, expected]) => [`${name}: the page says so`, async () => {
    await withPage(overrides, before, async (page) => {
      const shown = await page.evaluate(() => {
        const box = document.getElementById('message');
        return { state: window.wallview.state, text: box.textContent, hidden: box.hidden,
                 height: box.getBoundingClientRect().height };
      });
      h.check(shown.state === 'failed', `state ${shown.state}`);
      h.check(!shown.hidden && shown.height > 0, 'the message is not shown');
      h.check(expected.test(shown.text), `message: ${shown.text}`);
    });
  }]),
  ['the palette missing: the program\'s own message and exit code', async () => {
    await withPage({ '/data/paldosya': 404 }, null, async (page) => {
      await page.waitForFunction(() => window.wallview.state === 'ended', { timeout: 10000 });
      const shown = await page.evaluate(() => ({
        code: window.wallview.exitCode,
        console: document.getElementById('console').textContent,
        status: document.getElementById('status').textContent,
      }));
      h.check(shown.code === 2, `exit code ${shown.code}`);
      h.check(/^Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.$/m.test(shown.console), `console: ${shown.console}`);
      h.check(/exit code 2\b/.test(shown.status), `status: ${shown.status}`);
      const message = await page.evaluate(() => window.wallview.message);
      h.check(/palette file paldosya is missing/.test(message), `message: ${message}`);
    });
  }],
  ['a short palette: plain words, the program\'s line beside them', async () => {
    await withPage({ '/data/paldosya': Buffer.alloc(100) }, null, async (page) => {
      await page.waitForFunction(() => window.wallview.state === 'ended', { timeout: 10000 });
      const shown = await page.evaluate(() => ({
        code: window.wallview.exitCode, message: window.wallview.message,
        console: document.getElementById('console').textContent,
      }));
      h.check(shown.code === 100, `exit code ${shown.code}`);
      h.check(/^Runtime error 100 at /m.test(shown.console), `console: ${shown.console}`);
      h.check(/shorter than it says.*768 bytes.*default data files\./.test(shown.message), `message: ${shown.message}`);
      h.check(!/your own/.test(shown.message), 'the default files named as the visitor\'s');
    });
  }],
  ['the visitor\'s own files are named while in use, one click back to the defaults', async () => {
    await withPage({}, null, async (page) => {
      await h.waitRunning(page);
      const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'wallview-own-')), 'PALDOSYA');
      fs.writeFileSync(file, Buffer.alloc(300));
      await (await page.$('#data-pick')).uploadFile(file);
      await page.waitForFunction(() => window.wallview.state === 'ended', { timeout: 10000 });
      const shown = await page.evaluate(() => ({
        code: window.wallview.exitCode, message: window.wallview.message,
        own: document.getElementById('own-files').hidden ? '' : document.getElementById('own-files').textContent,
      }));
      h.check(shown.code === 100, `exit code ${shown.code}`);
      h.check(/In use: your own paldosya/.test(shown.message), `message: ${shown.message}`);
      h.check(/your own data files paldosya\./.test(shown.own), `own files: ${shown.own}`);
      await page.click('#own-files-default');
      await h.waitRunning(page);
      const after = await page.evaluate(() => ({ hidden: document.getElementById('own-files').hidden,
                                                 message: window.wallview.message }));
      h.check(after.hidden && after.message === '', `after: ${JSON.stringify(after)}`);
    });
  }],
  ['the browser closes', async () => { await browser.close(); }],
]);
