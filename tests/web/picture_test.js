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

async function offPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('picture');
    const picture = window.wallview.drawn;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const level = (c) => Math.floor((c * 255 + 31) / 63);
    const sx = canvas.width / 320;
    const sy = canvas.height / 200;
    let whole = 0;
    let bad = 0;
    let first = null;
    for (let cy = 0; cy < canvas.height; ++cy) {
      const y = Math.floor(cy / sy);
      if ((cy + 1) > (y + 1) * sy + 1e-9) continue;  // straddles two rows
      for (let cx = 0; cx < canvas.width; ++cx) {
        const x = Math.floor(cx / sx);
        if ((cx + 1) > (x + 1) * sx + 1e-9) continue;
        ++whole;
        const index = picture.pixels[y * 320 + x];
        const at = (cy * canvas.width + cx) * 4;
        for (let k = 0; k < 3; ++k) {
          if (data[at + k] !== level(picture.dac[index * 3 + k] & 63)) {
            if (!first) first = { cx, cy, x, y, got: Array.from(data.slice(at, at + 3)) };
            ++bad;
            break;
          }
        }
      }
    }
    return { width: canvas.width, height: canvas.height, whole, bad, first };
  });
}

h.runCases([
  ['the browser starts', async () => {
    browser = await h.launch();
    server = await h.serve(siteDir);
  }],
  ...Sizes.map(([width, height]) => [`${width} x ${height}: whole screen pixels of each picture pixel`, async () => {
    const page = await h.openPage(browser, server.url, { viewport: { width, height } });
    await h.waitRunning(page);
    await h.sleep(300);
    const shown = await offPixels(page);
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
