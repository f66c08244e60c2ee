// The page on a phone: the canvas has the device's pixels (also after turning the phone
// and back), so the title is as sharp as the desktop build's picture of the same size; a
// phone on its side is asked to stand upright; a notch is kept clear of; the game's state reaches screen readers; a
// level number past the last one shows the map; the connectivity probe refuses an answer
// longer than the desktop's bound. Used by tests/web/test.mjs.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { differ, node, openGame, ready, root, sleep, waitFor } from './game.mjs';

export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const SIDEWAYS = { ...PHONE, width: 844, height: 390 };
const PHONE_AGENT = 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36';
// The title on the main menu, as fractions of the frame.
const TITLE = { x: 0.12, y: 0.12, width: 0.76, height: 0.16 };

// The desktop build's main menu at a frame size, as a PNG file.
function desktopMenu(file, size) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-desk-'));
  const script = path.join(dir, 'menu.txt');
  fs.writeFileSync(script, `wait 160\nshot ${file}\nquit\n`);
  const run = spawnSync(path.join(root, 'build', 'release', 'tessellon'),
    ['--headless', '--seed', '1', '--frame-size', size, '--save', dir, '--script', script],
    { env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' }, encoding: 'utf8' });
  fs.rmSync(dir, { recursive: true, force: true });
  if (run.status !== 0) throw new Error(`the desktop build's picture failed: ${run.stderr}`);
}

// The part of a PNG file (fractions of its size) written to another, through the page.
async function cropTo(page, from, to, crop) {
  const data = 'data:image/png;base64,' + fs.readFileSync(from).toString('base64');
  const png = await page.evaluate(async (src, c) => {
    const img = await new Promise((ok, bad) => { const i = new Image(); i.onload = () => ok(i); i.onerror = bad; i.src = src; });
    const x = Math.round(c.x * img.width), y = Math.round(c.y * img.height);
    const w = Math.round(c.width * img.width), h = Math.round(c.height * img.height);
    const canvas = document.createElement('canvas');
    canvas.width = w; canvas.height = h;
    canvas.getContext('2d').drawImage(img, x, y, w, h, 0, 0, w, h);
    return canvas.toDataURL('image/png').split(',')[1];
  }, data, crop);
  fs.writeFileSync(to, Buffer.from(png, 'base64'));
}

const canvasBox = (page) => page.evaluate(() => {
  const c = document.getElementById('canvas');
  const r = c.getBoundingClientRect();
  return { width: c.width, height: c.height, shown: [r.left, r.top, r.width, r.height].map(Math.round),
           rotate: !!document.getElementById('rotate') && !document.getElementById('rotate').hidden };
});

// The phone's pixels: the canvas size, the title beside the desktop's at that size, and the
// same pixels after the phone has been on its side.
export async function sharpPhone(browser, url, { check, shots }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({ viewport: PHONE, userAgent: PHONE_AGENT });
  await openGame(page, url);
  await sleep(1500);  // the fade from the logo is over
  let box = await canvasBox(page);
  check(box.width === 1170 && box.height === 2532,
        `the canvas has the phone's pixels at ratio 3 (${box.width}x${box.height}, shown ${box.shown.join(',')})`);
  const web = path.join(shots, 'phone-title-full.png');
  await page.screenshot({ path: web, clip: { x: 0, y: 0, width: 390, height: 844 } });
  const desktop = path.join(shots, 'desktop-title-full.png');
  desktopMenu(desktop, '1170x2532');
  // (A canvas of a third of the pixels, scaled up, differs in about 7% of the title; the
  // browser's WebGL and the desktop's software renderer differ in up to 2.5% at its edges.)
  const off = await differ(page, web, desktop, 24, TITLE);
  check(off < 0.04, `the title is as sharp as the desktop's at 1170x2532 (${(off * 100).toFixed(2)}% of its pixels differ)`);
  await cropTo(page, web, path.join(shots, 'phone-title.png'), TITLE);
  await cropTo(page, desktop, path.join(shots, 'desktop-title.png'), TITLE);

  await page.setViewport(SIDEWAYS);
  box = await waitFor('the page to follow the turn', async () => {
    const b = await canvasBox(page);
    return b.shown[3] === 390 ? b : null;
  });
  check(box.width === 1170 && box.height === 2532 && box.rotate && box.shown[2] <= 844,
        `on its side the frame keeps its pixels, fits the screen and a hint asks to turn the phone (${box.width}x${box.height}, shown ${box.shown.join(',')})`);
  await page.setViewport(PHONE);
  box = await waitFor('the page to turn back', async () => {
    const b = await canvasBox(page);
    return b.shown[3] === 844 ? b : null;
  });
  check(box.width === 1170 && box.height === 2532 && !box.rotate && box.shown[2] === 390,
        `upright again: the phone's pixels, the whole screen, no hint (${box.width}x${box.height}, shown ${box.shown.join(',')})`);
  await context.close();
}

// The live region says where the player is, and the canvas has a name.
export const stateSaid = (page) => page.evaluate(() => document.getElementById('state').textContent);
export async function expectState(page, text, check) {
  const said = await waitFor(`"${text}" said`, async () => {
    const s = await stateSaid(page);
    return s === text ? s : null;
  }, 5000).catch(() => null);
  check(said === text, `screen readers hear "${text}" (${said === text ? said : await stateSaid(page)})`);
}

// ?level past the last level: the map, not a level and not a stopped program.
export async function levelPastTheLast(browser, url, { check }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 394, height: 700, deviceScaleFactor: 1 });
  for (const level of ['40', '99999']) {
    await page.goto(`${url}?level=${level}`, { waitUntil: 'load' });
    await ready(page, 'btn_level_0');
    check((await node(page, 'btn_pause')) === null && (await node(page, 'btn_level_0')) !== null,
          `?level=${level} (past the last level) shows the map`);
  }
  await context.close();
}

// An answer longer than the desktop's bound (4096 bytes) is refused as there.
export async function probeTooLarge(browser, url, { check }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    if (r.url().endsWith('/probe.txt')) r.respond({ status: 200, contentType: 'text/plain', body: 'x'.repeat(256 * 1024) });
    else r.continue();
  });
  await page.setViewport({ width: 394, height: 700, deviceScaleFactor: 1 });
  await openGame(page, url + '?verbose');  // the probe's reason is a detail line
  const line = await waitFor('the probe', async () => log.find((l) => /probe: .* failed|Internet connection available/.test(l)), 10000)
    .catch(() => '');
  check(/answer too large/.test(line), `an over-long probe answer is refused ("${line}")`);
  await context.close();
}

// A notched phone (safe-area insets 47 at the top, 34 at the bottom): the frame is the
// screen less those, in device pixels, and the canvas stays clear of them.
export async function notchedPhone(browser, url, { check, shots }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({ viewport: PHONE, userAgent: PHONE_AGENT });
  const session = await page.createCDPSession();
  await session.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 47, bottom: 34, left: 0, right: 0 } });
  await openGame(page, url);
  await sleep(1500);
  const box = await canvasBox(page);
  await page.screenshot({ path: path.join(shots, 'phone-notch.png') });
  check(box.width === 1170 && box.height === 2289 && box.shown[1] === 47 && box.shown[3] === 763,
        `a notched phone's frame keeps clear of the notch and the bottom bar (${box.width}x${box.height}, shown ${box.shown.join(',')})`);
  await context.close();
}
