// The sharp picture at sizes that are no whole multiple of it: every canvas
// pixel that lies wholly within one picture pixel shows that pixel's colour
// exactly, so each picture pixel is whole screen pixels with at most one
// blended line or column at each edge. From two screen pixels a picture
// pixel up, each has at least one whole screen pixel (a one-pixel dot of
// the editor's grid keeps a fully lit column); below that no scaling can
// give every picture pixel one.
// node picture_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

const path = require('path');
const h = require('./harness');

const siteDir = path.resolve(process.argv[2]);

// Viewports whose canvas is 2.1 to 3.4 picture pixels a screen pixel.
const Sizes = [[1280, 720], [1100, 1000], [1920, 1080], [1024, 768]];

let browser;
let server;

h.runCases([
  ['the browser starts', async () => {
    browser = await h.launch();
    server = await h.serve(siteDir);
  }],
  ...Sizes.map(([width, height]) => [`${width} x ${height}: whole screen pixels of each picture pixel`, async () => {
    const page = await h.openPage(browser, server.url, { viewport: { width, height } });
    await h.waitRunning(page);
    await h.sleep(300);
    const shown = await h.canvasMismatches(page);
    h.check(shown.width % 320 !== 0, `the canvas is a whole multiple (${shown.width}), which tests nothing`);
    h.check(shown.whole >= 320 * 200, `only ${shown.whole} whole pixels`);
    h.check(shown.bad === 0, `${shown.bad} of ${shown.whole} canvas pixels off at ${shown.width} x ${shown.height}, ` +
                             `first ${JSON.stringify(shown.first)}`);
    await page.close();
  }]),
  ['the browser closes', async () => {
    await browser.close();
    await server.close();
  }],
]);
