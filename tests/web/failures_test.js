// The page when something is missing: without WebAssembly (in the browser,
// or its file not served, or spoiled) the page says so in words instead of
// showing a blank canvas; without a data file the program runs and gives
// its own message and exit code.
// node failures_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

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
    });
  }],
  ['the browser closes', async () => { await browser.close(); }],
]);
