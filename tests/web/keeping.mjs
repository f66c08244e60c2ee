// What the browser keeps: gold paid at Play survives a reload that comes at the moment of
// the commit; a browser that refuses storage (a tiny quota) gets one notice and a game that
// still runs; two copies of the game on one site keep their own offline stores and their
// own saves. Used by tests/web/test.mjs.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openGame, ready, serve, sleep, tapNode, waitFor } from './game.mjs';

const DESKTOP = { width: 394, height: 700, deviceScaleFactor: 1 };

// Each commit the game makes is followed, there and then, by a reload once the page asks
// for it (window.reloadAtCommit).
function reloadAtCommit() {
  window.reloadAtCommit = false;
  const wrap = setInterval(() => {
    const m = window.Module;
    if (!m || !m.saveProgress || m.saveProgress.wrapped) return;
    const save = m.saveProgress;
    m.saveProgress = function () {
      save.apply(this, arguments);
      if (window.reloadAtCommit) {
        window.reloadAtCommit = false;
        window.location.reload();
      }
    };
    m.saveProgress.wrapped = true;
    clearInterval(wrap);
  }, 1);
}

async function itemsOfLevelOne(page) {
  await tapNode(page, 'btn_classic', false);
  await tapNode(page, 'btn_level_0', false);
  return Number((await ready(page, 'text_coin')).text);
}

export async function reloadWhileSaving(browser, url, { check }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(DESKTOP);
  await page.evaluateOnNewDocument(reloadAtCommit);
  await openGame(page, url);
  const before = await itemsOfLevelOne(page);
  await tapNode(page, 'btn_item_0', false);
  await sleep(300);
  await page.evaluate(() => { window.reloadAtCommit = true; });
  const reloaded = page.waitForNavigation({ waitUntil: 'load' });
  await tapNode(page, 'btn_play', false);
  await reloaded;
  await ready(page, 'btn_classic');
  const after = await itemsOfLevelOne(page);
  check(after < before, `gold paid at Play is kept by a reload at the moment of its commit (${before} -> ${after})`);
  await context.close();
}

// Storage refused: the quota of the site is a few bytes.
export async function tinyQuota(browser, url, { check }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(DESKTOP);
  const session = await page.createCDPSession();
  await session.send('Storage.overrideQuotaForOrigin', { origin: new URL(url).origin, quotaSize: 16 });
  await page.evaluateOnNewDocument(() => {
    window.noticesShown = 0;
    document.addEventListener('DOMContentLoaded', () => {
      const notice = document.getElementById('notice');
      if (!notice) return;
      new MutationObserver(() => { if (!notice.hidden) window.noticesShown++; })
        .observe(notice, { attributes: true, attributeFilter: ['hidden'] });
    });
  });
  await openGame(page, url);
  await itemsOfLevelOne(page);
  await tapNode(page, 'btn_item_0', false);
  await tapNode(page, 'btn_play', false);
  await ready(page, 'btn_pause');
  const seen = await page.evaluate(() => ({
    shown: window.noticesShown,
    text: (document.getElementById('notice') || {}).textContent || '',
  }));
  check(seen.shown === 1 && /progress/.test(seen.text),
        `a browser that refuses storage: the player is told once (${seen.shown} times: "${seen.text.slice(0, 50)}...")`);
  await context.close();
}

// Two copies on one site, each in its own folder and of its own version.
export async function twoCopies(browser, built, { check }) {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-site-'));
  fs.symlinkSync(built, path.join(site, 'a'));
  fs.mkdirSync(path.join(site, 'b'));
  for (const f of fs.readdirSync(built)) {
    if (f !== 'sw.js') fs.symlinkSync(path.join(built, f), path.join(site, 'b', f));
  }
  const worker = fs.readFileSync(path.join(built, 'sw.js'), 'utf8');
  fs.writeFileSync(path.join(site, 'b', 'sw.js'), worker.replace(/[0-9a-f]{16}/, 'b0b0b0b0b0b0b0b0'));
  const server = await serve(site);
  const context = await browser.createBrowserContext();
  try {
    // The offline stores once this page's worker has finished activating (and removing
    // what it removes).
    const stores = async (page) => page.evaluate(async () => {
      const worker = (await navigator.serviceWorker.ready).active;
      if (worker.state !== 'activated') {
        await new Promise((done) => worker.addEventListener('statechange', () => {
          if (worker.state === 'activated') done();
        }));
      }
      return (await caches.keys()).sort();
    });
    const a = await context.newPage();
    await a.setViewport(DESKTOP);
    await openGame(a, server.url + 'a/');
    await waitFor('the first copy kept', async () => (await stores(a)).length === 1);
    const b = await context.newPage();
    await b.setViewport(DESKTOP);
    await openGame(b, server.url + 'b/');
    const keys = await stores(b);
    check(keys.length === 2, `two copies on one site keep one offline store each (${keys.join(' | ')})`);
    // (The fetch machinery keeps a database of its own.)
    const saves = await b.evaluate(async () => (await indexedDB.databases()).map((d) => d.name)
      .filter((n) => n !== 'emscripten_filesystem').sort());
    check(saves.length === 2, `two copies on one site keep their own saves (${saves.join(', ')})`);
  } finally {
    await context.close();
    server.kill();
    fs.rmSync(site, { recursive: true, force: true });
  }
}
