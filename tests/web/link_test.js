// A link that carries the plan: Copy link puts the plan, deflated and in
// URL-safe base64, in the address's fragment; the link opened in a browser
// that keeps no plan starts the editor with it, kept from then on, to the
// picture the replay host draws from the same plan given with --plan. A
// broken or oversized fragment gives a message and an empty editor.
// node link_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

const path = require('path');
const zlib = require('zlib');
const h = require('./harness');

const [siteDir, replayBinary] = process.argv.slice(2).map((p) => path.resolve(p));

const Plan = '# wallview plan 1\n# x1 y1 x2 y2: a wall\'s two endpoints, one wall a line\n' +
  '120 60 200 60\n200 60 200 140\n200 140 120 140\n120 140 120 60\n150 100 170 100\n';

const fragment = (bytes) => '#plan=' + Buffer.from(bytes).toString('base64url');

// name, fragment, what the message must say.
const Broken = [
  ['characters no link has', '#plan=abc$def', /characters a link of this page never has/],
  ['cut short', fragment(zlib.deflateRawSync(Plan)).slice(0, 30), /cut short or changed/],
  ['not deflated', fragment(Buffer.from('plain words, not a plan')), /cut short or changed/],
  ['longer than any link', '#plan=' + 'A'.repeat(40000), /longer than any link/],
  ['a plan larger than any', fragment(zlib.deflateRawSync(Buffer.alloc(200000, 0x23))), /larger than any plan/],
  ['not a plan', fragment(zlib.deflateRawSync('# my shopping list\n')), /not a plan of this program \(line 1: not a wallview plan/],
];

let browser;
let server;
let link;

function forget() { localStorage.clear(); }

async function waitWalls(page, n) {
  await page.waitForFunction((walls) => {
    const info = window.wallview.info();
    return window.wallview.state === 'running' && info && info.wallCount === walls && window.wallview.drawn;
  }, { timeout: 15000 }, n);
  await h.sleep(200);
}

h.runCases([
  ['Copy link puts the plan in the fragment', async () => {
    browser = await h.launch();
    server = await h.serve(siteDir);
    const page = await h.openPage(browser, server.url, {
      before: (plan) => { if (!sessionStorage.getItem('seeded')) { localStorage.setItem('wallview.plan', plan); sessionStorage.setItem('seeded', '1'); } },
      args: [Plan],
    });
    await waitWalls(page, 5);
    await page.click('#plan-link');
    await page.waitForFunction(() => window.wallview.link, { timeout: 5000 });
    link = await page.evaluate(() => window.wallview.link);
    const shown = await page.$eval('#link-text', (e) => e.value);
    h.check(shown === link, 'the link is not shown');
    const data = link.split('#plan=')[1];
    h.check(/^[A-Za-z0-9_-]+$/.test(data), `fragment ${data}`);
    h.check(zlib.inflateRawSync(Buffer.from(data, 'base64url')).toString() === Plan, 'the fragment is not the plan');
    h.check(data.length < Plan.length, `${data.length} characters for a plan of ${Plan.length}`);
    await page.close();
  }],
  ['the link starts the editor with its plan, drawn as --plan draws it', async () => {
    const page = await h.openPage(browser, link, { before: forget });
    await waitWalls(page, 5);
    const shown = await page.evaluate(() => ({
      plan: window.wallview.plan(), kept: (window.wallviewPlans.newest() || {}).text, hash: location.hash,
      message: window.wallview.message,
      picture: { us: window.wallview.drawn.us, previousUs: window.wallview.drawn.previousUs,
                 pixels: Array.from(window.wallview.drawn.pixels), dac: Array.from(window.wallview.drawn.dac) },
      recording: window.wallview.recording(),
    }));
    h.check(shown.plan === Plan, `plan ${JSON.stringify(shown.plan)}`);
    h.check(shown.kept === Plan, 'the plan is not kept');
    h.check(shown.hash === '', `the address keeps ${shown.hash}`);
    h.check(shown.message === '', `message ${shown.message}`);
    const picture = shown.picture;
    // The same session, its plan given to the replay host as a file.
    const script = h.withEvents(shown.recording.split('\n').filter((line) => !line.startsWith('wall ')).join('\n'),
                                [h.shotLine(picture, 'link.png')]);
    const run = h.replay(replayBinary, siteDir, script, { options: ['--plan', 'link.plan'], files: { 'link.plan': Plan } });
    h.check(run.status === 255, `replay ended with ${run.status}: ${run.stderr}`);
    h.comparePicture(run.dir, 'link.png', picture);
    await page.close();
  }],
  ...Broken.map(([name, broken, expected]) => [`a broken link (${name}): a message and an empty editor`, async () => {
    const page = await h.openPage(browser, server.url + broken, { before: forget });
    await h.waitRunning(page);
    await page.waitForFunction(() => window.wallview.message !== '', { timeout: 5000 });
    const shown = await page.evaluate(() => ({ message: window.wallview.message, walls: window.wallview.info().wallCount }));
    h.check(expected.test(shown.message) && /editor starts empty/.test(shown.message), `message: ${shown.message}`);
    h.check(shown.walls === 0, `${shown.walls} walls`);
    h.check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
    await page.close();
  }]),
  ['a link opened in the open page starts it anew with the plan', async () => {
    const page = await h.openPage(browser, server.url, { before: forget });
    await h.waitRunning(page);
    await page.evaluate((l) => { location.hash = l.slice(l.indexOf('#')); }, link);
    await waitWalls(page, 5);
    await page.close();
    await browser.close();
    await server.close();
  }],
]);
