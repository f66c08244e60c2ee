// The leaderboards in the browser build: the page's own site answers their API.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { node, ready, root, serve, shoot, sleep, startWatch, tapNode, waitFor, waitOn } from './game.mjs';
import { pageHook } from './runs.mjs';

// One request to the site: { status, type, body }.
function ask(port, method, where, body, headers = {}) {
  return new Promise((done, fail) => {
    const req = http.request({ host: '127.0.0.1', port, path: where, method, headers }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => done({ status: res.statusCode, type: res.headers['content-type'], body: Buffer.concat(parts).toString() }));
    });
    req.on('error', fail);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

// serve.py --boards URL passes /v1/ (next to the page, also in a copy's folder) on to the
// service, GET and POST, with the body, its type and the service's status; the site's own
// files stay its own; a body past its cap and a service that is away get their answers.
export async function proxyPassesTheApi(check) {
  const seen = [];
  const service = http.createServer((req, res) => {
    const parts = [];
    req.on('data', (d) => parts.push(d));
    req.on('end', () => {
      seen.push({ method: req.method, url: req.url, type: req.headers['content-type'], body: Buffer.concat(parts).toString() });
      res.writeHead(req.method === 'POST' ? 202 : 404, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ echo: req.url }));
    });
  });
  await new Promise((r) => service.listen(0, '127.0.0.1', r));
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tessellon-site-'));
  fs.writeFileSync(path.join(folder, 'index.html'), 'page');
  const site = await serve(folder, {}, ['--boards', `http://127.0.0.1:${service.address().port}`]);
  try {
    const port = new URL(site.url).port;
    const get = await ask(port, 'GET', '/v1/boards/classic-2/top?n=5');
    const post = await ask(port, 'POST', '/copy/v1/runs?wait=1', '{"run":1}', { 'Content-Type': 'application/json', 'Content-Length': '9' });
    const page = await ask(port, 'GET', '/index.html');
    check(get.status === 404 && JSON.parse(get.body).echo === '/v1/boards/classic-2/top?n=5' &&
          post.status === 202 && seen[1] && seen[1].url === '/v1/runs?wait=1' && seen[1].body === '{"run":1}' &&
          seen[1].type === 'application/json' && page.body === 'page' && seen.length === 2,
          `the site passes /v1/ on to the service (${get.status} ${post.status} ${JSON.stringify(seen)})`);
    const huge = await ask(port, 'POST', '/v1/runs', '', { 'Content-Length': String(100 << 20) });
    const traversal = await ask(port, 'GET', '/v1/../index.html');
    check(huge.status === 413 && seen.length === 2 && traversal.status === 200 && traversal.body === 'page',
          `a body past the cap and a path that climbs are not passed on (${huge.status}, ${traversal.status})`);
    await new Promise((r) => service.close(r));
    const away = await ask(port, 'GET', '/v1/health');
    check(away.status === 502 && /does not answer/.test(away.body), `a service that is away: ${away.status} ${away.body}`);
  } finally {
    site.kill();
    service.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The game's configuration with a service: the site's own data tree, asking the page's site
// for the boards. Given to one page only (the build itself has no boardsUrl, so the other
// walks keep their menu): written into the page's file system before the game starts and
// named by --config.
export function withBoards() {
  const config = JSON.parse(fs.readFileSync(path.join(root, 'build', 'release', 'data', 'config.json'), 'utf8'));
  config.probeUrl = 'probe.txt';
  config.boardsUrl = '.';
  return JSON.stringify(config);
}

export async function boardsPage(context, config, url) {
  const page = await context.newPage();
  await page.setViewport({ width: 394, height: 700, deviceScaleFactor: 1 });
  // The configuration given to the game, on a clock four times as fast.
  await page.evaluateOnNewDocument(pageHook, true, config);
  await startWatch(page);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

// The texts of the boards' rows, in order (rank, name, total for each).
const rowTexts = (page) => page.evaluate(() => {
  const tree = JSON.parse(window.Module.ccall('tessellon_scene', 'string', [], []));
  const find = (n) => (n.name === 'boards_rows' ? n : (n.children || []).map(find).find(Boolean));
  const rows = find(tree);
  return rows ? (rows.children || []).map((c) => c.text) : null;
});

// A browser game with a service (scripts/boards, its own folder) wins level 1 by itself and
// opens the leaderboards: its run goes through the site to the service, is verified, and the
// player stands first on the classic board of its speed with that run's score, on the service
// and on the screen.
export async function boardsInTheBrowser(browser, built, { check, shots }) {
  const dir = path.join(root, 'build', 'web-test-boards');
  fs.rmSync(dir, { recursive: true, force: true });
  const up = spawnSync(path.join(root, 'scripts', 'boards'), ['up', '--dir', dir, '--fast'], { encoding: 'utf8' });
  if (up.status !== 0) throw new Error(`scripts/boards up failed: ${up.stderr}`);
  const service = up.stdout.trim().split('\n').pop();
  const site = await serve(built, {}, ['--boards', service]);
  const context = await browser.createBrowserContext();
  try {
    const config = withBoards();
    const play = await boardsPage(context, config, site.url + '?level=1&autoplay');
    await waitOn(play, 'level 1 won', () => node(play, 'parent/btn_nextlevel'), 180000);
    await waitFor('the progress to reach IndexedDB', () => play.evaluate(() => !window.Module.saving));
    const run = JSON.parse(await play.evaluate(() => new TextDecoder().decode(window.Module.FS.readFile('/save/runs/classic-1-s2.json'))));
    check(/^[0-9a-f]{16}$/.test(run.nonce || ''), 'the browser\'s run is bound to its player key');
    await play.close();

    const menu = await boardsPage(context, config, site.url);
    await tapNode(menu, 'btn_leaderboard', false);
    const state = await waitFor('the boards screen', async () => {
      const n = await node(menu, 'boards_state');  // a label for scripts, never drawn
      return n && n.text && n.text !== 'sending' && n.text !== 'loading' ? n.text : null;
    }, 60000);
    check(state === 'shown', `the boards screen shows a board (${state})`);
    const key = JSON.parse(await menu.evaluate(() => new TextDecoder().decode(window.Module.FS.readFile('/save/player.json')))).key;
    let me = null;
    await waitFor('the run to be verified', async () => {
      const r = await fetch(`${service}/v1/players/${key}`);
      me = r.ok ? await r.json() : null;
      return me && me.waiting === 0 && me.boards && me.boards['classic-2'];
    }, 120000);
    const mine = me.boards['classic-2'];
    check(mine.rank === 1 && mine.value === run.score,
          `the service has the player first on classic speed 2 with the run's ${run.score} (${JSON.stringify(mine)})`);
    check(/^Player [0-9A-F]{4}$/.test(me.name), `the player's name is the game's default (${me.name})`);
    await menu.close();

    // Opened again, the screen shows the verified place.
    const again = await boardsPage(context, config, site.url);
    await tapNode(again, 'btn_leaderboard', false);
    await ready(again, 'my_rank');
    const rows = await rowTexts(again);
    check(JSON.stringify(rows) === JSON.stringify(['1.', me.name, String(run.score)]),
          `the screen's board lists the player first with the run's total (${JSON.stringify(rows)})`);
    await sleep(800);
    await shoot(again, path.join(shots, 'boards-web.png'));
  } finally {
    await context.close();
    site.kill();
    spawnSync(path.join(root, 'scripts', 'boards'), ['down', '--dir', dir], { encoding: 'utf8' });
  }
}
