// scripts/web bench: the page's frame benchmark (bench.html) in headless
// chromium; prints its table.
// node bench_driver.js SITE_DIR
'use strict';

const path = require('path');
const h = require('./harness');

(async () => {
  const server = await h.serve(path.resolve(process.argv[2]));
  const browser = await h.launch();
  try {
    const page = await browser.newPage();
    await page.goto(server.url + 'bench.html');
    await page.waitForFunction(() => window.benchResult, { timeout: 120000, polling: 500 });
    const result = await page.evaluate(() => window.benchResult);
    if (result.error) throw new Error(result.error);
    console.log(result.userAgent);
    console.log(`vector target: ${result.target}`);
    console.log(`baseline (write and copy 64000 bytes)   ${result.baselineUs.toFixed(2)} us`);
    for (const scene of result.scenes) {
      console.log(`${scene.name.padEnd(40)}${scene.us.toFixed(2).padStart(8)} us  ${scene.ratio.toFixed(2).padStart(7)} x baseline`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
})().catch((error) => {
  console.error('scripts/web bench: ' + error.message);
  process.exit(1);
});
