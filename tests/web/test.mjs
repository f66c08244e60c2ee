// The browser build in a real browser: Debian's Chromium, headless, driven through its
// DevTools protocol. Needs build/web (scripts/web) and build/release (the desktop build, for
// the reference pictures). scripts/test-web builds both and runs this.
//
//   node tests/web/test.mjs [--shots DIR] [--site DIR] [--only phone,desktop,unlock,missing,sharp,level,
//                                          notch,probe,reload,quota,copies,server,later,
//                                          proxy,boards,naming,fast]
//
// 1. A phone (390x844 CSS pixels, 3 device pixels each, touch): logo, main menu, classic,
//    map, level 1, item choice (one item bought), play, launch, a brick breaks, pause, main
//    menu; the ball speed raised by one tap; then a reload finds the gold and the setting kept,
//    the page is installable, and with the site gone the service worker's copy starts it.
// 2. The desktop's frame (394x700, one device pixel each): the main menu and level 1 in play,
//    drawn into a 2D canvas and (?webgl) through WebGL, look like the desktop build's
//    pictures of the same frame size; a hidden page and one
//    that loses the focus pause the game.
// 3. Level 1, played by the game itself on a fast clock, unlocks level 2: open after a reload;
//    the run it kept replays on the desktop build with every state check equal.
// 4. Without WebAssembly or WebGL the page says what is missing.
// 5. The phone's pixels (tests/web/phone.mjs): the canvas at ratio 3, the title beside the
//    desktop's, a turn on its side and back, a notch; ?level past the last level; an
//    over-long probe answer.
// 6. What is kept (tests/web/keeping.mjs): a reload at the moment of a commit, a tiny
//    storage quota, two copies of the game on one site.
// 7. The dev server compresses and closes idle connections; with --boards it passes the
//    leaderboard API on to the service (tests/web/boards.mjs, --only proxy); a game given a
//    service wins level 1, opens the leaderboards and is first on its board (--only boards).
// 8. The level editor on the phone, by touch: paint, undo, test play, back, share, the link
//    opened in a new page, its level played.
// 9. The data that follows the program: the menu without it, a button that waits for it.
// 10. A fast run (?steps=16, tests/web/runs.mjs) records the desktop's run of its seed.
// Speed (time to the menu, frame rate) is measured by bench/web.mjs, not here.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  countNodes, differ, frameInfo, gone, launch, node, openGame, ready, root, scene, serve, shoot,
  sleep, sound, soundUntouched, tapNode, toPage, waitFor,
} from './game.mjs';
import { boardsInTheBrowser, proxyPassesTheApi } from './boards.mjs';
import { namingInTheBrowser } from './naming.mjs';
import { reloadWhileSaving, tinyQuota, twoCopies } from './keeping.mjs';
import { laterData } from './later.mjs';
import { fastRunIsTheDesktops } from './runs.mjs';
import { expectState, levelPastTheLast, notchedPhone, probeTooLarge, sharpPhone } from './phone.mjs';

const argv = process.argv.slice(2);
const option = (name) => { const i = argv.indexOf(name); return i >= 0 ? argv[i + 1] : undefined; };
const shots = path.resolve(option('--shots') || path.join(root, 'build', 'web-test'));
fs.mkdirSync(shots, { recursive: true });

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
  return ok;
}

function desktopShots() {
  const script = path.join(shots, 'desktop.txt');
  fs.writeFileSync(script, [
    'wait 160', `shot ${path.join(shots, 'desktop-menu.png')}`,
    'tapnode btn_classic', 'wait 60', 'tapnode btn_level_0', 'wait 60', 'tapnode btn_play', 'wait 90',
    `shot ${path.join(shots, 'desktop-play.png')}`, 'quit', ''].join('\n'));
  const save = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-save-'));
  const run = spawnSync(path.join(root, 'build', 'release', 'tessellon'),
    ['--headless', '--seed', '1', '--frame-size', '394x700', '--save', save, '--script', script],
    { env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' }, encoding: 'utf8' });
  fs.rmSync(save, { recursive: true, force: true });
  if (run.status !== 0) throw new Error(`the desktop build's pictures failed: ${run.stderr}`);
}

// -- the runs ----------------------------------------------------------------------------------

async function phoneWalk(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  await page.emulate({
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36',
  });
  await page.goto(url, { waitUntil: 'load' });
  const first = await soundUntouched(page);
  check(first === 'suspended', `no sound before the first tap (${first})`);
  await ready(page, 'btn_classic');
  const frame = await frameInfo(page);
  check(frame.width === 1170 && frame.height === 2532, `the frame follows the device pixels (${frame.width}x${frame.height})`);
  await sleep(1500);  // the fade from the logo is over
  await shoot(page, path.join(shots, 'phone-menu.png'));
  check(await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const viewport = document.querySelector('meta[name=viewport]').content;
    return /\S/.test(c.getAttribute('aria-label') || '') && !/user-scalable=no|maximum-scale/.test(viewport);
  }), 'the canvas is named for screen readers and the page may be zoomed');
  await expectState(page, 'Main menu', check);

  // Chromium here draws WebGL on the processor: the game draws in software into a 2D canvas.
  check(await page.evaluate(() => !window.Module.ctx && window.Module.tessellonCanvas &&
                            window.Module.tessellonCanvas.ctx instanceof CanvasRenderingContext2D),
        'where WebGL runs on the processor the frame is drawn into a 2D canvas');
  check(await page.evaluate(() => !document.getElementById('fullscreen').hidden),
        'the menu offers full screen');
  // Settings: one tap raises the ball speed by one step (a touch that reached the game twice,
  // as a finger and as SDL's mouse made of it, would raise it by two).
  const SPEED = 'parent/BitmapFontLabel_1_1_0';
  await tapNode(page, 'btn_setting', true);
  await waitFor('the sound to start', async () => (await sound(page)) === 'running', 5000)
    .then(() => check(true, 'the sound starts with the first tap'),
          () => check(false, 'the sound starts with the first tap'));
  const speedBefore = Number((await ready(page, SPEED)).text);
  await tapNode(page, 'parent/btn_level_up', true);
  await sleep(300);
  const speedAfter = Number((await node(page, SPEED)).text);
  check(speedAfter === speedBefore + 1, `one tap is one press (ball speed ${speedBefore} -> ${speedAfter})`);
  await tapNode(page, 'parent/btn_backtomain', true);
  await gone(page, 'parent/btn_backtomain');

  await tapNode(page, 'btn_classic', true);
  await ready(page, 'btn_level_0');
  check((await node(page, 'btn_level_1')).enabled === false, 'level 2 is locked on a fresh save');
  await tapNode(page, 'btn_level_0', true);
  const coinBefore = Number((await ready(page, 'text_coin')).text);
  await tapNode(page, 'btn_item_0', true);
  await sleep(300);
  check((await node(page, 'btn_item_0')).enabled === false, 'a tap on an item buys it');
  const cost = (await node(page, 'text_cost')).text;
  await tapNode(page, 'btn_play', true);
  await ready(page, 'btn_pause');
  await expectState(page, 'Playing', check);
  // (The field takes the pointer once the scene's fade is over: many frames on a busy machine.)
  check(await waitFor('the full-screen button to go', () => page.evaluate(
    () => document.getElementById('fullscreen').hidden), 10000).catch(() => false),
        'the full-screen button is away from the play field');
  await shoot(page, path.join(shots, 'phone-play.png'));
  const bricks = (t) => /^brick_/.test(t.name || '');
  const before = countNodes(await scene(page), bricks);
  await sleep(800);
  const field = await toPage(page, [frame.width / 2, frame.height / 2]);
  await page.touchscreen.tap(field.x, field.y);  // launch
  await waitFor('a brick to break', async () => countNodes(await scene(page), bricks) < before, 20000);
  check(true, 'a brick breaks');
  await shoot(page, path.join(shots, 'phone-brick.png'));
  await tapNode(page, 'btn_pause', true);
  await expectState(page, 'Paused', check);
  await tapNode(page, 'parent/btn_backtomain', true);
  await tapNode(page, 'parent/btn_yes', true);
  await ready(page, 'btn_classic');
  check(true, 'back at the main menu');
  await waitFor('the progress to reach IndexedDB', () => page.evaluate(() => !window.Module.saving));

  await page.reload({ waitUntil: 'load' });
  await ready(page, 'btn_classic');
  await tapNode(page, 'btn_setting', true);
  const speedReloaded = Number((await ready(page, SPEED)).text);
  check(speedReloaded === speedAfter, `the ball speed setting is kept over a reload (${speedReloaded})`);
  await tapNode(page, 'parent/btn_backtomain', true);
  await gone(page, 'parent/btn_backtomain');
  await tapNode(page, 'btn_classic', true);
  await tapNode(page, 'btn_level_0', true);
  const coinAfter = Number((await ready(page, 'text_coin')).text);
  check(coinAfter < coinBefore, `the gold spent is kept over a reload (${coinBefore} -> ${coinAfter}, ${cost})`);
  const errors = log.filter((l) => /abort|exception|RuntimeError/i.test(l));
  check(errors.length === 0, `no program errors in the console${errors.length ? ': ' + errors[0] : ''}`);
  // The pictures (WebP) and the music (Opus) of the browser's data all load.
  const unread = log.filter((l) => /^picture .*cannot be decoded|^audio: cannot load/.test(l));
  check(unread.length === 0, `every picture and sound the walk used loaded${unread.length ? ': ' + unread[0] : ''}`);

  // Offline after the first visit: with the server gone, the service worker's copy starts.
  await installable(page);
  await site.stop();
  await page.reload({ waitUntil: 'load' });
  await ready(page, 'btn_classic');
  check(true, 'the game starts with the site unreachable (the service worker\'s copy)');
  await waitFor('the probe to say offline', async () => log.includes('No internet connection'));
  check(true, 'the connectivity probe says offline');
  await site.start();
  await context.close();
}

// A page hidden (another tab) pauses the game on the field and the sound with it.
async function hiddenPage(page) {
  const setHidden = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await sleep(200);
  check(await sound(page) === 'suspended', 'a hidden page is silent');
  await setHidden(false);
  await waitFor('the sound back', async () => (await sound(page)) === 'running', 5000)
    .then(() => check(true, 'the sound comes back with the page'),
          () => check(false, 'the sound comes back with the page'));
  await ready(page, 'parent/btn_resume');
  check(true, 'a hidden page pauses the game');
  await tapNode(page, 'parent/btn_resume', false);
  await gone(page, 'parent/btn_resume');
  // Another window takes the focus.
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  await ready(page, 'parent/btn_resume');
  check(true, 'a page that loses the focus pauses the game');
  await tapNode(page, 'parent/btn_resume', false);
  await gone(page, 'parent/btn_resume');
}

// Installable: a manifest for a portrait full-screen game whose icons are there, and a
// service worker in charge of the page.
async function installable(page) {
  const found = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const manifest = await (await fetch(link.href)).json();
    const icons = await Promise.all(manifest.icons.map(async (icon) => {
      const r = await fetch(new URL(icon.src, link.href));
      const img = await createImageBitmap(await r.blob());
      return `${img.width}x${img.height}` === icon.sizes;
    }));
    return { manifest, icons, worker: !!(await navigator.serviceWorker.ready).active };
  });
  check(found.manifest.orientation === 'portrait' && found.manifest.display === 'fullscreen' &&
        found.manifest.icons.some((i) => i.sizes === '512x512') && found.icons.every(Boolean) && found.worker,
        'installable: a portrait manifest, icons of the sizes it says, an active service worker');
  check(found.manifest.icons.some((i) => i.purpose === 'maskable'), 'the manifest has a maskable icon');
}

// A level won unlocks the next one, and a reload finds it open. The game plays level 1 by
// itself (?autoplay) on a clock that runs four times as fast (the loop then takes four
// steps a frame); the page that checks has the true clock.
async function unlockKept(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 394, height: 700, deviceScaleFactor: 1 });
  await page.evaluateOnNewDocument(() => {
    const now = performance.now.bind(performance);
    performance.now = () => now() * 4;
  });
  await page.goto(url + '?level=1&autoplay', { waitUntil: 'load' });
  await waitFor('level 1 won', () => node(page, 'parent/btn_nextlevel'), 120000);
  await waitFor('the progress to reach IndexedDB', () => page.evaluate(() => !window.Module.saving));
  // The run of that win, kept by the browser build, plays again on the desktop build bit for
  // bit: its digests of the field every 600 steps all agree (bench/web-runs.mjs does 200).
  const run = await page.evaluate(() => new TextDecoder().decode(window.Module.FS.readFile('/save/runs/classic-1-s2.json')));
  const runFile = path.join(shots, 'browser-run.json');
  fs.writeFileSync(runFile, run);
  const replay = spawnSync(path.join(root, 'build', 'release', 'tessellon'), ['--headless', '--replay', runFile],
    { env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' }, encoding: 'utf8' });
  const checks = (JSON.parse(run).checks || []).length;
  check(replay.status === 0 && checks > 0,
        `the browser's run of level 1 replays alike on the desktop (${checks} state checks): ${replay.stdout.trim()}`);
  await page.close();
  const again = await context.newPage();
  await again.setViewport({ width: 394, height: 700, deviceScaleFactor: 1 });
  await openGame(again, url);
  await tapNode(again, 'btn_classic', false);
  await ready(again, 'btn_level_0');
  check((await node(again, 'btn_level_1')).enabled === true, 'the level a win unlocked is open after a reload');
  await context.close();
}

// Without WebAssembly or WebGL the page says so instead of starting.
async function missingFeatures(browser, url) {
  for (const [what, remove] of [
    ['WebAssembly', () => { delete window.WebAssembly; }],
    ['canvas', () => { HTMLCanvasElement.prototype.getContext = () => null; }]]) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(remove);
    await page.goto(url, { waitUntil: 'load' });
    const text = await page.evaluate(() => {
      const m = document.getElementById('message');
      return m.hidden ? '' : m.textContent;
    });
    check(text.includes(what), `a browser without ${what} gets a clear message ("${text.slice(0, 40)}...")`);
    await context.close();
  }
  // Without WebGL the game plays as it does where WebGL would run on the processor: into a
  // 2D canvas.
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
      return /webgl/.test(type) ? null : get.call(this, type, ...rest);
    };
  });
  await openGame(page, url);
  check(await page.evaluate(() => !window.Module.ctx && document.getElementById('message').hidden),
        'a browser without WebGL gets the menu, drawn into a 2D canvas');
  await context.close();
}

// Both ways of drawing: into a 2D canvas (chosen here, WebGL being on the processor) and,
// forced by ?webgl, through WebGL (a phone's GPU).
async function desktopFrame(browser, url) {
  desktopShots();
  for (const [way, query] of [['2D canvas', ''], ['WebGL', '?webgl']]) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 394, height: 700, deviceScaleFactor: 1 });
    await openGame(page, url + query);
    check(await page.evaluate(() => Boolean(window.Module.ctx)) === (way === 'WebGL'),
          `${query || 'by default'} the frame is drawn ${way === 'WebGL' ? 'through WebGL' : 'into a 2D canvas'}`);
    await sleep(1500);
    await page.addStyleTag({ content: '#fullscreen { display: none !important; }' });
    const web = (name) => path.join(shots, `web${query ? '-webgl' : ''}-${name}.png`);
    await shoot(page, web('menu'));
    await tapNode(page, 'btn_classic', false);
    await tapNode(page, 'btn_level_0', false);
    await tapNode(page, 'btn_play', false);
    await ready(page, 'btn_pause');
    await sleep(1500);
    await shoot(page, web('play'));
    if (!query) {
      // Level 1 in play changes in small parts: only those reach the canvas.
      const copied = await page.evaluate(() => new Promise((done) => {
        const put = window.Module.tessellonCanvas;
        const original = put.ctx.putImageData;
        let pixels = 0, frames = 0;
        put.ctx.putImageData = function (image, x, y, ...dirty) {
          pixels += dirty.length === 4 ? dirty[2] * dirty[3] : image.width * image.height;
          return original.call(this, image, x, y, ...dirty);
        };
        const tick = () => {
          if (++frames < 120) return requestAnimationFrame(tick);
          put.ctx.putImageData = original;
          done(pixels / frames / (put.canvas.width * put.canvas.height));
        };
        requestAnimationFrame(tick);
      }));
      check(copied < 0.2, `in play a frame copies a small part of the canvas (${(copied * 100).toFixed(1)}% on average)`);
      await hiddenPage(page);
    }
    for (const name of ['menu', 'play']) {
      const off = await differ(page, web(name), path.join(shots, `desktop-${name}.png`), 48);
      check(off < 0.03, `the ${name} (${way}) looks like the desktop build's (${(off * 100).toFixed(2)}% of pixels differ)`);
    }
    await context.close();
  }
}

// The dev server: answers compressed for a browser that takes it, and a connection that
// sends nothing closed after its idle time (one second here).
async function devServer(built) {
  const server = await serve(built, { TESSELLON_SERVE_IDLE_SECONDS: '1' });
  try {
    const { port } = new URL(server.url);
    const fetchWith = (file, accept) => new Promise((done, fail) => {
      http.get({ host: '127.0.0.1', port, path: `/${file}`, headers: accept ? { 'Accept-Encoding': accept } : {} }, (res) => {
        const parts = [];
        res.on('data', (d) => parts.push(d));
        res.on('end', () => done({ headers: res.headers, body: Buffer.concat(parts) }));
      }).on('error', fail);
    });
    const unpack = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, plain: (b) => b };
    const wasm = fs.readdirSync(built).find((f) => /^tessellon\.[0-9a-f]{12}\.wasm$/.test(f));
    check(!!wasm && !fs.existsSync(path.join(built, 'tessellon.wasm')), `the program is named after its contents (${wasm})`);
    // The build's brotli copy where the browser takes it, gzip where it takes only that (or
    // refuses brotli), the file as it is for a browser that takes neither; a file without a
    // brotli copy (the small probe) still gzip.
    for (const [file, accept, coding] of [
      [wasm, 'gzip, deflate, br, zstd', 'br'], [wasm, 'gzip', 'gzip'],
      [wasm, 'gzip, br;q=0', 'gzip'], [wasm, '', 'plain'],
      ['probe.txt', 'gzip, br', 'gzip']]) {
      const answer = await fetchWith(file, accept);
      const plain = fs.readFileSync(path.join(built, file));
      const got = answer.headers['content-encoding'] || 'plain';
      check(got === coding && unpack[got](answer.body).equals(plain),
            `the dev server answers ${file} for "${accept}" with ${coding} (${got}: ${answer.body.length} of ${plain.length} bytes)`);
    }
    // What is named after its contents may be kept for good; the rest is asked again.
    for (const [file, kept] of [[wasm, true], ['index.html', false], ['sw.js', false]]) {
      const control = (await fetchWith(file, 'gzip')).headers['cache-control'] || '';
      check(control.includes('immutable') === kept, `${file} is ${kept ? '' : 'not '}kept for good (${control})`);
    }
    const closed = await new Promise((done) => {
      const socket = net.connect(Number(port), '127.0.0.1');
      const bound = setTimeout(() => { socket.destroy(); done(false); }, 10000);
      socket.on('error', () => {});
      socket.on('close', () => { clearTimeout(bound); done(true); });
    });
    check(closed, 'the dev server closes a connection that sends nothing');
  } finally {
    server.kill();
  }
}

// The level editor on a phone, by touch: paint (a tap and a drag), undo, test play and back
// to the same grid, share, then the shared link opened in a new page: the level's item
// choice, and the level played.
const PHONE = {
  viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36',
};

async function editorWalk(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate(PHONE);
  await openGame(page, url);
  await tapNode(page, 'btn_editor', true);
  const gridNode = await ready(page, 'editor_grid');
  check(await page.evaluate(() => document.getElementById('fullscreen').hidden),
        'the full-screen button is away from the editor\'s buttons');
  await sleep(800);
  // A cell's centre on the page: the grid is 16 x 12 cells of 44 design points, drawn at its
  // scale; the frame shows 1024 design points from top to bottom.
  const frame = await frameInfo(page);
  const cellPx = 44 * gridNode.scale[0] * frame.height / 1024;
  const cell = (c, r) => toPage(page, [gridNode.centre[0] + (c - 7.5) * cellPx, gridNode.centre[1] + (r - 5.5) * cellPx]);
  const bricks = (t) => /^brick_/.test(t.name || '');
  const onGrid = async () => countNodes(await scene(page), bricks);
  let at = await cell(3, 10);
  await page.touchscreen.tap(at.x, at.y);
  await sleep(200);
  await page.touchscreen.touchStart((await cell(5, 11)).x, (await cell(5, 11)).y);
  for (let c = 6; c <= 12; c++) { at = await cell(c, 11); await page.touchscreen.touchMove(at.x, at.y); await sleep(30); }
  await page.touchscreen.touchEnd();
  await sleep(300);
  const painted = await onGrid();
  check(painted === 9, `a tap and a drag paint 1 + 8 bricks (${painted})`);
  await shoot(page, path.join(shots, 'phone-editor.png'));
  await tapNode(page, 'btn_ed_undo', true);
  await sleep(300);
  check(await onGrid() === 1, 'undo takes the drag back, as one step');
  await tapNode(page, 'btn_ed_redo', true);
  await sleep(300);
  check(await onGrid() === 9, 'redo puts it there again');

  await tapNode(page, 'btn_ed_test', true);
  await ready(page, 'btn_pause');
  check(countNodes(await scene(page), bricks) === 9, 'the test play has the grid\'s bricks');
  await tapNode(page, 'btn_pause', true);
  await tapNode(page, 'parent/btn_backtomain', true);
  await tapNode(page, 'parent/btn_yes', true);
  await ready(page, 'btn_ed_test');
  await sleep(300);
  check(await onGrid() === 9, 'back in the editor with the same grid');
  await tapNode(page, 'btn_ed_undo', true);
  await sleep(300);
  check(await onGrid() === 1, 'the undo history outlived the test play');
  await tapNode(page, 'btn_ed_redo', true);
  await sleep(300);

  await tapNode(page, 'btn_ed_share', true);
  const shared = await waitFor('the level to be shared', () => page.evaluate(() => window.tessellonSharedLevel || null), 5000);
  check(/^TS1\.[A-Za-z0-9_-]+$/.test(shared.code) && shared.code.length <= 100 && shared.url.includes('?code=' + shared.code),
        `share gives a code and its link (${shared.code})`);

  const other = await context.newPage();
  await other.emulate(PHONE);
  await other.goto(shared.url, { waitUntil: 'load' });
  const title = await ready(other, 'text_level');
  check(title.text === 'Shared level' && !!(await node(other, 'btn_play')), `the link opens the level's item choice ("${title.text}")`);
  await tapNode(other, 'btn_play', true);
  await ready(other, 'btn_pause');
  check(countNodes(await scene(other), bricks) === 9, 'the shared level is played with its bricks');
  await sleep(800);
  const field = await toPage(other, [frame.width / 2, frame.height / 2]);
  await other.touchscreen.tap(field.x, field.y);  // launch
  await waitFor('a brick of the shared level to break', async () => countNodes(await scene(other), bricks) < 9, 30000);
  check(true, 'a brick of the shared level breaks');
  await context.close();
}

const built = path.resolve(option('--site') || path.join(root, 'build', 'web'));
const site = await serve(built);
const url = site.url;
const browser = await launch();
const only = option('--only');
const runs = {
  phone: () => phoneWalk(browser, url),
  editor: () => editorWalk(browser, url),
  desktop: () => desktopFrame(browser, url),
  unlock: () => unlockKept(browser, url),
  missing: () => missingFeatures(browser, url),
  sharp: () => sharpPhone(browser, url, { check, shots }),
  notch: () => notchedPhone(browser, url, { check, shots }),
  level: () => levelPastTheLast(browser, url, { check }),
  probe: () => probeTooLarge(browser, url, { check }),
  reload: () => reloadWhileSaving(browser, url, { check }),
  quota: () => tinyQuota(browser, url, { check }),
  copies: () => twoCopies(browser, built, { check }),
  proxy: () => proxyPassesTheApi(check),
  boards: () => boardsInTheBrowser(browser, built, { check, shots }),
  naming: () => namingInTheBrowser(browser, built, { check, shots }),
  server: () => devServer(built),
  later: () => laterData(browser, url, { check, shots }),
  fast: () => fastRunIsTheDesktops(browser, url, { check }),
};
try {
  for (const [name, run] of Object.entries(runs)) {
    if (only && !only.split(',').includes(name)) continue;
    try {
      await run();
    } catch (err) {
      check(false, `${name}: ${String(err && err.stack || err)}`);
      for (const [i, p] of (await browser.pages()).entries()) {
        await p.screenshot({ path: path.join(shots, `failed-${name}-${i}.png`) }).catch(() => {});
      }
    }
  }
} finally {
  await browser.close();
  site.kill();
}
console.log(failures.length ? `web: ${failures.length} failed` : 'web: all passed');
process.exit(failures.length ? 1 : 0);
