// The browser build's figures, in Debian's Chromium (headless, WebGL on the CPU):
//   the download: every file of build/web compressed as a web server would (gzip -9);
//   the time from opening the page to the main menu, fresh (nothing cached), median of 5;
//   the frame rate in level 23 while the game plays it by itself, from
//   requestAnimationFrame's timestamps (the browser's own frame timing), with the game's
//   frames over the same time.
// For the desktop's frame (394x700) and a phone (390x844, 3 device pixels each, touch).
// Then the time to the main menu on Lighthouse's mobile: its phone (412x823, 1.75 device
// pixels each), its slow 4G (150 ms round trips, 1.6 Mbit/s down, 750 kbit/s up) and a
// processor 4 times slower, applied by Chromium itself; the page served compressed, as
// scripts/web --serve does. --only-slow measures that alone.
// Run after scripts/web:   node bench/web.mjs [--shots DIR]   (scripts/test-web installs
// puppeteer-core); --shots keeps a picture of level 23 in play at each size.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { frameInfo, launch, openGame, ready, root, serve, shoot, sleep } from '../tests/web/game.mjs';

const shotsAt = process.argv.indexOf('--shots');
const shots = shotsAt > 0 ? path.resolve(process.argv[shotsAt + 1]) : null;

const VIEWS = [
  ['394x700', { width: 394, height: 700, deviceScaleFactor: 1 }],
  ['390x844@3 touch', { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
];

function download(folder) {
  let raw = 0, packed = 0;
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) { walk(p); continue; }
      const data = fs.readFileSync(p);
      raw += data.length;
      packed += zlib.gzipSync(data, { level: 9 }).length;
    }
  };
  walk(folder);
  return { raw, packed };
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
  await p.goto(url + '?level=23&autoplay', { waitUntil: 'load' });
  await ready(p, 'btn_pause');
  await sleep(2000);
  const f0 = (await frameInfo(p)).frames;
  const times = await p.evaluate(() => new Promise((done) => {
    const t = [];
    const tick = (ts) => { t.push(ts); if (t.length < 601) requestAnimationFrame(tick); else done(t); };
    requestAnimationFrame(tick);
  }));
  const f1 = (await frameInfo(p)).frames;
  if (shots) {
    fs.mkdirSync(shots, { recursive: true });
    await shoot(p, path.join(shots, `level23-${name.split(' ')[0].replace('@', 'at')}.png`));
  }
  await context.close();
  const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
  const seconds = (times[times.length - 1] - times[0]) / 1000;
  return {
    fps: gaps.length / seconds, game: (f1 - f0) / seconds,
    p95: gaps[Math.floor(gaps.length * 0.95)], worst: gaps[gaps.length - 1],
  };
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
  await p.waitForFunction(() => performance.getEntriesByName('tessellon-main-menu').length > 0,
                          { timeout: 300000, polling: 250 });
  const menu = await p.evaluate(() => performance.getEntriesByName('tessellon-main-menu')[0].startTime);
  await context.close();
  return { first, menu };
}

const folder = path.join(root, 'build', 'web');
if (process.argv.includes('--only-slow')) {
  const site = await serve(folder);
  const browser = await launch();
  try {
    const r = await slowMenu(browser, site.url);
    console.log(`slow 4G, 4x slower processor: the page loaded after ${(r.first / 1000).toFixed(1)} s, the main menu at ${(r.menu / 1000).toFixed(1)} s`);
  } finally {
    await browser.close();
    site.kill();
  }
  process.exit(0);
}
const size = download(folder);
console.log(`download: ${(size.packed / 1e6).toFixed(2)} MB gzip-compressed (${(size.raw / 1e6).toFixed(2)} MB as built)`);
const site = await serve(folder);
const browser = await launch();
try {
  for (const [name, viewport] of VIEWS) {
    console.log(`${name}: main menu ${await timeToMenu(browser, site.url, viewport)} ms after opening (median of 5)`);
    const r = await level23(browser, site.url, viewport, name);
    console.log(`${name}: level 23 ${r.fps.toFixed(1)} frames/s (browser), ${r.game.toFixed(1)} frames/s (game), ` +
                `95% of frames within ${r.p95.toFixed(1)} ms, slowest ${r.worst.toFixed(1)} ms`);
  }
  const slow = await slowMenu(browser, site.url);
  console.log(`slow 4G, 4x slower processor: the page loaded after ${(slow.first / 1000).toFixed(1)} s, ` +
              `the main menu at ${(slow.menu / 1000).toFixed(1)} s`);
} finally {
  await browser.close();
  site.kill();
}
