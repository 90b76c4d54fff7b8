#!/usr/bin/env bash
# Builds the browser version of the game into build/web/ and serves it on 127.0.0.1.
# Installs what is missing; the C libraries are built once into a cached prefix.
#   ./web.sh [--build-only] [--port N] [--config FILE]
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'USAGE'
usage: ./web.sh [options]
  --build-only    build build/web/ and stop (no server)
  --port N        serve on 127.0.0.1:N (default 8080; 0 picks a free port)
  --config FILE   build settings (JSON, as the game's --config) shipped as build/web/settings.json
USAGE
}

BUILD_ONLY=0
PORT=8080
CONFIG=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) BUILD_ONLY=1 ;;
    --port) [ $# -ge 2 ] || { echo "web.sh: --port needs a number" >&2; exit 2; }
            PORT="$2"; shift ;;
    --config) [ $# -ge 2 ] || { echo "web.sh: --config needs a file" >&2; exit 2; }
              CONFIG="$2"; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "web.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
case "$PORT" in ''|*[!0-9]*) echo "web.sh: --port needs a number, got '$PORT'" >&2; exit 2 ;; esac
if [ -n "$CONFIG" ] && [ ! -f "$CONFIG" ]; then
  echo "web.sh: no config file '$CONFIG'" >&2; exit 2
fi

# --- tools: Debian's emscripten, node for its JS tools, chromium for the browser tests ---
# By command, not package: node and npm may come from another packaging of Node.js.
TOOLS=(emcc:emscripten node:nodejs npm:npm ninja:ninja-build cmake:cmake python3:python3)
[ -x "${CHROMIUM:-}" ] || TOOLS+=(chromium:chromium)
missing=()
for t in "${TOOLS[@]}"; do
  command -v "${t%%:*}" >/dev/null || missing+=("${t#*:}")
done
# The font the game draws with is packed into the page's data at its Debian path.
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf ] || missing+=(fonts-dejavu-core)
if [ ${#missing[@]} -gt 0 ]; then
  echo "web: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --- the C libraries (cached in build/web-deps/prefix), then the game -------------------
bash tools/web/build-deps.sh
export NODE_PATH=/usr/share/nodejs   # emscripten's JS tools need acorn from here
if [ ! -f build/web-game/build.ninja ]; then
  emcmake cmake -S . -B build/web-game -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPELMORA_WEB_PREFIX="$PWD/build/web-deps/prefix" >/dev/null
fi
cmake --build build/web-game --target pelmora

# --- build/web: the page and the game's files -------------------------------------------
OUT=build/web
mkdir -p "$OUT/icons"
cp -p web/index.html web/pelmora-page.js web/manifest.webmanifest "$OUT/"
cp -p web/icons/icon-192.png web/icons/icon-512.png "$OUT/icons/"
cp -p build/web-game/pelmora.js build/web-game/pelmora.wasm build/web-game/pelmora.data "$OUT/"
if [ -n "$CONFIG" ]; then
  python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$CONFIG" \
    || { echo "web.sh: $CONFIG is not JSON" >&2; exit 2; }
  cp "$CONFIG" "$OUT/settings.json"
else
  rm -f "$OUT/settings.json"   # the build's defaults hold
fi
echo "web: built $OUT/ ($(du -sh "$OUT" | cut -f1))"

[ "$BUILD_ONLY" -eq 1 ] && exit 0
echo "web: serving $OUT/ on 127.0.0.1 (Ctrl-C stops)"
exec python3 tools/web/serve.py --dir "$OUT" --port "$PORT"
