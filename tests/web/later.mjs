// The data that follows the program (later.data): the main menu and its popups come with
// the first download alone; a button that leaves the menu waits, with a sign, until the
// rest is there and then goes by itself; a download that fails is tried again.
import path from 'node:path';
import { node, ready, shoot, sleep, tapNode } from './game.mjs';

const PHONE = {
  viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36',
};
const MISSING = /not found|cannot load|cannot be decoded/;

export async function laterData(browser, url, { check, shots }) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  await page.emulate(PHONE);
  // later.data: the first request fails (a moment offline), the next waits for release().
  let release;
  const held = new Promise((done) => { release = done; });
  let asked = 0;
  await page.setRequestInterception(true);
  page.on('request', async (request) => {
    // (later.data under its content name, later.<hash>.data)
    if (!/\/later\.[0-9a-f]{12}\.data$/.test(new URL(request.url()).pathname)) return request.continue();
    if (++asked === 1) return request.respond({ status: 503, contentType: 'text/plain', body: 'busy' });
    await held;
    return request.continue();
  });
  try {
    await page.goto(url, { waitUntil: 'load' });
    await ready(page, 'btn_classic');
    await tapNode(page, 'btn_help', true);
    await ready(page, 'parent/btn_resume');
    await tapNode(page, 'parent/btn_resume', true);
    await sleep(1000);
    const early = log.filter((l) => MISSING.test(l));
    check(early.length === 0, `the main menu and its help need nothing of later.data (${early.join(' | ') || 'nothing missing'})`);

    await tapNode(page, 'btn_classic', true);
    const sign = await ready(page, 'data_wait');
    check(sign.text === 'Loading…', `a button that leaves the menu says it waits ("${sign.text}")`);
    await sleep(1500);
    await shoot(page, path.join(shots, 'later-waiting.png'));
    check(!!(await node(page, 'btn_classic')) && !(await node(page, 'btn_level_0')),
          'the menu stays while the levels are on their way');
    check(asked >= 2 && log.some((l) => /the rest of the data did not come/.test(l)),
          `a failed download of later.data is tried again (${asked} requests)`);

    release();
    await ready(page, 'btn_level_0');
    check(true, 'once the data is there the map opens by itself');
    check((await node(page, 'data_wait')) === null, 'and the sign is gone');
    await tapNode(page, 'btn_level_0', true);
    await ready(page, 'btn_play');
    const late = log.filter((l) => MISSING.test(l));
    check(late.length === 0, `nothing the game asked for was missing (${late.join(' | ') || 'none'})`);
  } finally {
    release();
    await context.close();
  }
}
