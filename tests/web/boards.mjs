// The leaderboards in the browser build: the page's own site answers their API.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { serve } from './game.mjs';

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
