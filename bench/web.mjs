// The browser build's figures, in Debian's Chromium (headless, WebGL on the CPU):
//   the download: every file of build/web compressed as a web server would (gzip -9);
//   the time from opening the page to the main menu, fresh (nothing cached), median of 5;
//   the frame rate in level 23 while the game plays it by itself, from
//   requestAnimationFrame's timestamps (the browser's own frame timing), with the game's
//   frames over the same time.
//   the CPU Chromium spends (all its processes) a second over the same time;
//   with --bare, the same for a bare Emscripten page presenting every frame
//   (bench/outside/bare_web_loop.c, built with emcc into build/web-bare) at the game's
//   canvas size; --load N runs N busy processes meanwhile (the machine's load is printed).
// For the desktop's frame (394x700) and a phone (390x844, 3 device pixels each, touch).
// Then the time to the main menu on Lighthouse's mobile: its phone (412x823, 1.75 device
// pixels each), its slow 4G (150 ms round trips, 1.6 Mbit/s down, 750 kbit/s up) and a
// processor 4 times slower, applied by Chromium itself; the page served compressed, as
// scripts/web --serve does. --only-slow measures that alone.
// Chromium here draws WebGL on the processor, so the game draws into a 2D canvas (see
// src/engine/render/SdlCanvas.cpp); --webgl measures level 23 drawn through WebGL instead.
// Run after scripts/web:   node bench/web.mjs [--shots DIR] [--bare] [--load N] [--frames-only] [--webgl]
// (scripts/test-web installs puppeteer-core); --shots keeps a picture of level 23 in play
// at each size; TESSELLON_SITE measures another build folder.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  frameInfo, launch, node, openGame, ready, root, serve, shoot, sleep, waitFor,
} from '../tests/web/game.mjs';

const shotsAt = process.argv.indexOf('--shots');
const shots = shotsAt > 0 ? path.resolve(process.argv[shotsAt + 1]) : null;
const bare = process.argv.includes('--bare');
const loadAt = process.argv.indexOf('--load');
const busy = loadAt > 0 ? Number(process.argv[loadAt + 1]) : 0;
// --frames-only: level 23 (and the bare page) alone, no time to the menu (bench/outside/run.py --all).
const framesOnly = process.argv.includes('--frames-only');
const way = process.argv.includes('--webgl') ? '&webgl' : '';

// CPU seconds of a process and all its descendants so far (Chromium's GPU, renderer and
// browser processes together).
function treeCpu(rootPid) {
  const tick = 100;  // USER_HZ on Linux
  const procs = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const f = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const rest = f.slice(f.lastIndexOf(')') + 2).split(' ');
      procs.set(Number(d), { ppid: Number(rest[1]), cpu: (Number(rest[11]) + Number(rest[12])) / tick });
    } catch { /* gone meanwhile */ }
  }
  let total = 0;
  const inTree = (pid) => { for (let p = pid; p > 1; p = procs.get(p)?.ppid ?? 0) if (p === rootPid) return true; return false; };
  for (const [pid, p] of procs) if (inTree(pid)) total += p.cpu;
  return total;
}

// requestAnimationFrame's timestamps over `count` frames, with the browser's CPU meanwhile.
async function rafFrames(browser, p, count) {
  const pid = browser.process().pid;
  const cpu0 = treeCpu(pid);
  const times = await p.evaluate((n) => new Promise((done) => {
    const t = [];
    const tick = (ts) => { t.push(ts); if (t.length < n) requestAnimationFrame(tick); else done(t); };
    requestAnimationFrame(tick);
  }), count);
  const cpu1 = treeCpu(pid);
  const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
  const seconds = (times[times.length - 1] - times[0]) / 1000;
  return {
    fps: gaps.length / seconds, p95: gaps[Math.floor(gaps.length * 0.95)], worst: gaps[gaps.length - 1],
    cpu: (cpu1 - cpu0) / seconds, seconds,
  };
}

const VIEWS = [
  ['394x700', { width: 394, height: 700, deviceScaleFactor: 1 }],
  ['390x844@3 touch', { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
];

// The site's files (not the brotli copies beside them): as built, gzip-compressed, and with
// a file's brotli copy where the build made one.
function download(folder) {
  let raw = 0, packed = 0, brotli = 0;
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) { walk(p); continue; }
      if (e.name.endsWith('.br')) continue;
      const data = fs.readFileSync(p);
      raw += data.length;
      const gzip = zlib.gzipSync(data, { level: 9 }).length;
      packed += gzip;
      brotli += fs.existsSync(`${p}.br`) ? fs.statSync(`${p}.br`).size : gzip;
    }
  };
  walk(folder);
  return { raw, packed, brotli };
}

async function page(browser, viewport) {
  const context = await browser.createBrowserContext();
  const p = await context.newPage();
  await p.emulate({ viewport, userAgent: await browser.userAgent() });
  return { context, page: p };
}

async function timeToMenu(browser, url, viewport) {
  const runs = [];
  for (let i = 0; i < 5; i++) {
    const { context, page: p } = await page(browser, viewport);
    runs.push(await openGame(p, url));
    await context.close();
  }
  return runs.sort((a, b) => a - b)[2];
}

async function level23(browser, url, viewport, name) {
  const { context, page: p } = await page(browser, viewport);
  // The game plays the level itself, so that the ball keeps breaking bricks all along.
  await p.goto(url + '?level=23&autoplay' + way, { waitUntil: 'load' });
  await ready(p, 'btn_pause');
  await sleep(2000);
  const f0 = (await frameInfo(p)).frames;
  const canvas = await p.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  const r = await rafFrames(browser, p, 601);
  const f1 = (await frameInfo(p)).frames;
  if (shots) {
    fs.mkdirSync(shots, { recursive: true });
    await shoot(p, path.join(shots, `level23-${name.split(' ')[0].replace('@', 'at')}.png`));
  }
  await context.close();
  return { ...r, game: (f1 - f0) / r.seconds, canvas };
}

// Lighthouse's mobile conditions, applied for real; one run (it takes a minute or more).
async function slowMenu(browser, url) {
  const { context, page: p } = await page(browser,
    { width: 412, height: 823, deviceScaleFactor: 1.75, isMobile: true, hasTouch: true });
  const session = await p.createCDPSession();
  await session.send('Network.enable');
  await session.send('Network.emulateNetworkConditions', {
    offline: false, latency: 150, downloadThroughput: (1.6e6 * 0.9) / 8, uploadThroughput: (750e3 * 0.9) / 8,
  });
  await session.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  const started = Date.now();
  await p.goto(url, { waitUntil: 'load', timeout: 300000 });
  const first = Date.now() - started;
  // The main menu's first button (a build without the page's mark is timed the same way).
  await waitFor('the main menu', () => node(p, 'btn_classic'), 300000);
  const menu = Date.now() - started;
  // Where the time went, from the page's own clock: the downloads' ends, the program's start.
  const parts = await p.evaluate(() => {
    // (a download by its file's kind: its name has the contents' hash in it)
    const at = (name) => {
      const e = performance.getEntriesByName(name)[0] ||
        performance.getEntriesByType('resource').find((r) => new RegExp(`/${name.replace('.', '(\\.[0-9a-f]+)?\\.')}$`).test(r.name));
      return e ? Math.round(e.responseEnd || e.startTime) : null;
    };
    return { wasm: at('tessellon.wasm'), data: at('tessellon.data'), started: at('tessellon-started'),
             menu: at('tessellon-main-menu') };
  });
  await context.close();
  return { first, menu, parts };
}

// The bare page at the game's canvas size.
async function barePage(browser, url, viewport, canvas) {
  const { context, page: p } = await page(browser, viewport);
  await p.goto(`${url}index.html?w=${canvas[0]}&h=${canvas[1]}`, { waitUntil: 'load' });
  await sleep(2000);
  const r = await rafFrames(browser, p, 601);
  await context.close();
  return r;
}

function buildBare() {
  const out = path.join(root, 'build', 'web-bare');
  fs.mkdirSync(out, { recursive: true });
  // emcc's JavaScript tools find their modules where scripts/web finds them.
  const env = { ...process.env, NODE_PATH: ['/usr/share/nodejs', process.env.NODE_PATH].filter(Boolean).join(':') };
  execFileSync('emcc', ['-O2', path.join(root, 'bench', 'outside', 'bare_web_loop.c'), '-o', path.join(out, 'bare.js')], { stdio: 'inherit', env });
  fs.writeFileSync(path.join(out, 'index.html'),
    '<!doctype html><html><body style="margin:0"><canvas id="canvas" style="width:100vw;height:100vh;display:block"></canvas><script src="bare.js"></script></body></html>\n');
  return out;
}

const folder = path.resolve(process.env.TESSELLON_SITE || path.join(root, 'build', 'web'));
if (process.argv.includes('--only-slow')) {
  const site = await serve(folder);
  const browser = await launch();
  try {
    const r = await slowMenu(browser, site.url);
    console.log(`slow 4G, 4x slower processor: the page loaded after ${(r.first / 1000).toFixed(1)} s, the main menu at ${(r.menu / 1000).toFixed(1)} s`);
    console.log(`  on the page's clock (ms): program downloaded ${r.parts.wasm}, data ${r.parts.data}, ` +
                `program started ${r.parts.started}, main menu ${r.parts.menu} (load ${os.loadavg()[0].toFixed(1)})`);
  } finally {
    await browser.close();
    site.kill();
  }
  process.exit(0);
}
const hogs = Array.from({ length: busy }, () => spawn(process.execPath, ['-e', 'for(;;){}'], { stdio: 'ignore' }));
const size = download(folder);
console.log(`download: ${(size.packed / 1e6).toFixed(2)} MB gzip-compressed, ${(size.brotli / 1e6).toFixed(2)} MB with brotli ` +
            `(${(size.raw / 1e6).toFixed(2)} MB as built)`);
const site = await serve(folder);
const bareSite = bare ? await serve(buildBare()) : null;
const browser = await launch();
try {
  for (const [name, viewport] of VIEWS) {
    if (!framesOnly) console.log(`${name}: main menu ${await timeToMenu(browser, site.url, viewport)} ms after opening (median of 5)`);
    const r = await level23(browser, site.url, viewport, name);
    console.log(`${name}: level 23 ${r.fps.toFixed(1)} frames/s (browser), ${r.game.toFixed(1)} frames/s (game), ` +
                `95% of frames within ${r.p95.toFixed(1)} ms, slowest ${r.worst.toFixed(1)} ms, ` +
                `Chromium CPU ${(r.cpu * 1000).toFixed(0)} ms a second (load ${os.loadavg()[0].toFixed(1)})`);
    if (bareSite) {
      const b = await barePage(browser, bareSite.url, viewport, r.canvas);
      console.log(`${name}: bare page ${r.canvas[0]}x${r.canvas[1]} ${b.fps.toFixed(1)} frames/s, slowest ${b.worst.toFixed(1)} ms, ` +
                  `Chromium CPU ${(b.cpu * 1000).toFixed(0)} ms a second; the game ${(r.cpu / b.cpu).toFixed(2)}x`);
    }
  }
  const slow = framesOnly ? null : await slowMenu(browser, site.url);
  if (slow) console.log(`slow 4G, 4x slower processor: the page loaded after ${(slow.first / 1000).toFixed(1)} s, ` +
              `the main menu at ${(slow.menu / 1000).toFixed(1)} s`);
} finally {
  await browser.close();
  site.kill();
  if (bareSite) bareSite.kill();
  for (const h of hogs) h.kill();
}
