// The web build's wasm run under node, headless, gives the native build's report: the
// same C++ and scene, compiled twice.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { nativeBinary, ROOT, tail, WEB_DIR } from './support.mjs';

const webGame = [path.join(ROOT, 'build', 'web-game', 'pelmora.js'), path.join(WEB_DIR, 'pelmora.js')].find((f) => fs.existsSync(f));

test('a short seeded headless run reports the same under node as natively', () => {
  const args = ['--headless', '--seed', '7', '--frames', '600'];
  const native = spawnSync(nativeBinary('pelmora'), args, { encoding: 'utf8' });
  assert.equal(native.status, 0, tail(native.stderr));
  const web = spawnSync(process.execPath, ['--no-experimental-fetch', webGame, ...args], { encoding: 'utf8', timeout: 120000 });
  assert.equal(web.status, 0, tail(web.stderr));
  assert.ok(native.stdout.includes('"summary"'), 'the native run printed a report');
  assert.equal(web.stdout, native.stdout);
});
