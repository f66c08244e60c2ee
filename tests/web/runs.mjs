// Fast runs in the browser: ?steps=N plays N frames of one step for each frame drawn, so a
// game the autoplay plays there records the run the desktop's headless game records.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { root, startWatch, waitFor, waitOn } from './game.mjs';

// Given to a page before its program starts (page.evaluateOnNewDocument): ?seed=N of the
// page's address becomes --seed N; `config`, when given, is written into the page's file
// system and named by --config; `fastClock` runs the page's clock four times as fast.
export function pageHook(fastClock, config) {
  if (fastClock) {
    const now = performance.now.bind(performance);
    performance.now = () => now() * 4;
  }
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (m) => {
      module = m;
      if (!m || !Array.isArray(m.arguments) || m.moreWords) return;
      m.moreWords = true;
      const seed = new URLSearchParams(window.location.search).get('seed');
      if (/^[0-9]{1,12}$/.test(seed || '')) m.arguments.push('--seed', seed);
      if (config) {
        m.arguments.push('--config', '/more-config.json');
        m.preRun = [].concat(m.preRun || [], () => m.FS.writeFile('/more-config.json', config));
      }
    },
  });
}

// Level 2 with seed 4242, 16 frames a draw, in a 197x350 frame: the browser's run file is
// the desktop's, byte for byte. A ?steps the game would refuse is not passed on (the page
// would not start).
export async function fastRunIsTheDesktops(browser, url, { check }) {
  const context = await browser.createBrowserContext();
  const save = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-fast-run-'));
  try {
    const page = await context.newPage();
    await page.setViewport({ width: 197, height: 350, deviceScaleFactor: 1 });
    await page.evaluateOnNewDocument(pageHook, false, '');
    await startWatch(page);
    for (const query of ['?steps=99', '?steps=0', '?steps=1x']) {
      await page.goto(url + query, { waitUntil: 'load' });
      const given = await waitFor('the game to start', () => page.evaluate(() => window.Module && window.Module.arguments));
      check(!given.includes('--steps'), `${query} gives the game no --steps (${given.join(' ')})`);
    }
    const started = Date.now();
    await page.goto(url + '?level=2&autoplay&steps=16&seed=4242', { waitUntil: 'load' });
    const run = await waitOn(page, 'the run of level 2', () => page.evaluate(() => {
      try { return new TextDecoder().decode(window.Module.FS.readFile('/save/runs/classic-2-s2.json')); } catch (e) { return null; }
    }), 120000);
    const seconds = (Date.now() - started) / 1000;
    const given = await page.evaluate(() => window.Module.arguments.join(' '));
    check(/--steps 16/.test(given), `?steps=16 gives the game --steps 16 (${given})`);
    const desktop = spawnSync(path.join(root, 'build', 'release', 'tessellon'),
      ['--headless', '--autoplay', '--seed', '4242', '--level', '2', '--frame-size', '197x350', '--save', save,
       '--max-frames', '72000', '--report', path.join(save, 'report.json')],
      { env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' }, encoding: 'utf8', timeout: 120000 });
    let theirs = '';
    try { theirs = fs.readFileSync(path.join(save, 'runs', 'classic-2-s2.json'), 'utf8'); } catch (e) { /* none */ }
    const steps = JSON.parse(run).steps;
    check(desktop.status === 0 && theirs === run,
          `the browser's fast run of level 2 (${steps} steps in ${seconds.toFixed(1)} s) is the desktop's, byte for byte`);
  } finally {
    await context.close();
    fs.rmSync(save, { recursive: true, force: true });
  }
}
