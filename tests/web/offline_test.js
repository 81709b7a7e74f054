// Offline and installable: after one visit the service worker has every
// file of the site, so the page starts and runs the program with the server
// gone; the manifest names the page and an icon, as installing asks; a new
// version of the site served at the next visit replaces the old.
// node offline_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./harness');

const siteDir = path.resolve(process.argv[2]);

let browser;
let page;

// A copy of the site to change and serve; the server comes and goes on one
// port, so the page's origin (and its service worker) stays the same.
const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'wallview-site-'));
fs.cpSync(siteDir, copy, { recursive: true });

async function serveOn(port) {
  for (let attempt = 0; ; ++attempt) {
    try {
      return await h.serve(copy, {}, port);
    } catch (error) {
      if (attempt > 20) throw error;
      await h.sleep(100);
    }
  }
}

let server;
let port;

h.runCases([
  ['the first visit keeps the site', async () => {
    browser = await h.launch();
    server = await h.serve(copy);
    port = Number(new URL(server.url).port);
    page = await h.openPage(browser, server.url);
    await h.waitRunning(page);
    await page.waitForFunction(() => window.wallview.offline === 'ready', { timeout: 20000 });
    // Kept once the worker is ready: every file of its list.
    const kept = await page.evaluate(async () => (await (await caches.open('wallview-site')).keys()).length);
    h.check(kept >= 20, `${kept} files kept`);
  }],
  ['the manifest makes the page installable', async () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, 'manifest.webmanifest'), 'utf8'));
    h.check(manifest.name === 'wallview' && manifest.start_url && manifest.display, 'name, start_url, display');
    for (const icon of manifest.icons) h.check(fs.existsSync(path.join(siteDir, icon.src)), `no ${icon.src}`);
    const linked = await page.evaluate(() => document.querySelector('link[rel=manifest]').href);
    h.check(linked.endsWith('/manifest.webmanifest'), `manifest link ${linked}`);
  }],
  ['the browser finds nothing that keeps it from installing the page', h.unless(['firefox'],
    'firefox installs no web apps, and only chromium\'s DevTools protocol asks', async () => {
      const cdp = await page.createCDPSession();
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      h.check(installabilityErrors.length === 0, `installability: ${JSON.stringify(installabilityErrors)}`);
      const { errors } = await cdp.send('Page.getAppManifest');
      h.check(errors.length === 0, `manifest: ${JSON.stringify(errors)}`);
      await cdp.detach();
    })],
  ['with the server gone the page starts and runs', async () => {
    await server.close();
    await page.reload();
    await page.waitForFunction(() => window.wallview && window.wallview.state !== 'loading', { timeout: 20000 });
    await h.waitRunning(page);
    await h.sleep(300);
    const shown = await page.evaluate(() => ({ state: window.wallview.state, message: window.wallview.message,
                                              frames: window.wallview.drawn.frameCount }));
    h.check(shown.state === 'running' && shown.message === '', `state ${shown.state}, message ${shown.message}`);
  }],
  ['a new version replaces the old at the next visit', async () => {
    const index = path.join(copy, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<h1>wallview</h1>', '<h1>wallview, anew</h1>'));
    server = await serveOn(port);
    await page.reload();
    await h.waitRunning(page);
    const title = await page.$eval('h1', (e) => e.textContent);
    h.check(title === 'wallview, anew', `heading ${title}`);
    h.check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
    await browser.close();
    await server.close();
    fs.rmSync(copy, { recursive: true, force: true });
  }],
]);
