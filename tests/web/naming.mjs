// The player's name typed in the browser build: tapped with a finger, the boards screen's
// name field hands the keyboard to the page's hidden input (a phone's on-screen keyboard
// comes up for it); what is typed reaches the game once, the limit counts characters,
// Enter keeps the name in player.json and Escape gives the typing up without leaving.
import path from 'node:path';
import { boardsPage, withBoards } from './boards.mjs';
import { node, ready, serve, shoot, sleep, tapNode, waitFor } from './game.mjs';

const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

const inputFocused = (page) => page.evaluate(() => !!document.activeElement && document.activeElement.id === 'text-input');
const inputValue = (page) => page.evaluate(() => document.getElementById('text-input').value);
const keptName = (page) => page.evaluate(() => {
  try {
    return JSON.parse(new TextDecoder().decode(window.Module.FS.readFile('/save/player.json'))).name;
  } catch (e) {
    return null;
  }
});
const fieldText = async (page) => {
  const n = await node(page, 'name_field');
  return n ? n.text : null;
};

export async function namingInTheBrowser(browser, built, { check, shots }) {
  // A site with no service: the screen says so, and the name is the game's own business.
  const site = await serve(built, {});
  const context = await browser.createBrowserContext();
  try {
    const page = await boardsPage(context, withBoards(), site.url);
    await page.emulate({ viewport: PHONE, userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36' });
    await tapNode(page, 'btn_leaderboard', true);
    await ready(page, 'name_field');
    const first = await waitFor('the player key', () => keptName(page));
    await tapNode(page, 'name_field', true);
    await waitFor('the page\'s input to take the keyboard', () => inputFocused(page));
    check(await inputValue(page) === first, `the page's input starts with the name in use (${first})`);

    await page.evaluate(() => document.getElementById('text-input').select());
    await page.keyboard.press('Backspace');
    await page.keyboard.type('Zoé Ann');
    const typed = await waitFor('the typed name in the field', async () => ((await fieldText(page)) === 'Zoé Ann' ? 'Zoé Ann' : null), 10000)
      .catch(async () => fieldText(page));
    check(typed === 'Zoé Ann', `what is typed reaches the field once (${JSON.stringify(typed)})`);
    await sleep(300);
    await shoot(page, path.join(shots, 'boards-name-web.png'));
    await page.keyboard.press('Enter');
    const kept = await waitFor('the name kept', async () => ((await keptName(page)) === 'Zoé Ann' ? 'Zoé Ann' : null), 10000)
      .catch(async () => keptName(page));
    check(kept === 'Zoé Ann', `Enter keeps the typed name in player.json (${JSON.stringify(kept)})`);
    check(!(await inputFocused(page)), 'the page\'s input lets go of the keyboard after Enter');

    // The limit counts characters: 30 accented letters leave 24, in the field and the input.
    await tapNode(page, 'name_field', true);
    await waitFor('the page\'s input again', () => inputFocused(page));
    await page.evaluate(() => document.getElementById('text-input').select());
    await page.keyboard.type('é'.repeat(30));
    await sleep(300);
    const limited = await fieldText(page);
    check(limited === 'é'.repeat(24) && (await inputValue(page)) === limited,
          `the field keeps 24 characters of 30 (${[...(limited || '')].length}, input ${[...(await inputValue(page))].length})`);

    // Escape gives the typing up: the name stays, and so does the screen.
    await page.keyboard.press('Escape');
    await sleep(800);
    const state = await node(page, 'boards_state');
    check(!!state && (await fieldText(page)) === 'Zoé Ann' && (await keptName(page)) === 'Zoé Ann' && !(await inputFocused(page)),
          `Escape keeps the name and the boards screen (${await fieldText(page)}, ${state ? 'on the screen' : 'left'})`);
  } finally {
    await context.close();
    site.kill();
  }
}
