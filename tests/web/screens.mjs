// Screenshots of the browser build at a phone's size for docs/screens/web-*.png, and the
// numbers that say how it loads and runs: download size, time to first frame, frame time.
//   node tests/web/screens.mjs [--screens]   (without --screens only the numbers)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchBrowser, openGame, phonePage, PLAY_BUTTON, report, reportUntil, ROOT, serveWeb, TRACK_POINT, WEB_DIR } from './support.mjs';

const SHOTS = path.join(ROOT, 'docs', 'screens');
const writeShots = process.argv.includes('--screens');

export function downloadSize() {
  const files = ['index.html', 'pelmora-page.js', 'pelmora.js', 'pelmora.wasm', 'pelmora.data'];
  let raw = 0;
  let gz = 0;
  const each = {};
  for (const f of files) {
    const bytes = fs.readFileSync(path.join(WEB_DIR, f));
    const packed = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gz += packed;
    each[f] = { raw: bytes.length, gzip: packed };
  }
  return { raw, gzip: gz, each };
}

// Median and 95th percentile of the intervals between animation frames over `ms` of play.
export async function frameTimes(page, ms, tapEvery = 400) {
  const sampling = page.evaluate((ms) => new Promise((resolve) => {
    const stamps = [];
    const end = performance.now() + ms;
    const tick = (t) => { stamps.push(t); if (t < end) requestAnimationFrame(tick); else resolve(stamps); };
    requestAnimationFrame(tick);
  }), ms);
  const taps = setInterval(() => page.touchscreen.tap(TRACK_POINT.x, TRACK_POINT.y).catch(() => {}), tapEvery);
  const stamps = await sampling;
  clearInterval(taps);
  const d = stamps.slice(1).map((t, i) => t - stamps[i]).sort((a, b) => a - b);
  return { frames: d.length, median: d[Math.floor(d.length / 2)], p95: d[Math.floor(d.length * 0.95)] };
}

async function shoot(page, name) {
  if (!writeShots) return;
  const file = path.join(SHOTS, `web-${name}.png`);
  await page.screenshot({ path: file });
  console.log(`wrote ${path.relative(ROOT, file)}`);
}

async function main() {
  const web = await serveWeb();
  const browser = await launchBrowser();
  try {
    const size = downloadSize();
    console.log(`download: ${(size.gzip / 1048576).toFixed(2)} MiB gzipped (${(size.raw / 1048576).toFixed(2)} MiB raw)`);
    for (const [f, s] of Object.entries(size.each)) console.log(`  ${f}: ${s.raw} bytes, ${s.gzip} gzipped`);

    const page = await phonePage(browser);
    const t0 = Date.now();
    await openGame(page, web.url, ['--seed', '3']);
    const firstFrame = await page.evaluate(() => window.pelmoraFirstFrameMs);
    console.log(`first frame: ${Math.round(firstFrame)} ms after navigation (${Date.now() - t0} ms as the test saw it)`);
    await page.waitForTimeout(800);
    await shoot(page, 'start');

    await page.touchscreen.tap(PLAY_BUTTON.x, PLAY_BUTTON.y);
    await reportUntil(page, (r) => r.summary.state === 'in_game', { timeout: 10000, what: 'the run' });
    const ft = await frameTimes(page, 4000);
    console.log(`frame time in headless Chromium (SwiftShader, 1170 x 2532): median ${ft.median.toFixed(1)} ms, ` +
                `95th percentile ${ft.p95.toFixed(1)} ms over ${ft.frames} frames`);
    await shoot(page, 'run');

    if (writeShots) {
      await reportUntil(page, (r) => r.summary.state === 'game_over', {
        timeout: 90000, every: 120, what: 'a game over',
        step: () => page.touchscreen.tap(TRACK_POINT.x, TRACK_POINT.y),
      });
      await page.waitForTimeout(1500);  // the game-over panel slides in
      await shoot(page, 'game-over');

      // The bot plays until its first level-up.
      const bot = await phonePage(browser);
      await openGame(bot, web.url, ['--seed', '3', '--bot', '--window']);
      await reportUntil(bot, (r) => (r.summary.level_ups || 0) > 0, { timeout: 180000, every: 50, what: 'a level-up' });
      // The level counts at the finish line; the game then slows to a freeze and the popup
      // comes about 1.5 s later in this browser, for as long as the bot dwells on it.
      await bot.waitForTimeout(1600);
      await shoot(bot, 'level-up');
      console.log(`level-up summary: ${JSON.stringify((await report(bot)).summary)}`);
    }
  } finally {
    await browser.close();
    await web.stop();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
