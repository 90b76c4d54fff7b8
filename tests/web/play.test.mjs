// Touch play in the browser: taps start and steer a run, and the best score is kept in
// the browser's storage across a reload.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openGame, phonePage, PLAY_BUTTON, report, reportUntil, serveWeb, TRACK_POINT, waitReady } from './support.mjs';

describe('playing by touch', () => {
  let browser;
  let web;
  before(async () => {
    web = await serveWeb();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await web?.stop();
  });

  test('a tap starts a run and each later tap swings the snake to the other lane', async () => {
    const page = await phonePage(browser);
    await openGame(page, web.url, ['--seed', '3', '--report', '/report.json']);
    const idle = await report(page);
    assert.equal(idle.summary.state, 'idle', 'the start screen waits for a tap');
    assert.equal(idle.summary.lane_changes, 0);

    await page.touchscreen.tap(PLAY_BUTTON.x, PLAY_BUTTON.y);
    const started = await reportUntil(page, (r) => r.summary.state === 'in_game', { timeout: 10000, what: 'the run' });
    const states = started.events.filter((e) => e.kind === 'state').map((e) => e.state);
    assert.deepEqual(states.slice(0, 2), ['idle', 'in_game'], 'events are recorded with --report');

    let seen = started.summary.lane_changes;
    for (let i = 0; i < 3; i++) {
      await page.touchscreen.tap(TRACK_POINT.x, TRACK_POINT.y);
      const r = await reportUntil(page, (x) => x.summary.lane_changes > seen || x.summary.state !== 'in_game',
                                  { timeout: 5000, what: `lane change ${i + 1}` });
      if (r.summary.state !== 'in_game') break;  // an early death ends the steering
      assert.equal(r.summary.lane_changes, seen + 1, 'one tap, one lane change');
      seen = r.summary.lane_changes;
    }
    assert.ok(seen >= 1, 'the taps steered the run');
    await page.context().close();
  });

  test("a run's best score survives a reload", async () => {
    const page = await phonePage(browser);
    await openGame(page, web.url, ['--seed', '3']);
    assert.equal((await report(page)).summary.best_score, 0, 'a new browser profile has no best score');
    await page.touchscreen.tap(PLAY_BUTTON.x, PLAY_BUTTON.y);
    // Quick taps drive the snake into blocks it cannot pay for: a game over within seconds.
    const over = await reportUntil(page, (r) => r.summary.state === 'game_over', {
      timeout: 90000, every: 120, what: 'a game over',
      step: () => page.touchscreen.tap(TRACK_POINT.x, TRACK_POINT.y),
    });
    const best = over.summary.best_score;
    assert.ok(best > 0, `the run scored (${best})`);
    await page.waitForTimeout(1500);  // the store reaches IndexedDB asynchronously
    await page.reload();
    await waitReady(page);
    const again = await report(page);
    assert.equal(again.summary.state, 'idle');
    assert.equal(again.summary.best_score, best, 'the best score came back from storage');
    await page.context().close();
  });
});
