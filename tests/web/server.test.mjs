// The browser game talks to a real pelmora-server on another origin: build settings from
// settings.json point every host at it, and its statistics arrive and are answered.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openGame, phonePage, serveWeb, startGameServer, tempDir } from './support.mjs';

// The first column of each row a query gives, read from the server's database.
function column(dbFile, sql) {
  const r = spawnSync('python3', ['-c',
    'import sqlite3,sys\nfor (v,) in sqlite3.connect(sys.argv[1]).execute(sys.argv[2]): print(v)',
    dbFile, sql], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return r.stdout.split('\n').filter(Boolean);
}
const accountNames = (dbFile) => column(dbFile, 'SELECT name FROM accounts WHERE demo = 0');
const statisticsQueries = (dbFile) => column(dbFile, 'SELECT query FROM events ORDER BY id');

// LOGIN on the start screen's menu, in CSS pixels of the phone page.
const LOGIN_BUTTON = { x: 116, y: 807 };

describe('the game online', () => {
  let browser;
  let web;
  let server;
  let dir;
  before(async () => {
    dir = tempDir('pelmora-web-');
    const settings = path.join(dir, 'settings.json');
    fs.writeFileSync(settings, '{}');
    web = await serveWeb({ settings });
    server = await startGameServer(web.origin, path.join(dir, 'server.db'));
    const hosts = {};
    for (const key of ['statisticsHost', 'leaderboardHost', 'adsHost', 'remoteConfigHost', 'identityHost']) hosts[key] = server.host;
    fs.writeFileSync(settings, JSON.stringify(hosts));
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
    await web?.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  test("the game's statistics reach the server and its answer reaches the game", async () => {
    const page = await phonePage(browser);
    await openGame(page, web.url);
    const end = Date.now() + 30000;
    let queries = [];
    while (Date.now() < end) {
      queries = statisticsQueries(path.join(dir, 'server.db'));
      const answered = page.consoleLines.some((l) => l.includes('StatisticsManager app_open sent'));
      if (answered && queries.some((q) => q.includes('action=app_open'))) break;
      await page.waitForTimeout(250);
    }
    assert.ok(queries.some((q) => q.includes('type=app_env') && q.includes('action=app_open')),
              `the server stored the app_open event: ${queries.join(' | ')}`);
    assert.ok(page.consoleLines.some((l) => l.includes('StatisticsManager app_open sent')),
              `the game read the cross-origin answer:\n${page.consoleLines.filter((l) => l.includes('Statistics')).join('\n')}`);
    await page.context().close();
  });

  // A canvas raises no phone keyboard: the login dialog's field types through the page's
  // hidden text box, as a phone keyboard would (text inserted, not keys), with backspace
  // and Enter as keys.
  test('a name typed into the login dialog makes an account on the server', async () => {
    const page = await phonePage(browser);
    await openGame(page, web.url);
    await page.touchscreen.tap(LOGIN_BUTTON.x, LOGIN_BUTTON.y);
    await page.waitForFunction(() => document.activeElement?.id === 'pelmora-text', null, { timeout: 10000 });
    await page.keyboard.insertText('Zoë Webx');
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
    const db = path.join(dir, 'server.db');
    const end = Date.now() + 20000;
    let names = [];
    while (Date.now() < end && !names.includes('Zoë Web')) {
      names = accountNames(db);
      await page.waitForTimeout(250);
    }
    assert.deepEqual(names, ['Zoë Web'], 'the typed name, less the deleted letter, is the new account');
    // The code screen has no field: the box lets the focus go, and the phone keyboard with it.
    await page.waitForFunction(() => document.activeElement?.id !== 'pelmora-text', null, { timeout: 10000 });
    await page.context().close();
  });
});
