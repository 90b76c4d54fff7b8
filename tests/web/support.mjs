// Shared rig of the browser tests: serves build/web/ with tools/web/serve.py, starts
// Debian's Chromium headless on SwiftShader at a phone's size, opens the game and reads
// its report through the page's test hook.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const WEB_DIR = process.env.PELMORA_WEB_DIR || path.join(ROOT, 'build', 'web');
export const NATIVE_DIR = path.join(ROOT, 'build', 'release');
export const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// Starts a child and resolves once a line of its standard output matches `pattern`.
function startChild(cmd, args, pattern, what) {
  return new Promise((resolve, reject) => {
    const child = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`${what} did not start: ${err}`)); }, 15000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = pattern.exec(out);
      if (m) { clearTimeout(timer); resolve({ child, match: m }); }
    });
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`${what} exited (${code}): ${err}`)); });
  });
}

function stopper(child) {
  return () => new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.removeAllListeners('exit');
    child.on('exit', () => resolve());
    child.kill('SIGTERM');
  });
}

// build/web/ on a free loopback port; `settings` is a file served as /settings.json, and
// without one the folder's own settings.json is hidden, so each test decides.
export async function serveWeb({ settings = null } = {}) {
  const args = [path.join(ROOT, 'tools', 'web', 'serve.py'), '--dir', WEB_DIR, '--port', '0', '--quiet'];
  args.push(...(settings ? ['--settings', settings] : ['--no-settings']));
  const { child, match } = await startChild('python3', args, /serving (http:\/\/[^/\s]+)\//, 'serve.py');
  return { origin: match[1], url: match[1] + '/', stop: stopper(child) };
}

// Builds a native target of the release preset when it is not there yet.
export function nativeBinary(target) {
  const file = path.join(NATIVE_DIR, target);
  if (!fs.existsSync(file)) {
    for (const args of [['--preset', 'release'], ['--build', '--preset', 'release', '--target', target]]) {
      const r = spawnSync('cmake', args, { cwd: ROOT, stdio: 'inherit' });
      if (r.status !== 0) throw new Error(`cmake ${args.join(' ')} failed`);
    }
  }
  return file;
}

// pelmora-server on a free port, answering `origin`'s cross-origin requests.
export async function startGameServer(origin, dbFile) {
  const args = ['--port', '0', '--db', dbFile, '--allow-origin', origin];
  const { child, match } = await startChild(nativeBinary('pelmora-server'), args, /listening on 127\.0\.0\.1:(\d+)/, 'pelmora-server');
  return { host: `127.0.0.1:${match[1]}`, stop: stopper(child) };
}

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, name);
    try { fs.accessSync(file, fs.constants.X_OK); return file; } catch { /* next */ }
  }
  return null;
}

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return onPath('chromium') || onPath('chromium-browser') || onPath('google-chrome') || '/usr/bin/chromium';
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: [
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      // The machine's network is closed: no background connections at all.
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-quic', '--no-first-run',
    ],
  });
}

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// A phone-sized page that keeps the game's console for the test's messages.
export async function phonePage(browser, { initScript = null, device = PHONE } = {}) {
  const context = await browser.newContext(device);
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  page.consoleLines = [];
  page.on('console', (m) => page.consoleLines.push(m.text()));
  page.on('pageerror', (e) => page.consoleLines.push('pageerror: ' + e.message));
  return page;
}

export function gameUrl(base, args = []) {
  return args.length ? base + '?' + args.map((a) => 'arg=' + encodeURIComponent(a)).join('&') : base;
}

export async function waitReady(page, timeout = 90000) {
  try {
    await page.waitForFunction(() => window.pelmoraReady === true || !!window.pelmoraFailed, null, { timeout });
  } catch (e) {
    throw new Error(`the game drew no frame: ${e.message}\n${page.consoleLines.slice(-15).join('\n')}`);
  }
  const failed = await page.evaluate(() => window.pelmoraFailed || null);
  if (failed) throw new Error(`the page says "${failed}"\n${page.consoleLines.slice(-15).join('\n')}`);
}

export async function openGame(page, base, args = []) {
  await page.goto(gameUrl(base, args));
  await waitReady(page);
}

export function report(page) {
  return page.evaluate(() => JSON.parse(window.Module.ccall('pelmora_report', 'string', [], [])));
}

// Polls the report until `pred(report)` holds; calls `step()` between polls (a tap, say).
export async function reportUntil(page, pred, { timeout = 60000, every = 150, step = null, what = 'the report' } = {}) {
  const end = Date.now() + timeout;
  let last = null;
  while (Date.now() < end) {
    last = await report(page);
    if (pred(last)) return last;
    if (step) await step();
    await page.waitForTimeout(every);
  }
  throw new Error(`${what} never came; last summary: ${JSON.stringify(last && last.summary)}`);
}

// Where the start screen's play button sits, in CSS pixels of the phone viewport.
export const PLAY_BUTTON = { x: 195, y: 435 };
export const TRACK_POINT = { x: 195, y: 600 };

// Decodes a PNG screenshot in the browser: distinct colours (in steps of 16) and the
// colours at the given CSS points.
export async function screenshotFacts(page, png, points = [], scale = PHONE.deviceScaleFactor) {
  return page.evaluate(async ({ b64, points, scale }) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    for (let i = 0; i < px.length; i += 4 * 7) colours.add((px[i] >> 4) << 8 | (px[i + 1] >> 4) << 4 | (px[i + 2] >> 4));
    const at = points.map(({ x, y }) => {
      const i = (Math.round(y * scale) * c.width + Math.round(x * scale)) * 4;
      return [px[i], px[i + 1], px[i + 2]];
    });
    return { width: img.width, height: img.height, colours: colours.size, at };
  }, { b64: png.toString('base64'), points, scale });
}

// The end of a child's output for a failure message (minified loader lines are cut).
export function tail(text, lines = 12) {
  return String(text || '').split('\n').slice(-lines).map((l) => (l.length > 300 ? l.slice(0, 300) + '…' : l)).join('\n');
}
