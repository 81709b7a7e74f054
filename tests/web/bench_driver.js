// scripts/web bench: the page's frame benchmark (bench.html) in headless
// chromium; prints its table. With the JSON output of the native
// wallview-bench of the same session, each scene's native time (its fastest
// run) goes beside the page's, with the page's time as a multiple of it.
// node bench_driver.js SITE_DIR [NATIVE_JSON]
'use strict';

const fs = require('fs');
const path = require('path');
const h = require('./harness');

// The native bench's case of each of the page's scenes.
const NativeCases = { 0: 'Frame/NoWalls', 12: 'Frame/Room12', 250: 'Frame/Maze250', '-250': 'Frame/RandomWalls250' };
const Microseconds = { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 };

// The fastest run of each native case in microseconds, and the target it
// ran, from the bench's JSON.
function nativeFigures(file) {
  // The benchmark library writes a counter without a value as a bare NaN.
  const report = JSON.parse(fs.readFileSync(file, 'utf8').replace(/:\s*-?(NaN|Infinity)\b/g, ': null'));
  const fastest = {};
  for (const run of report.benchmarks || []) {
    const name = run.run_name || run.name.replace(/_[a-z]+$/, '');
    const us = run.real_time * (Microseconds[run.time_unit] || NaN);
    if (run.run_type === 'aggregate' && run.aggregate_name !== 'fastest') continue;
    if (!(name in fastest) || us < fastest[name]) fastest[name] = us;
  }
  return { target: (report.context || {})['vector target'] || '?', fastest };
}

(async () => {
  const native = process.argv[3] ? nativeFigures(process.argv[3]) : null;
  const server = await h.serve(path.resolve(process.argv[2]));
  const browser = await h.launch();
  try {
    const page = await browser.newPage();
    await page.goto(server.url + 'bench.html');
    await page.waitForFunction(() => window.benchResult, { timeout: 120000, polling: 500 });
    const result = await page.evaluate(() => window.benchResult);
    if (result.error) throw new Error(result.error);
    console.log(result.userAgent);
    console.log(`vector target: ${result.target}` + (native ? `, native: ${native.target}` : ''));
    const nativeColumns = (us) => {
      if (!native) return '';
      if (!(us > 0)) return '     (no native figure)';
      return `${us.toFixed(2).padStart(10)} us native`;
    };
    const baseline = native && native.fastest.Baseline;
    console.log(`baseline (write and copy 64000 bytes)   ${result.baselineUs.toFixed(2)} us` + nativeColumns(baseline));
    for (const scene of result.scenes) {
      const nativeUs = native && native.fastest[NativeCases[scene.scene]];
      const multiple = nativeUs > 0 ? `  ${(scene.us / nativeUs).toFixed(2).padStart(5)} x native` : '';
      console.log(`${scene.name.padEnd(40)}${scene.us.toFixed(2).padStart(8)} us  ${scene.ratio.toFixed(2).padStart(7)} x baseline` +
                  nativeColumns(nativeUs) + multiple);
    }
  } finally {
    await browser.close();
    await server.close();
  }
})().catch((error) => {
  console.error('scripts/web bench: ' + error.message);
  process.exit(1);
});
