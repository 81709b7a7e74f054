// A session in the real browser against the replay host: a room drawn with
// the mouse, Escape released, a walk and a turn. The page's recording of
// the session, played by wallview-replay with the site's data files, must
// give the same pictures (palette indexes and colour table) at the same
// program times, and the same frame at the same frame count; the canvas
// must show those pictures' colours, and every click of the speaker must
// last its 3 ms to the sample.
// node session_test.js SITE_DIR WALLVIEW_REPLAY
'use strict';

const fs = require('fs');
const path = require('path');
const h = require('./harness');

const [siteDir, replayBinary] = process.argv.slice(2).map((p) => path.resolve(p));

// The room of the README's example, and a short wall inside it.
const Room = [[120, 60], [200, 60], [200, 140], [120, 140], [120, 60]];

async function click(page, box, x, y, button) {
  const [px, py] = h.pixelCentre(box, x, y);
  await page.mouse.move(px, py, { steps: 4 });
  await h.sleep(30);
  await page.mouse.down({ button });
  await h.sleep(20);
  await page.mouse.up({ button });
  await h.sleep(40);
}

async function hold(page, key, ms) {
  await page.keyboard.down(key);
  await h.sleep(ms);
  await page.keyboard.up(key);
  await h.sleep(60);
}

let session = null;

async function runSession() {
  const server = await h.serve(siteDir);
  const browser = await h.launch();
  try {
    const page = await h.openPage(browser, server.url);
    await h.waitRunning(page);
    const box = await h.canvasBox(page);
    // The anchor moved to the first corner with the right button, then
    // the walls clicked round the room, and one short wall inside.
    await click(page, box, Room[0][0], Room[0][1], 'right');
    for (const [x, y] of Room.slice(1)) await click(page, box, x, y, 'left');
    await click(page, box, 150, 100, 'right');
    await click(page, box, 170, 100, 'left');
    await h.sleep(200);
    const editor = await h.snapshotPicture(page);
    const plan = await page.evaluate(() => window.wallview.plan());
    await hold(page, 'Escape', 80);
    await h.sleep(300);
    await hold(page, 'ArrowUp', 500);
    await hold(page, 'ArrowLeft', 400);
    await hold(page, 'KeyQ', 150);
    await page.keyboard.down('Space');
    await h.sleep(200);
    const walk = await h.snapshotPicture(page);
    await page.keyboard.up('Space');
    await h.sleep(100);
    const copy = await h.lastCopy(page);
    const recording = await page.evaluate(() => window.wallview.recording());
    const tones = await page.evaluate(() => window.wallview.tones);
    const sampleRate = await page.evaluate(() => (window.wallview.audioRate ? window.wallview.audioRate() : 0));
    h.check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
    session = { editor, walk, copy, recording, tones, plan, sampleRate };
  } finally {
    await browser.close();
    await server.close();
  }
  session.replay = h.replaySession(replayBinary, siteDir, session);
}

h.runCases([
  ['the session runs in the page and replays', async () => {
    await runSession();
    h.check(session.replay.status === 255, `replay ended with ${session.replay.status}: ${session.replay.stderr}`);
  }],
  ['the editor: the same picture as the replay host', async () => {
    h.comparePicture(session.replay.dir, 'editor.png', session.editor.picture);
  }],
  ['the walk-through: the same picture as the replay host', async () => {
    h.comparePicture(session.replay.dir, 'walk.png', session.walk.picture);
  }],
  ['the walk-through: the same frame at the same frame count', async () => {
    const dump = JSON.parse(fs.readFileSync(path.join(session.replay.dir, 'walk.json'), 'utf8'));
    h.check(dump.frameCount === session.copy.frameCount,
            `frame count: page ${session.copy.frameCount}, replay ${dump.frameCount}`);
    h.check(dump.frameCount > 50, `only ${dump.frameCount} frames walked`);
    h.check(dump.wallCount === 5, `${dump.wallCount} walls`);
    h.check(dump.heading !== 0, 'the viewer did not turn');
    const frame = fs.readFileSync(path.join(session.replay.dir, 'walk.frame'));
    const at = h.firstDifference(frame, Uint8Array.from(session.copy.frame));
    h.check(at < 0, `frame differs at byte ${at}`);
  }],
  ['the canvas shows the pictures\' colours', async () => {
    for (const [name, shot] of [['editor', session.editor], ['walk', session.walk]]) {
      h.check(shot.canvas.width >= 640 && shot.canvas.height >= 480, `${name}: canvas only ${shot.canvas.width} x ${shot.canvas.height}`);
      h.check(Math.abs(shot.canvas.width * 3 - shot.canvas.height * 4) <= 4, `${name}: canvas not 4:3`);
      h.check(shot.canvas.bad === 0, `${name}: ${shot.canvas.bad} pixels off, first ${JSON.stringify(shot.canvas.first)}`);
    }
  }],
  ['the plan is the walls drawn', async () => {
    h.check(session.plan === '# wallview plan 1\n# x1 y1 x2 y2: a wall\'s two endpoints, one wall a line\n' +
            '120 60 200 60\n200 60 200 140\n200 140 120 140\n' +
            '120 140 120 60\n150 100 170 100\n', `plan: ${JSON.stringify(session.plan)}`);
  }],
  ['each click of the speaker lasts 3 ms of program time and its samples', async () => {
    const clicks = [];
    for (let i = 0; i + 1 < session.tones.length; ++i) {
      if (session.tones[i].hz === 3000 && session.tones[i + 1].hz === 0) clicks.push([session.tones[i], session.tones[i + 1]]);
    }
    h.check(clicks.length === 5, `${clicks.length} clicks`);
    for (const [on, off] of clicks) {
      h.check(off.us - on.us === 3000, `a click of ${off.us - on.us} us`);
      if (on.frame !== null && off.frame !== null && session.sampleRate) {
        const expected = Math.round(off.us * session.sampleRate / 1e6) - Math.round(on.us * session.sampleRate / 1e6);
        h.check(off.frame - on.frame === expected, `a click of ${off.frame - on.frame} samples, not ${expected}`);
      }
    }
  }],
]);
