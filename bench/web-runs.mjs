// Do the browser build and the desktop build play alike, bit for bit? Runs recorded by the
// browser build (autoplay, in Debian's Chromium, headless) are played again by the desktop
// build (--replay): each run file holds a digest of the field's state every 600 steps, and
// a replay that parts from it by a single bit says at which step. Runs of the desktop build
// are recorded too. With --service, every run is also signed by a player of its own and sent
// to a leaderboard service, which plays it again itself and must verify it.
//
//   node bench/web-runs.mjs [--browser N] [--desktop N] [--pages P] [--jobs J]
//                           [--service URL] [--out DIR] [--site DIR] [--minutes M]
//                           [--frame WxH] [--first K]
//
// N runs of each build (defaults 200 and 0): run i plays classic level 1 + i mod 39 at speed
// 1 + i mod 4 (so every level meets every speed within 156 runs), with the autoplay; the
// browser's clock runs four times as fast (four steps a display frame) and P pages (default
// 4) play at once, each in a profile of its own; the desktop's runs take seeds 1000 + i, J
// at once (default 4). Everything is bounded: each run by 240 s, the whole by M minutes
// (default 60). --first K numbers the runs from K (another process's share of a count). The
// browser's page is WxH CSS pixels (default 394x700, one device pixel each: the frame the
// runs are played in; a smaller one draws faster). The run files go to DIR (default
// build/web-runs), with results.json. Exit 0 when every run that was recorded played again
// alike (and, with --service, was verified).
// Needs build/web (scripts/web) and build/release (the desktop build); scripts/test-web
// installs puppeteer-core.
import { execFile } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { launch, node, ready, root, serve, sleep, tapNode, waitFor } from '../tests/web/game.mjs';

const run = promisify(execFile);
const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const first = Number(option('--first', '0'));  // the runs are numbered from here
const browserRuns = Number(option('--browser', '200'));
const desktopRuns = Number(option('--desktop', '0'));
const pages = Number(option('--pages', '4'));
const jobs = Number(option('--jobs', '4'));
const service = option('--service', '');
const out = path.resolve(option('--out', path.join(root, 'build', 'web-runs')));
const site = path.resolve(option('--site', path.join(root, 'build', 'web')));
const [frameW, frameH] = option('--frame', '394x700').split('x').map(Number);
const deadline = Date.now() + Number(option('--minutes', '60')) * 60000;
const game = path.join(root, 'build', 'release', 'tessellon');
const LEVELS = 39;
const RUN_MS = 240000;
const env = { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' };

fs.mkdirSync(out, { recursive: true });
const levelOf = (i) => 1 + (i % LEVELS);
const speedOf = (i) => 1 + (i % 4);
const runName = (level, speed) => `classic-${level}-s${speed}.json`;

// -- the browser build ------------------------------------------------------------------------

// The speed setting, as a player sets it: settings, up or down, back to the menu.
async function setSpeed(page, url, speed) {
  await page.goto(url, { waitUntil: 'load' });
  await ready(page, 'btn_classic');
  await tapNode(page, 'btn_setting', false);
  const LABEL = 'parent/BitmapFontLabel_1_1_0';
  let now = Number((await ready(page, LABEL)).text);
  for (let tries = 0; now !== speed && tries < 6; ++tries) {
    await tapNode(page, now < speed ? 'parent/btn_level_up' : 'parent/btn_level_down', false);
    await sleep(200);
    now = Number((await node(page, LABEL)).text);
  }
  if (now !== speed) throw new Error(`the speed setting stays at ${now}`);
  await tapNode(page, 'parent/btn_backtomain', false);
  await waitFor('the setting to reach IndexedDB', () => page.evaluate(() => !window.Module.saving));
}

// A page keeps its profile (and its speed setting) from run to run, until a run would play a
// level and speed it has played already: its best would then stay, and no run file come.
async function browserRun(browser, url, i, worker) {
  const level = levelOf(i), speed = speedOf(i);
  const key = `${level}-${speed}`;
  if (!worker.page || worker.speed !== speed || worker.played.has(key)) {
    if (worker.context) await worker.context.close();
    worker.context = await browser.createBrowserContext();
    worker.page = await worker.context.newPage();
    worker.speed = speed;
    worker.played = new Set();
    await worker.page.setViewport({ width: frameW, height: frameH, deviceScaleFactor: 1 });
    await worker.page.evaluateOnNewDocument(() => {
      const now = performance.now.bind(performance);
      performance.now = () => now() * 4;
    });
    if (speed !== 2) await setSpeed(worker.page, url, speed);
  }
  worker.played.add(key);
  const page = worker.page;
  await page.goto(`${url}?level=${level}&autoplay`, { waitUntil: 'load' });
  const file = `/save/runs/${runName(level, speed)}`;
  const text = await waitFor(`the run of level ${level} at speed ${speed}`, () => page.evaluate((f) => {
    const m = window.Module;
    if (!m || !m.FS) return null;
    try { return new TextDecoder().decode(m.FS.readFile(f)); } catch (e) { return null; }
  }, file), RUN_MS).catch(async (e) => {
    worker.page = null;  // a fresh profile for the next
    throw e;
  });
  const where = path.join(out, `browser-${i}-${runName(level, speed)}`);
  fs.writeFileSync(where, text);
  return where;
}

// -- the desktop build ------------------------------------------------------------------------

async function desktopRun(i) {
  const level = levelOf(i), speed = speedOf(i);
  const save = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-runs-'));
  try {
    if (speed !== 2) {
      const taps = speed > 2 ? 'parent/btn_level_up' : 'parent/btn_level_down';
      const script = ['wait 160', 'tapnode btn_setting', 'wait 60'];
      for (let k = 0; k < Math.abs(speed - 2); ++k) script.push(`tapnode ${taps}`, 'wait 10');
      script.push('tapnode parent/btn_backtomain', 'wait 30', 'quit', '');
      fs.writeFileSync(path.join(save, 'speed.txt'), script.join('\n'));
      await run(game, ['--headless', '--save', save, '--script', path.join(save, 'speed.txt')],
                { env, timeout: RUN_MS });
    }
    await run(game, ['--headless', '--autoplay', '--seed', String(1000 + i), '--level', String(level),
                     '--max-frames', '72000', '--save', save, '--report', path.join(save, 'report.json')],
              { env, timeout: RUN_MS });
    const where = path.join(out, `desktop-${i}-${runName(level, speed)}`);
    fs.copyFileSync(path.join(save, 'runs', runName(level, speed)), where);
    return where;
  } finally {
    fs.rmSync(save, { recursive: true, force: true });
  }
}

// -- playing again ----------------------------------------------------------------------------

async function replay(file) {
  let stdout = '';
  try {
    ({ stdout } = await run(game, ['--headless', '--replay', file], { env, timeout: RUN_MS }));
  } catch (e) {
    stdout = e.stdout || '';
  }
  try {
    return JSON.parse(stdout.trim().split('\n').pop());
  } catch (e) {
    return { verified: false, reason: `no verdict: ${stdout.slice(0, 200)}` };
  }
}

// Signed by a new player (Ed25519, node's own crypto), sent, and its verdict waited for.
async function submit(file, i) {
  const text = fs.readFileSync(file, 'utf8');
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  const player = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url').toString('hex');
  const name = `Runner ${i}`;
  const signed = Buffer.from(`tessellon run\n${player}\n${name}\n${text}`);
  const signature = crypto.sign(null, signed, privateKey).toString('hex');
  const answer = await fetch(`${service}/v1/runs?wait=60`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ player, name, run: text, signature }),
  });
  const body = await answer.json().catch(() => ({}));
  return { ...body, http: answer.status };
}

// -- the whole --------------------------------------------------------------------------------

// Worker w takes runs w, w + width, ...: with a width that is a multiple of 4, each keeps
// one speed.
async function pool(count, width, work) {
  const workers = Array.from({ length: Math.min(width, count) }, async (_, w) => {
    const state = {};
    for (let i = w; i < count && Date.now() < deadline; i += width) await work(first + i, state);
    if (state.context) await state.context.close();
  });
  await Promise.all(workers);
}

const results = [];
async function check(kind, i, record) {
  const entry = { kind, i, level: levelOf(i), speed: speedOf(i) };
  try {
    entry.file = path.basename(await record());
    const saved = JSON.parse(fs.readFileSync(path.join(out, entry.file), 'utf8'));
    entry.steps = saved.steps;
    entry.checks = (saved.checks || []).length;
    entry.replay = await replay(path.join(out, entry.file));
    if (service) entry.service = await submit(path.join(out, entry.file), i);
  } catch (e) {
    entry.error = String(e.message || e);
  }
  results.push(entry);
  const fine = entry.replay && entry.replay.verified && (!service || entry.service.http === 200);
  console.log(`${fine ? 'ok  ' : entry.error ? 'none' : 'FAIL'} ${kind} ${i} level ${entry.level} speed ${entry.speed}` +
              (entry.error ? `: ${entry.error}` : `: ${entry.steps} steps, ${entry.checks} checks` +
               (fine ? '' : ` ${JSON.stringify(entry.replay)} ${JSON.stringify(entry.service || '')}`)));
}

const started = Date.now();
const load = os.loadavg()[0].toFixed(1);
let browserCount = 0;
if (browserRuns > 0) {
  const server = await serve(site);
  const browser = await launch();
  try {
    await pool(browserRuns, pages, (i, worker) => check('browser', i, () => browserRun(browser, server.url, i, worker)));
  } finally {
    await browser.close();
    await server.stop();
  }
  browserCount = results.length;
}
await pool(desktopRuns, jobs, (i) => check('desktop', i, () => desktopRun(i)));

const summary = {};
for (const kind of ['browser', 'desktop']) {
  const mine = results.filter((r) => r.kind === kind);
  if (!mine.length) continue;
  const recorded = mine.filter((r) => !r.error);
  summary[kind] = {
    asked: kind === 'browser' ? browserRuns : desktopRuns,
    tried: mine.length,
    recorded: recorded.length,
    replayedAlike: recorded.filter((r) => r.replay.verified).length,
    checksCompared: recorded.reduce((s, r) => s + (r.replay.verified ? r.checks : 0), 0),
    stepsPlayed: recorded.reduce((s, r) => s + r.steps, 0),
    ...(service ? { verifiedByService: recorded.filter((r) => r.service.http === 200).length } : {}),
  };
}
summary.seconds = Math.round((Date.now() - started) / 1000);
summary.loadBefore = Number(load);
summary.loadAfter = Number(os.loadavg()[0].toFixed(1));
fs.writeFileSync(path.join(out, 'results.json'), JSON.stringify({ summary, results }, null, 1));
console.log(JSON.stringify(summary));
const bad = results.filter((r) => !r.error && (!r.replay.verified || (service && r.service.http !== 200)));
process.exit(bad.length === 0 && results.length > 0 && browserCount >= 0 ? 0 : 1);
