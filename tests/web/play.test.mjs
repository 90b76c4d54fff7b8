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

  test('a tap starts a run and later taps swing the snake from lane to lane', async () => {
    const page = await phonePage(browser);
    await openGame(page, web.url, ['--seed', '3', '--report', '/report.json']);
    const idle = await report(page);
    assert.equal(idle.summary.state, 'idle', 'the start screen waits for a tap');
    assert.equal(idle.summary.lane_changes, 0);

    await page.touchscreen.tap(PLAY_BUTTON.x, PLAY_BUTTON.y);
    const started = await reportUntil(page, (r) => r.summary.state === 'in_game', { timeout: 10000, what: 'the run' });
    const states = started.events.filter((e) => e.kind === 'state').map((e) => e.state);
    assert.deepEqual(states.slice(0, 2), ['idle', 'in_game'], 'events are recorded with --report');

    // A tap in the middle of a swing, or one a tutorial hint takes, does not turn the
    // snake: tap until it does, three times over (or until the run ends).
    const first = started.summary.lane_changes;
    let last = started;
    for (let i = 0; i < 3 && last.summary.state === 'in_game'; i++) {
      const seen = last.summary.lane_changes;
      last = await reportUntil(page, (x) => x.summary.lane_changes > seen || x.summary.state !== 'in_game', {
        timeout: 15000, every: 600, what: `lane change ${i + 1}`,
        step: () => page.touchscreen.tap(TRACK_POINT.x, TRACK_POINT.y),
      });
    }
    assert.ok(last.summary.lane_changes >= first + 2, `the taps steered the run (${first} -> ${last.summary.lane_changes})`);
    const recorded = last.events.filter((e) => e.kind === 'lane_change');
    assert.equal(recorded.length, last.summary.lane_changes, 'every lane change is in the event list');
    assert.ok(recorded.every((e, i) => i === 0 || e.to_left !== recorded[i - 1].to_left), 'the snake swings from lane to lane');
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
    // The game-over screen counts the score up to the best after the state changes, and
    // the store reaches IndexedDB asynchronously: let both settle.
    await page.waitForTimeout(2000);
    const settled = await report(page);
    assert.equal(settled.summary.state, 'game_over');
    const best = settled.summary.best_score;
    assert.ok(best > 0 && best >= over.summary.best_score, `the run scored (${best})`);
    await page.waitForTimeout(500);
    await page.reload();
    await waitReady(page);
    const again = await report(page);
    assert.equal(again.summary.state, 'idle');
    assert.equal(again.summary.best_score, best, 'the best score came back from storage');
    await page.context().close();
  });
});
