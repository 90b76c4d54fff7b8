#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it; arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target pelmora
exec build/release/pelmora "$@"
