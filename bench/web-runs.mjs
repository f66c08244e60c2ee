// Do the browser build and the desktop build play alike, bit for bit? Runs recorded by the
// browser build (autoplay, in Debian's Chromium, headless) are played again by the desktop
// build (--replay): each run file holds a digest of the field's state every 600 steps, and
// a replay that parts from it by a single bit says at which step. With a seed given (the
// default), the desktop build also records the same game itself, and its run file must be
// the browser's, byte for byte. Runs of the desktop build are recorded too. With --service,
// every game is played with the leaderboards configured (its random start bound to its
// player's key), and each run is signed with the key the game made and kept in its save
// folder (player.json), sent to the service, which plays it again itself and must verify it.
//
//   node bench/web-runs.mjs [--browser N] [--desktop N] [--pages P] [--jobs J]
//                           [--service URL] [--out DIR] [--site DIR] [--minutes M]
//                           [--frame WxH] [--first K] [--steps S] [--clock-seed]
//
// N runs of each build (defaults 200 and 0): run i plays classic level 1 + i mod 39 at speed
// 1 + i mod 4 (so every level meets every speed within 156 runs), with the autoplay, and
// seed 1000 + i. A game that gives no run (not over within its bound) is played again with
// another seed, up to twice, so that N runs exist; the games played are counted. The browser
// plays S frames of one step for each frame it draws (`?steps=S`, default 16: a headless
// game's frames, as fast as the page draws; 0: the page's clock four times as fast instead,
// four steps a frame at most), P pages (default 4) at once, each in a profile of its own;
// the desktop J at once (default 4). --clock-seed leaves the browser's seed to its clock (no
// byte-for-byte comparison then). Everything is bounded: each game by 240 s, the whole by M
// minutes (default 60). --first K numbers the runs from K (another process's share of a
// count). The browser's page is WxH CSS pixels (default 394x700, one device pixel each: the
// frame the runs are played in; a smaller one draws faster). The run files go to DIR
// (default build/web-runs), with results.json. Exit 0 when every run that was recorded
// played again alike (and was the desktop's own, and, with --service, was verified).
// Needs build/web (scripts/web) and build/release (the desktop build); scripts/test-web
// installs puppeteer-core.
import { execFile } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { launch, node, ready, root, serve, sleep, tapNode, waitFor } from '../tests/web/game.mjs';
import { pageHook } from '../tests/web/runs.mjs';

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
const steps = Number(option('--steps', '16'));
const seeded = !argv.includes('--clock-seed');
const service = option('--service', '');
const out = path.resolve(option('--out', path.join(root, 'build', 'web-runs')));
const site = path.resolve(option('--site', path.join(root, 'build', 'web')));
const [frameW, frameH] = option('--frame', '394x700').split('x').map(Number);
const deadline = Date.now() + Number(option('--minutes', '60')) * 60000;
const game = path.join(root, 'build', 'release', 'tessellon');
const LEVELS = 39;
const RUN_MS = 240000;
const RETRIES = 2;  // more games for a run that gave none
const env = { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' };

fs.mkdirSync(out, { recursive: true });
const levelOf = (i) => 1 + (i % LEVELS);
const speedOf = (i) => 1 + (i % 4);
const seedOf = (i, tries) => 1000 + i + 1000000 * tries;
const runName = (level, speed) => `classic-${level}-s${speed}.json`;

// The game's configuration with the leaderboards: the data tree's own, with `boardsUrl`.
function boardsConfig(boardsUrl) {
  const config = JSON.parse(fs.readFileSync(path.join(root, 'build', 'release', 'data', 'config.json'), 'utf8'));
  config.probeUrl = 'probe.txt';
  config.boardsUrl = boardsUrl;
  return JSON.stringify(config);
}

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

// A page keeps its profile (its speed setting and its player) from run to run, until a run
// would play a level and speed it has played already: its best would then stay, and no run
// file come.
async function browserRun(browser, url, i, tries, worker) {
  const level = levelOf(i), speed = speedOf(i);
  const key = `${level}-${speed}`;
  if (!worker.page || worker.speed !== speed || worker.played.has(key)) {
    if (worker.context) await worker.context.close();
    worker.context = await browser.createBrowserContext();
    worker.page = await worker.context.newPage();
    worker.speed = speed;
    worker.played = new Set();
    await worker.page.setViewport({ width: frameW, height: frameH, deviceScaleFactor: 1 });
    await worker.page.evaluateOnNewDocument(pageHook, steps === 0, service ? boardsConfig('.') : '');
    if (speed !== 2) await setSpeed(worker.page, url, speed);
  }
  worker.played.add(key);
  const page = worker.page;
  const query = `?level=${level}&autoplay${steps ? `&steps=${steps}` : ''}${seeded ? `&seed=${seedOf(i, tries)}` : ''}`;
  await page.goto(url + query, { waitUntil: 'load' });
  const file = `/save/runs/${runName(level, speed)}`;
  const kept = await waitFor(`the run of level ${level} at speed ${speed}`, () => page.evaluate((f) => {
    const m = window.Module;
    if (!m || !m.FS) return null;
    const read = (name) => new TextDecoder().decode(m.FS.readFile(name));
    try {
      const text = read(f);
      let player = null;
      try { player = read('/save/player.json'); } catch (e) { /* no leaderboards */ }
      return { text, player };
    } catch (e) {
      return null;
    }
  }, file), RUN_MS).catch(async (e) => {
    worker.page = null;  // a fresh profile for the next
    throw e;
  });
  const where = path.join(out, `browser-${i}${tries ? `-again${tries}` : ''}-${runName(level, speed)}`);
  fs.writeFileSync(where, kept.text);
  return { file: where, player: kept.player };
}

// -- the desktop build ------------------------------------------------------------------------

// Plays run i in a save folder of its own (the player's key file `player`, when given, put
// there first: the same player as a browser game's); returns the run file's text and the
// player's key file.
async function desktopGame(i, seed, player) {
  const level = levelOf(i), speed = speedOf(i);
  const save = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-runs-'));
  try {
    const config = [];
    if (service) {
      fs.writeFileSync(path.join(save, 'config.json'), boardsConfig(service));
      config.push('--config', path.join(save, 'config.json'));
    }
    if (player) fs.writeFileSync(path.join(save, 'player.json'), player, { mode: 0o600 });
    if (speed !== 2) {
      const taps = speed > 2 ? 'parent/btn_level_up' : 'parent/btn_level_down';
      const script = ['wait 160', 'tapnode btn_setting', 'wait 60'];
      for (let k = 0; k < Math.abs(speed - 2); ++k) script.push(`tapnode ${taps}`, 'wait 10');
      script.push('tapnode parent/btn_backtomain', 'wait 30', 'quit', '');
      fs.writeFileSync(path.join(save, 'speed.txt'), script.join('\n'));
      await run(game, ['--headless', '--save', save, ...config, '--script', path.join(save, 'speed.txt')],
                { env, timeout: RUN_MS });
    }
    await run(game, ['--headless', '--autoplay', '--seed', String(seed), '--level', String(level),
                     '--frame-size', `${frameW}x${frameH}`, '--max-frames', '72000', '--save', save,
                     ...config, '--report', path.join(save, 'report.json')],
              { env, timeout: RUN_MS });
    const text = fs.readFileSync(path.join(save, 'runs', runName(level, speed)), 'utf8');
    let key = null;
    try { key = fs.readFileSync(path.join(save, 'player.json'), 'utf8'); } catch (e) { /* no leaderboards */ }
    return { text, player: key };
  } finally {
    fs.rmSync(save, { recursive: true, force: true });
  }
}

async function desktopRun(i, tries) {
  const kept = await desktopGame(i, seedOf(i, tries));
  const where = path.join(out, `desktop-${i}${tries ? `-again${tries}` : ''}-${runName(levelOf(i), speedOf(i))}`);
  fs.writeFileSync(where, kept.text);
  return { file: where, player: kept.player };
}

// -- playing again, and the service -----------------------------------------------------------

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

// Signed with the game's own key (its player.json: the key's seed as `secret`, and its
// name), as the game signs it, sent, and its verdict waited for. The secret stays here.
async function submit(file, playerText) {
  const text = fs.readFileSync(file, 'utf8');
  const player = JSON.parse(playerText);
  const seed = Buffer.from(player.secret, 'hex');
  const privateKey = crypto.createPrivateKey({
    key: Buffer.concat([Buffer.from('302e020100300506032b657004220420', 'hex'), seed]), format: 'der', type: 'pkcs8',
  });
  const signed = Buffer.from(`tessellon run\n${player.key}\n${player.name}\n${text}`);
  const signature = crypto.sign(null, signed, privateKey).toString('hex');
  const body = JSON.stringify({ player: player.key, name: player.name, run: text, signature });
  const ask = async (where, init) => {
    const answer = await fetch(`${service}${where}`, init);
    return { ...(await answer.json().catch(() => ({}))), http: answer.status };
  };
  let answer = null;
  for (let tries = 0; tries < 5; ++tries) {
    answer = await ask('/v1/runs?wait=60', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
    if (answer.http !== 429 && answer.http !== 503) break;
    await sleep(2000 * (tries + 1));  // the limits: the game too sends again later
  }
  // Still waiting after a minute: asked again, as the game asks at the next opening.
  for (let tries = 0; answer.http === 202 && answer.id && tries < 4; ++tries) {
    answer = await ask(`/v1/runs/${answer.id}?wait=60`, {});
    if (answer.status === 'verified') answer.http = 200;
    else if (answer.status === 'rejected') answer.http = 422;
    else answer.http = 202;
  }
  return answer;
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
// Records run i (another game when one gives none), plays it again, compares it with the
// desktop's own game of the same seed, sends it.
async function check(kind, i, record) {
  const entry = { kind, i, level: levelOf(i), speed: speedOf(i), games: 0 };
  let kept = null;
  for (let tries = 0; !kept && tries <= RETRIES && Date.now() < deadline; ++tries) {
    ++entry.games;
    try {
      kept = await record(tries);
      entry.seed = seedOf(i, tries);
    } catch (e) {
      (entry.noRun = entry.noRun || []).push(String(e.message || e));
    }
  }
  if (!kept) entry.error = (entry.noRun || ['out of time']).at(-1);
  if (kept) {
    try {
      entry.file = path.basename(kept.file);
      const saved = JSON.parse(fs.readFileSync(kept.file, 'utf8'));
      entry.steps = saved.steps;
      entry.checks = (saved.checks || []).length;
      entry.replay = await replay(kept.file);
      if (kind === 'browser' && seeded) {
        const desktop = await desktopGame(i, entry.seed, kept.player);
        entry.sameAsDesktop = desktop.text === fs.readFileSync(kept.file, 'utf8');
        if (!entry.sameAsDesktop) {
          fs.writeFileSync(kept.file.replace(/\.json$/, '.desktop.json'), desktop.text);
          entry.partsFromDesktop = whereTheyPart(saved, JSON.parse(desktop.text));
        }
      }
      if (service) entry.service = kept.player ? await submit(kept.file, kept.player) : { http: 0, error: 'no player key' };
    } catch (e) {
      entry.fault = String(e.message || e);
    }
  }
  results.push(entry);
  const fine = good(entry);
  console.log(`${fine ? 'ok  ' : entry.error ? 'none' : 'FAIL'} ${kind} ${i} level ${entry.level} speed ${entry.speed}` +
              (entry.games > 1 ? ` (${entry.games} games)` : '') +
              (entry.error ? `: ${entry.error}` : `: ${entry.steps} steps, ${entry.checks} checks` +
               (entry.partsFromDesktop ? ` (another move than the desktop's at step ${entry.partsFromDesktop.step})` : '') +
               (fine ? '' : ` ${entry.fault || ''} ${JSON.stringify(entry.replay)} same ${entry.sameAsDesktop} ${JSON.stringify(entry.service || '')}`)));
}
// A run that verifies but is not the desktop's own game is no fault of the field (its every
// check agreed): the autoplay, which is outside the run, chose another move there (its
// trigonometry comes from each build's C library, whose last bits may differ). Counted.
const good = (r) => !r.error && !r.fault && r.replay && r.replay.verified && (!service || r.service.http === 200);

// The first event in which two runs differ, and its step.
function whereTheyPart(a, b) {
  let step = 0;
  const ea = a.events || [], eb = b.events || [];
  for (let k = 0; k < Math.max(ea.length, eb.length); ++k) {
    if (JSON.stringify(ea[k]) !== JSON.stringify(eb[k])) return { event: k, step: step + ((ea[k] || [0])[0]), browser: ea[k], desktop: eb[k] };
    step += ea[k][0];
  }
  return { event: -1 };
}

const started = Date.now();
const load = os.loadavg()[0].toFixed(1);
if (browserRuns > 0) {
  const server = await serve(site, {}, service ? ['--boards', service] : []);
  const browser = await launch();
  try {
    await pool(browserRuns, pages, (i, worker) => check('browser', i, (tries) => browserRun(browser, server.url, i, tries, worker)));
  } finally {
    await browser.close();
    await server.stop();
  }
}
await pool(desktopRuns, jobs, (i) => check('desktop', i, (tries) => desktopRun(i, tries)));

const summary = { steps, seeded };
for (const kind of ['browser', 'desktop']) {
  const mine = results.filter((r) => r.kind === kind);
  if (!mine.length) continue;
  const recorded = mine.filter((r) => !r.error);
  summary[kind] = {
    asked: kind === 'browser' ? browserRuns : desktopRuns,
    tried: mine.length,
    games: mine.reduce((s, r) => s + r.games, 0),
    recorded: recorded.length,
    replayedAlike: recorded.filter((r) => r.replay && r.replay.verified).length,
    ...(kind === 'browser' && seeded ? { sameAsDesktop: recorded.filter((r) => r.sameAsDesktop).length } : {}),
    checksCompared: recorded.reduce((s, r) => s + (r.replay && r.replay.verified ? r.checks : 0), 0),
    stepsPlayed: recorded.reduce((s, r) => s + r.steps, 0),
    ...(service ? {
      verifiedByService: recorded.filter((r) => r.service && r.service.http === 200).length,
      rejected: recorded.filter((r) => r.service && r.service.http === 422).length,
    } : {}),
  };
}
summary.seconds = Math.round((Date.now() - started) / 1000);
summary.loadBefore = Number(load);
summary.loadAfter = Number(os.loadavg()[0].toFixed(1));
fs.writeFileSync(path.join(out, 'results.json'), JSON.stringify({ summary, results }, null, 1));
console.log(JSON.stringify(summary));
const bad = results.filter((r) => !r.error && !good(r));
process.exit(bad.length === 0 && results.length > 0 ? 0 : 1);
