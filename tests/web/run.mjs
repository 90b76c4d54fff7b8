// Runs the browser tests (node's test runner); with --screens it then rewrites the
// docs/screens/web-*.png shots and prints the load and frame numbers.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const files = fs.readdirSync(here).filter((f) => f.endsWith('.test.mjs')).sort().map((f) => path.join(here, f));
const tests = spawnSync(process.execPath, ['--test', '--test-concurrency=2', ...files], { stdio: 'inherit' });
if (tests.status !== 0) process.exit(tests.status ?? 1);
const extra = process.argv.includes('--screens') ? ['--screens'] : [];
const screens = spawnSync(process.execPath, [path.join(here, 'screens.mjs'), ...extra], { stdio: 'inherit' });
process.exit(screens.status ?? 1);
