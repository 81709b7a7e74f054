// The page's vector kernels give the plain forms' bits in the browser's own
// WebAssembly engine (build-web/kernel-check, tests/web/kernel_check.cpp):
// the operations the page adds over special and random values, the wall
// preparation with the column set-up, the depth fill and the sampling on
// every seed of fuzz/corpus and on random inputs, and the map lines' ends.
// node kernels_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

const fs = require('fs');
const path = require('path');
const h = require('./harness');

const checkDir = path.join(path.resolve(process.argv[2]), '..', 'kernel-check');
const corpusDir = path.join(__dirname, '..', '..', 'fuzz', 'corpus');
const Page = '<!doctype html><meta charset="utf-8"><title>kernel check</title><script src="kernel_check.js"></script>';

// The stages as the check module numbers them, with their corpus folder
// and the longest random input (fuzz/*.max_len).
const Stages = [['wall preparation and column set-up', 0, 'render_columns', 2048],
                ['depth fill', 1, 'render_depth', 2048], ['sampling', 2, 'render_samples', 70000]];

let browser;
let server;
let page;
const printed = [];

// Runs body(module, ...args) in the page; a trap becomes an error with what
// the module printed before it.
async function inPage(body, ...args) {
  try {
    return await page.evaluate(body, ...args);
  } catch (error) {
    throw new Error(`${error.message}\n${printed.join('\n')}`);
  }
}

h.runCases([
  ['the browser starts and loads the check', async () => {
    h.check(fs.existsSync(path.join(checkDir, 'kernel_check.wasm')), `no ${checkDir}/kernel_check.wasm`);
    browser = await h.launch();
    server = await h.serve(checkDir, { '/index.html': Page });
    page = await browser.newPage();
    page.on('console', (message) => printed.push(message.text()));
    await page.goto(server.url);
    await page.evaluate(async () => {
      window.check = await window.createKernelCheck({ print: console.log, printErr: console.log });
    });
    const target = await page.evaluate(() => window.check.UTF8ToString(window.check._wv_check_target()));
    h.check(target === 'wasm', `the check runs on target ${target}, not wasm`);
  }],
  ['the added vector operations give the plain results on special and random values', async () => {
    const failures = await inPage(() => window.check._wv_check_double_lanes(21, 20000));
    h.check(failures === 0, `${failures} differences:\n${printed.slice(-20).join('\n')}`);
  }],
  ...Stages.map(([name, stage, corpus, maxSize]) => [`${name}: every corpus seed and random inputs`, async () => {
    const folder = path.join(corpusDir, corpus);
    const seeds = fs.readdirSync(folder).sort();
    h.check(seeds.length > 0, `no seeds in ${folder}`);
    for (const seed of seeds) {
      const bytes = [...fs.readFileSync(path.join(folder, seed))];
      await inPage((stageNumber, input, seedName) => {
        const m = window.check;
        const at = m._malloc(Math.max(1, input.length));
        m.HEAPU8.set(input, at);
        try {
          m._wv_check_input(stageNumber, at, input.length);
        } catch (error) {
          throw new Error(`seed ${seedName}: ${error.message}`);
        } finally {
          m._free(at);
        }
      }, stage, bytes, `${corpus}/${seed}`);
    }
    const rounds = stage === 2 ? 60 : 400;
    await inPage((stageNumber, count, size) => window.check._wv_check_random(stageNumber, 7, count, size),
                 stage, rounds, maxSize);
  }]),
  ['the map lines\' ends of random walls', async () => {
    const result = await inPage(() => window.check._wv_check_random(3, 11, 3000, 0));
    h.check(result === 0, printed.slice(-5).join('\n'));
  }],
  ['the browser closes', async () => {
    await browser.close();
    await server.close();
  }],
]);
