#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest (the server's against a
# throwaway PostgreSQL cluster too); arguments go to ctest.
# When the web build is there (./web.sh made build/web/), it is brought up to date and
# tested in headless Chromium too.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan

# The server's tests run on SQLite and on PostgreSQL: a throwaway cluster for this run
# (tools/pg-cluster.sh), stopped and removed on exit however the tests end. A cluster
# named in PELMORA_TEST_POSTGRES is used instead.
if [ -z "${PELMORA_TEST_POSTGRES:-}" ]; then
  pg_dir=$(mktemp -d /tmp/pelmora-pg.XXXXXX)
  trap 'tools/pg-cluster.sh stop "$pg_dir"' EXIT
  trap 'exit 130' INT TERM
  PELMORA_TEST_POSTGRES=$(tools/pg-cluster.sh start "$pg_dir")
  export PELMORA_TEST_POSTGRES
fi
ctest --preset asan "$@"

if [ -f build/web/pelmora.js ]; then
  # Rebuilt as it was last built: with the build settings it was given, if any.
  config=()
  if [ -f build/web/settings.json ]; then
    cp build/web/settings.json build/web-settings.json
    config=(--config build/web-settings.json)
  fi
  ./web.sh --build-only "${config[@]}"
  [ -d tests/web/node_modules ] || (cd tests/web && npm ci --no-audit --no-fund)
  node tests/web/run.mjs
fi
