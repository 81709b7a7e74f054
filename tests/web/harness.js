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
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
};

// Serves root, on port (a free one when 0); overrides maps a path
// ('/wallview.wasm') to a status code or to the bytes to send instead.
function serve(root, overrides = {}, port = 0) {
  return new Promise((resolve, reject) => {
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
    server.on('error', reject);
    server.listen(port, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      // Open connections too: a page kept alive must find the server gone.
      close: () => new Promise((done) => { server.close(done); server.closeAllConnections(); }),
    }));
  });
}

// The engine the tests run in: WALLVIEW_BROWSER, chromium (Debian's
// chromium, over the DevTools protocol) or firefox (Debian's firefox-esr,
// over WebDriver BiDi).
const engine = process.env.WALLVIEW_BROWSER || 'chromium';

// The headless browser with a profile of its own, removed on close; extra
// may add chromium's switches (extra.args) or firefox's preferences
// (extra.prefs) to the usual ones.
async function launch(extra = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `wallview-${engine}-`));
  let browser;
  if (engine === 'firefox') {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.WALLVIEW_FIREFOX || '/usr/bin/firefox-esr',
      headless: true, userDataDir: profile,
      extraPrefsFirefox: {
        'media.autoplay.default': 0,
        'media.autoplay.blocking_policy': 0,
        'browser.shell.checkDefaultBrowser': false,
        'datareporting.policy.dataSubmissionEnabled': false,
        'app.update.disabledForTesting': true,
        ...(extra.prefs || {}),
      },
    });
  } else {
    const args = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
      `--user-data-dir=${profile}`, ...(extra.args || []),
    ];
    // The sandbox cannot start as root.
    if (process.geteuid && process.geteuid() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({
      executablePath: process.env.WALLVIEW_CHROMIUM || '/usr/bin/chromium',
      headless: true, args, userDataDir: profile,
    });
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A case that cannot run in this engine: says which and why, and passes.
function unless(engines, why, body) {
  return async () => {
    if (engines.includes(engine)) {
      console.log(`     (not in ${engine}: ${why})`);
      return;
    }
    await body();
  };
}

async function openPage(browser, url, { before, args = [], viewport } = {}) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.setViewport(viewport || { width: 1100, height: 1000 });
  if (engine === 'firefox') {
    // WebDriver BiDi knows the space bar by its character only.
    for (const name of ['down', 'up', 'press']) {
      const original = page.keyboard[name].bind(page.keyboard);
      page.keyboard[name] = (key, ...rest) => original(key === 'Space' ? ' ' : key, ...rest);
    }
  }
  if (before) await page.evaluateOnNewDocument(before, ...args);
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

// ---- Scratch folders ---------------------------------------------------------------
// A new folder under the system's temporary one, removed when the test's
// process ends.
const scratchFolders = [];
process.on('exit', () => {
  for (const dir of scratchFolders) fs.rmSync(dir, { recursive: true, force: true });
});
function tempFolder(prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  scratchFolders.push(dir);
  return dir;
}

// ---- Files the page is handed ---------------------------------------------------
// text (a string or bytes) as a file called name in a scratch folder,
// picked in the page's file input at selector.
async function pickFile(page, selector, name, text) {
  const file = path.join(tempFolder('wallview-pick-'), name);
  fs.writeFileSync(file, text);
  await (await page.$(selector)).uploadFile(file);
}

// The key presses and releases the program was given, as the recording has
// them ("press a", "release left").
async function deliveredKeys(page) {
  return page.evaluate(() => window.wallview.recording().split('\n')
    .filter((line) => /^at \d+ (press|release) /.test(line)).map((line) => line.split(' ').slice(2).join(' ')));
}

// ---- The replay host ---------------------------------------------------------------
// Runs script in a fresh folder holding the site's data files (and files,
// by name), with options before the script; returns the folder and the
// exit code.
function replay(replayBinary, siteDir, script, { options = [], files = {} } = {}) {
  const dir = tempFolder('wallview-web-replay-');
  for (const name of fs.readdirSync(path.join(siteDir, 'data'))) {
    fs.copyFileSync(path.join(siteDir, 'data', name), path.join(dir, name));
  }
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
  fs.writeFileSync(path.join(dir, 'session.script'), script);
  const run = spawnSync(replayBinary, [...options, 'session.script'], { cwd: dir, encoding: 'utf8', timeout: 120000 });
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

// ---- The page's pictures against the replay host's --------------------------------
// The picture on the canvas against the picture's own colours: every canvas
// pixel that lies wholly within one picture pixel must show its colour
// exactly (the sharp scaling blends only the pixels that straddle two).
// whole counts the pixels compared.
async function canvasMismatches(page) {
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
            if (!first) first = { cx, cy, x, y, index, got: Array.from(data.slice(at, at + 3)) };
            ++bad;
            break;
          }
        }
      }
    }
    return { width: canvas.width, height: canvas.height, whole, bad, first };
  });
}

// The picture on the canvas now: its indexes, colours and program time.
async function snapshotPicture(page) {
  const picture = await page.evaluate(() => {
    const p = window.wallview.drawn;
    return { us: p.us, previousUs: p.previousUs, frameCount: p.frameCount,
             pixels: Array.from(p.pixels), dac: Array.from(p.dac) };
  });
  const canvas = await canvasMismatches(page);
  return { picture, canvas };
}

function shotLine(picture, name) {
  // The replay writes a shot at the first present at or after its time: a
  // millisecond after the present before this picture, and not after it.
  const ms = Math.floor(picture.us / 1000);
  check(ms * 1000 > picture.previousUs,
          `no whole millisecond between the presents at ${picture.previousUs} and ${picture.us} us`);
  return `at ${ms} shot ${name}`;
}

function comparePicture(dir, name, picture) {
  const png = readPng(path.join(dir, name));
  const at = firstDifference(png.pixels, Uint8Array.from(picture.pixels));
  check(at < 0, `${name}: palette index differs at pixel ${at} (x ${at % 320}, y ${Math.floor(at / 320)}): ` +
                  `page ${picture.pixels[at]}, replay ${png.pixels[at]}`);
  const level = (c) => Math.floor((c * 255 + 31) / 63);
  for (let i = 0; i < 768; ++i) {
    check(png.palette[i] === level(picture.dac[i] & 63), `${name}: colour table differs at ${i}`);
  }
}

// The frame last copied to the screen, with its time and frame count.
async function lastCopy(page) {
  return page.evaluate(() => {
    const c = window.wallview.lastCopy();
    return { us: c.us, frameCount: c.frameCount, frame: Array.from(c.frame) };
  });
}

// Replays a session's recording with a shot at the editor's and the
// walk-through's pictures (editor.png, walk.png) and a dump at its last
// copy (walk.json, walk.frame); the script is left in the replay's folder.
function replaySession(replayBinary, siteDir, session) {
  const script = withEvents(session.recording, [
    shotLine(session.editor.picture, 'editor.png'),
    shotLine(session.walk.picture, 'walk.png'),
    `at ${Math.floor(session.copy.us / 1000)} dump walk`,
  ]);
  return replay(replayBinary, siteDir, script);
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
  tempFolder, pickFile, deliveredKeys,
  engine, unless, serve, launch, openPage, waitRunning, sleep, canvasBox, pixelCentre, readPng, replay, withEvents,
  firstDifference, runCases, check, execFileSync, canvasMismatches, snapshotPicture, shotLine, comparePicture,
  lastCopy, replaySession,
};
