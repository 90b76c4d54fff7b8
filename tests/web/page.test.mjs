// The page itself: loading, the full-screen high-DPI canvas, the start screen, and the
// messages a player gets instead of a dead canvas.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openGame, phonePage, PLAY_BUTTON, screenshotFacts, serveWeb, gameUrl } from './support.mjs';

describe('the page', () => {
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

  test('shows a loading bar, then draws the start screen on a full-screen canvas at device resolution', async () => {
    const page = await phonePage(browser);
    const progress = [];
    await page.exposeFunction('noteProgress', (v) => progress.push(v));
    await page.addInitScript(() => {
      new MutationObserver(() => {
        const bar = document.getElementById('bar');
        if (bar) window.noteProgress(Number(bar.getAttribute('aria-valuenow')));
      }).observe(document, { attributes: true, subtree: true, attributeFilter: ['aria-valuenow'] });
    });
    await openGame(page, web.url);
    assert.ok(progress.length > 0, 'the loading bar moved');
    assert.equal(Math.max(...progress), 100, `the bar reached 100 %: ${progress.join(' ')}`);

    const canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return { css: [r.left, r.top, r.width, r.height], backing: [c.width, c.height],
               overlay: document.getElementById('overlay').hidden, scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight] };
    });
    assert.deepEqual(canvas.css, [0, 0, 390, 844], 'the canvas fills the viewport');
    assert.deepEqual(canvas.backing, [1170, 2532], 'the backing store is CSS size times devicePixelRatio');
    assert.equal(canvas.overlay, true, 'the loading overlay is gone');
    assert.deepEqual(canvas.scroll, [390, 844], 'nothing to scroll');

    const shot = await screenshotFacts(page, await page.screenshot(), [PLAY_BUTTON]);
    assert.equal(shot.width, 1170);
    assert.ok(shot.colours > 40, `the start screen is drawn (${shot.colours} colours)`);
    const [r, g, b] = shot.at[0];
    assert.ok(g > r + 60 && g > b + 40, `the green play button sits where the native one does (${shot.at[0]})`);
    await page.context().close();
  });

  test('is installable and served for streaming compilation', async () => {
    const page = await phonePage(browser);
    const served = {};
    page.on('response', (r) => { served[new URL(r.url()).pathname] = r.headers(); });
    await openGame(page, web.url);
    for (const [file, type] of [['/pelmora.wasm', 'application/wasm'], ['/pelmora.js', 'text/javascript'], ['/', 'text/html']]) {
      assert.ok(served[file], `${file} was fetched`);
      assert.match(served[file]['content-type'], new RegExp('^' + type), file);
      assert.equal(served[file]['cache-control'], 'no-cache', `${file} is never stale`);
    }
    const icons = await page.evaluate(async () => {
      const link = document.querySelector('link[rel=manifest]');
      const manifest = await (await fetch(link.href)).json();
      const out = [];
      for (const icon of manifest.icons) {
        const img = new Image();
        img.src = new URL(icon.src, link.href).href;
        await img.decode();
        out.push({ sizes: icon.sizes, got: `${img.naturalWidth}x${img.naturalHeight}` });
      }
      return { display: manifest.display, orientation: manifest.orientation, start: manifest.start_url, out };
    });
    assert.equal(icons.orientation, 'portrait');
    assert.ok(['fullscreen', 'standalone'].includes(icons.display));
    assert.deepEqual(icons.out.map((i) => i.sizes).sort(), ['192x192', '512x512']);
    for (const i of icons.out) assert.equal(i.got, i.sizes, 'each icon has the size the manifest states');
    await page.context().close();
  });

  test('a landscape desktop window gets a centred portrait column', async () => {
    const page = await phonePage(browser, { device: { viewport: { width: 1280, height: 720 } } });
    await openGame(page, web.url);
    const box = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];
    });
    assert.deepEqual(box, [(1280 - 405) / 2, 0, 405, 720]);
    await page.context().close();
  });

  test('without WebGL2 the page says so and never loads the game', async () => {
    const page = await phonePage(browser, {
      initScript: () => {
        const real = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === 'webgl2' ? null : real.call(this, kind, ...rest);
        };
      },
    });
    const requested = [];
    page.on('request', (r) => requested.push(new URL(r.url()).pathname));
    await page.goto(web.url);
    await page.waitForFunction(() => !!window.pelmoraFailed);
    const text = await page.locator('#message').innerText();
    assert.match(text, /WebGL2/);
    assert.ok(await page.locator('#message').isVisible());
    await page.waitForTimeout(500);
    assert.ok(!requested.some((p) => /pelmora\.(js|wasm|data)$/.test(p)), `no game file fetched: ${requested}`);
    await page.context().close();
  });

  test('a game that stops at start shows its own error instead of a blank canvas', async () => {
    const page = await phonePage(browser);
    await page.goto(gameUrl(web.url, ['--frames', 'soon']));
    await page.waitForFunction(() => !!window.pelmoraFailed, null, { timeout: 60000 });
    const text = await page.locator('#message').innerText();
    assert.match(text, /--frames/, `the message names the bad argument: ${text}`);
    await page.context().close();
  });
});
