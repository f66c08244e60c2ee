// Driving the browser build in Debian's Chromium (puppeteer-core): the site served on
// 127.0.0.1, the browser launched headless, and the game read and tapped through the
// functions the program gives the page (tessellon_node, tessellon_scene, tessellon_frame).
// Used by tests/web/test.mjs and bench/web.mjs.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');

// The browser: $TESSELLON_CHROMIUM, else chromium on PATH.
export function findChromium() {
  if (process.env.TESSELLON_CHROMIUM) return process.env.TESSELLON_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on PATH (set TESSELLON_CHROMIUM)');
}

// The site: build/web served on 127.0.0.1; stop() and start() take it away and back on the
// same address.
// `args` go to serve.py after the folder and port (--boards URL).
export async function serve(folder, env = {}, args = []) {
  let server = null;
  const run = (port) => new Promise((resolve, reject) => {
    server = spawn('python3', [path.join(here, 'serve.py'), folder, String(port), ...args],
                   { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, ...env } });
    server.stdout.once('data', (d) => resolve(d.toString().trim()));
    server.once('exit', (code) => reject(new Error(`the server stopped (${code})`)));
  });
  const url = await run(0);
  const port = new URL(url).port;
  return {
    url,
    stop: () => new Promise((done) => { server.once('close', done); server.kill(); }),
    start: () => run(port),
    kill: () => server && server.kill(),
  };
}

// -- pictures compared ------------------------------------------------------------------------

// Compares two PNG files in the browser's own 2D canvas, at the second one's size: the share
// of pixels whose channels differ by more than `near` (0..255). `crop` ({x, y, width,
// height}, fractions of that size) compares that part only.
export async function differ(page, a, b, near, crop) {
  const data = (f) => 'data:image/png;base64,' + fs.readFileSync(f).toString('base64');
  return page.evaluate(async (a, b, near, crop) => {
    const load = (src) => new Promise((ok, bad) => { const i = new Image(); i.onload = () => ok(i); i.onerror = bad; i.src = src; });
    const [ia, ib] = await Promise.all([load(a), load(b)]);
    const w = ib.width, h = ib.height;
    const pixels = (img) => {
      const c = document.createElement('canvas');
      c.width = w; c.height = h;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0, w, h);
      return g.getImageData(0, 0, w, h).data;
    };
    const pa = pixels(ia), pb = pixels(ib);
    const c = crop || { x: 0, y: 0, width: 1, height: 1 };
    const x0 = Math.round(c.x * w), y0 = Math.round(c.y * h);
    const x1 = Math.round((c.x + c.width) * w), y1 = Math.round((c.y + c.height) * h);
    let off = 0;
    for (let y = y0; y < y1; y++) {
      for (let x = x0; x < x1; x++) {
        const i = (y * w + x) * 4;
        if (Math.abs(pa[i] - pb[i]) > near || Math.abs(pa[i + 1] - pb[i + 1]) > near ||
            Math.abs(pa[i + 2] - pb[i + 2]) > near) off++;
      }
    }
    return off / ((x1 - x0) * (y1 - y0));
  }, data(a), data(b), near, crop || null);
}

// -- the game, as the page shows it -----------------------------------------------------------

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(what, fn, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// What a page that has not started is waiting for, for a test's failure message: given to
// the page before its scripts run (startWatch), read when a wait times out (startState).
function watchStart() {
  const open = {};
  window.__tessellonOpen = open;
  let n = 0;
  const fetched = window.fetch.bind(window);
  window.fetch = (what, ...rest) => {
    const id = `fetch ${String(what && what.url || what).replace(/^.*\//, '')} #${++n}`;
    open[id] = performance.now();
    return fetched(what, ...rest).then((r) => { delete open[id]; return r; },
      (e) => { open[id + ' failed'] = String(e); delete open[id]; throw e; });
  };
  const opened = indexedDB.open.bind(indexedDB);
  indexedDB.open = (name, ...rest) => {
    const id = `indexedDB ${name} #${++n}`;
    open[id] = performance.now();
    const request = opened(name, ...rest);
    request.addEventListener('success', () => delete open[id]);
    request.addEventListener('error', () => { open[id + ' error'] = 1; delete open[id]; });
    request.addEventListener('blocked', () => { open[id + ' blocked'] = 1; });
    return request;
  };
}
export const startWatch = (page) => page.evaluateOnNewDocument(watchStart);
export const startState = (page) => page.evaluate(() => JSON.stringify({
  visibility: document.visibilityState, focus: document.hasFocus(),
  calledRun: !!(window.Module && window.Module.calledRun), dependencies: window.runDependencies,
  dataLater: window.Module && window.Module.dataLater, open: window.__tessellonOpen,
  loading: !document.getElementById('loading').hidden, now: performance.now(),
})).catch((e) => `(no state: ${e})`);

// A wait that, when it times out, says what the page was still waiting for.
export async function waitOn(page, what, fn, timeoutMs) {
  try {
    return await waitFor(what, fn, timeoutMs);
  } catch (err) {
    throw new Error(`${err.message}; the page: ${await startState(page)}`);
  }
}

export const node = (page, p) => page.evaluate((p) => {
  const m = window.Module;
  if (!m || !m.ccall || !m.calledRun) return null;
  return JSON.parse(m.ccall('tessellon_node', 'string', ['string'], [p]));
}, p);

export const scene = (page) => page.evaluate(() => JSON.parse(window.Module.ccall('tessellon_scene', 'string', [], [])));
export const frameInfo = (page) => page.evaluate(() => JSON.parse(window.Module.ccall('tessellon_frame', 'string', [], [])));

export function countNodes(tree, test) {
  let n = test(tree) ? 1 : 0;
  for (const c of tree.children || []) n += countNodes(c, test);
  return n;
}

// Frame pixels (origin top left) to the page's CSS pixels.
export async function toPage(page, framePoint) {
  const { width } = await frameInfo(page);
  const rect = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width };
  });
  const s = rect.width / width;
  return { x: rect.left + framePoint[0] * s, y: rect.top + framePoint[1] * s };
}

// A visible, enabled node (after any fade) is there.
export const ready = (page, p) => waitFor(p, async () => {
  const n = await node(page, p);
  return n && n.visible !== false && n.enabled !== false ? n : null;
});

// The node at PATH is gone (a popup closed).
export const gone = (page, p) => waitFor(`${p} to go`, async () => (await node(page, p)) === null);

export async function tapNode(page, p, touch) {
  const n = await ready(page, p);
  await sleep(800);  // the scene's fade in is over
  const again = (await node(page, p)) || n;
  const { x, y } = await toPage(page, again.centre);
  if (touch) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

export async function openGame(page, url) {
  const started = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  await ready(page, 'btn_classic');
  return Date.now() - started;
}

// The canvas as it is shown, as a PNG file.
export async function shoot(page, file) {
  const rect = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  await page.screenshot({ path: file, clip: rect });
}

// The state of the game's sound ("suspended", "running"), null before it has any.
export const sound = (page) => page.evaluate(() => {
  const m = window.Module;
  return (m && m.SDL2 && m.SDL2.audioContext && m.SDL2.audioContext.state) || null;
});

// The same, asked without counting as the player's gesture (puppeteer's own evaluations
// count as one, which lets sound start): waits until the sound exists, then answers.
export async function soundUntouched(page) {
  const session = await page.createCDPSession();
  try {
    return await waitFor('the sound', async () => {
      const { result } = await session.send('Runtime.evaluate', {
        expression: 'window.Module && Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state',
        returnByValue: true, userGesture: false,
      });
      return result.value || null;
    });
  } finally {
    await session.detach();
  }
}

// Chromium, headless, drawing WebGL on the CPU, with the browser's usual rule that sound
// waits for the player's first touch or key; a fresh profile that goes with close().
// `extra` adds Chromium switches.
export async function launch(extra = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-chromium-'));
  const args = ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', ...extra];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, userDataDir: profile });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); fs.rmSync(profile, { recursive: true, force: true }); };
  return browser;
}
