// What the browser tests share: a static file server for the site on a free
// port of 127.0.0.1 (with answers that can be changed per path, to take a
// file away or spoil it), Debian's chromium driven through puppeteer-core,
// the canvas geometry, a reader for the replay host's PNG files, and running
// wallview-replay on a script.
'use strict';

const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const Types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
};

// Serves root; overrides maps a path ('/wallview.wasm') to a status code
// or to the bytes to send instead.
function serve(root, overrides = {}) {
  return new Promise((resolve) => {
    const server = http.createServer((request, response) => {
      let name = decodeURIComponent(request.url.split('?')[0]);
      if (name === '/') name = '/index.html';
      const override = overrides[name];
      if (typeof override === 'number') {
        response.writeHead(override);
        response.end();
        return;
      }
      const type = Types[path.extname(name)] || 'application/octet-stream';
      if (override !== undefined) {
        response.writeHead(200, { 'Content-Type': type });
        response.end(override);
        return;
      }
      const file = path.join(root, path.normalize(name));
      if (!file.startsWith(root)) {
        response.writeHead(403);
        response.end();
        return;
      }
      fs.readFile(file, (error, data) => {
        if (error) {
          response.writeHead(404);
          response.end();
          return;
        }
        response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
        response.end(data);
      });
    });
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise((done) => server.close(done)),
    }));
  });
}

// Headless chromium with a profile of its own, removed on close; extra
// switches after the usual ones.
async function launch(extra = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'wallview-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
    `--user-data-dir=${profile}`, ...extra,
  ];
  // The sandbox cannot start as root.
  if (process.geteuid && process.geteuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.WALLVIEW_CHROMIUM || '/usr/bin/chromium',
    headless: true, args, userDataDir: profile,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

async function openPage(browser, url, { before } = {}) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.setViewport({ width: 1100, height: 1000 });
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(url);
  await page.waitForFunction(() => window.wallview && window.wallview.state !== 'loading', { timeout: 20000 });
  return page;
}

async function waitRunning(page) {
  await page.waitForFunction(() => window.wallview.state === 'running' && window.wallview.drawn, { timeout: 20000 });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The page position of the centre of picture pixel (x, y).
async function canvasBox(page) {
  return page.evaluate(() => {
    const box = document.getElementById('picture').getBoundingClientRect();
    return { left: box.left, top: box.top, width: box.width, height: box.height };
  });
}
function pixelCentre(box, x, y) {
  return [box.left + (x + 0.5) * box.width / 320, box.top + (y + 0.5) * box.height / 200];
}

// ---- PNG files of the replay host: 8-bit paletted ------------------------------
function readPng(file) {
  const data = fs.readFileSync(file);
  let at = 8;
  let width = 0;
  let height = 0;
  let palette = null;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const type = data.toString('ascii', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3) throw new Error(`${file}: not an 8-bit paletted PNG`);
    } else if (type === 'PLTE') {
      palette = Uint8Array.from(body);
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    const row = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; ++x) {
      const a = x > 0 ? pixels[y * width + x - 1] : 0;
      const b = y > 0 ? pixels[(y - 1) * width + x] : 0;
      const c = x > 0 && y > 0 ? pixels[(y - 1) * width + x - 1] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
      }
      pixels[y * width + x] = (row[x] + predictor) & 0xFF;
    }
  }
  return { width, height, palette, pixels };
}

// ---- The replay host ---------------------------------------------------------------
// Runs script in a fresh folder holding the site's data files; returns the
// folder and the exit code.
function replay(replayBinary, siteDir, script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wallview-web-replay-'));
  for (const name of fs.readdirSync(path.join(siteDir, 'data'))) {
    fs.copyFileSync(path.join(siteDir, 'data', name), path.join(dir, name));
  }
  fs.writeFileSync(path.join(dir, 'session.script'), script);
  const run = spawnSync(replayBinary, ['session.script'], { cwd: dir, encoding: 'utf8', timeout: 120000 });
  return { dir, status: run.status, stderr: run.stderr };
}

// Adds lines ("at MS ...") to a script in time order, after the lines of
// the same time.
function withEvents(script, lines) {
  const out = script.trimEnd().split('\n');
  for (const line of lines) {
    const ms = Number(line.split(/\s+/)[1]);
    let index = out.length;
    while (index > 0) {
      const words = out[index - 1].split(/\s+/);
      if (words[0] !== 'at' && words[0] !== '#') break;
      if (words[0] === 'at' && Number(words[1]) <= ms) break;
      --index;
    }
    out.splice(index, 0, line);
  }
  return out.join('\n') + '\n';
}

// The first index where two byte arrays differ, or -1.
function firstDifference(a, b) {
  if (a.length !== b.length) return Math.min(a.length, b.length);
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return i;
  return -1;
}

// ---- A small runner: named cases, one line each, a summary line --------------------
async function runCases(cases) {
  let passed = 0;
  let failed = 0;
  for (const [name, body] of cases) {
    try {
      await body();
      console.log(`ok   ${name}`);
      ++passed;
    } catch (error) {
      console.log(`FAIL ${name}: ${error && error.stack ? error.stack : error}`);
      ++failed;
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

module.exports = {
  serve, launch, openPage, waitRunning, sleep, canvasBox, pixelCentre, readPng, replay, withEvents,
  firstDifference, runCases, check, execFileSync,
};
