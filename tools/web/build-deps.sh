#!/usr/bin/env bash
# Builds the C libraries the web build links against, once, into build/web-deps/prefix.
# Debian's emscripten cannot download its ports, so each library comes from Debian's
# bookworm source package. A stamp per library and version makes a second run a no-op.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WD="$ROOT/build/web-deps"
PREFIX="$WD/prefix"
SRC="$WD/src"
BLD="$WD/build"
LOGS="$WD/logs"
STAMPS="$WD/stamps"
APT="$WD/apt"
JOBS="$(nproc)"
export NODE_PATH=/usr/share/nodejs   # emscripten's JS tools need acorn from here

# Pinned to bookworm's own pool: the security pool's source files are not reachable.
declare -A VERSION=(
  [box2d]=2.4.1-3
  [sqlite3]=3.40.1-2+deb12u2
  [libsdl2]=2.26.5+dfsg-1
  [freetype]=2.12.1+dfsg-5+deb12u4
  [libsdl2-ttf]=2.20.1+dfsg-2
  [libsdl2-image]=2.6.3+dfsg-1
  [nettle]=3.8.1-2
)
ORDER=(libsdl2 box2d sqlite3 nettle freetype libsdl2-ttf libsdl2-image)
declare -A NEEDS=([libsdl2-ttf]="libsdl2 freetype" [libsdl2-image]="libsdl2")

# --- 1. host packages -------------------------------------------------------------
PACKAGES=(emscripten nodejs tcl dpkg-dev xz-utils cmake make libglm-dev nlohmann-json3-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "web-deps: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

mkdir -p "$PREFIX/include" "$PREFIX/lib" "$SRC" "$BLD" "$LOGS" "$STAMPS"

stamp() { echo "$STAMPS/$1-${VERSION[$1]}"; }

# --- 2. sources: a private deb-src list, the system's lists stay untouched ----------
APT_OPTS=(-o "Dir::Etc::SourceList=$APT/sources.sources" -o Dir::Etc::SourceParts=/nonexistent
          -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache=$APT/cache")
apt_ready=0
fetch() { # fetch PKG -> unpacked tree at $SRC/PKG
  local pkg="$1" ver="${VERSION[$1]}"
  [ -f "$SRC/$pkg/.unpacked-$ver" ] && return 0
  if [ "$apt_ready" -eq 0 ]; then
    mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial"
    # Only the main archive's stanzas, as deb-src.
    awk 'BEGIN{RS="";ORS="\n\n"} !/security/' /etc/apt/sources.list.d/debian.sources \
      | sed 's/^Types: deb$/Types: deb-src/' > "$APT/sources.sources"
    apt-get "${APT_OPTS[@]}" update -q
    apt_ready=1
  fi
  rm -rf "$SRC/$pkg" "$SRC/dl-$pkg"
  mkdir -p "$SRC/dl-$pkg"
  (cd "$SRC/dl-$pkg" && apt-get "${APT_OPTS[@]}" source --download-only "$pkg=$ver")
  dpkg-source --no-check -x "$SRC/dl-$pkg"/*.dsc "$SRC/$pkg"
  rm -rf "$SRC/dl-$pkg"
  touch "$SRC/$pkg/.unpacked-$ver"
}

# --- 3. one function a library; each runs in its own errexit subshell --------------
CMAKE_COMMON=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX"
              -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX"
              -DBUILD_SHARED_LIBS=OFF)

cmake_build() { # cmake_build NAME SRCDIR [cmake args...]
  local name="$1" dir="$2"; shift 2
  rm -rf "${BLD:?}/$name"
  emcmake cmake -S "$dir" -B "$BLD/$name" "${CMAKE_COMMON[@]}" "$@"
  cmake --build "$BLD/$name" -j "$JOBS"
  cmake --install "$BLD/$name"
}

build_libsdl2() {
  # Threads would need cross-origin isolation on the page: build without them.
  cmake_build sdl2 "$SRC/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
}

build_box2d() {
  cmake_build box2d "$SRC/box2d" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
    -DBOX2D_BUILD_DOCS=OFF
}

build_sqlite3() {
  # The amalgamation is generated with the native tools, then compiled with emcc.
  local b="$BLD/sqlite3"
  rm -rf "$b"; mkdir -p "$b"
  (cd "$b" && "$SRC/sqlite3/configure" --disable-tcl >/dev/null && make -j "$JOBS" sqlite3.c)
  emcc -O2 -c "$b/sqlite3.c" -o "$b/sqlite3.o" -DSQLITE_THREADSAFE=0 \
    -DSQLITE_OMIT_LOAD_EXTENSION
  rm -f "$PREFIX/lib/libsqlite3.a"
  emar rcs "$PREFIX/lib/libsqlite3.a" "$b/sqlite3.o"
  install -m 644 "$b/sqlite3.h" "$SRC/sqlite3/src/sqlite3ext.h" "$PREFIX/include/"
}

build_nettle() {
  local b="$BLD/nettle"
  rm -rf "$b"; mkdir -p "$b"
  cd "$b"
  emconfigure "$SRC/nettle/configure" --prefix="$PREFIX" --libdir="$PREFIX/lib" \
    --host=wasm32-unknown-emscripten --disable-assembler --disable-public-key \
    --disable-shared --disable-documentation --disable-openssl
  emmake make -j "$JOBS" libnettle.a
  # By hand: make's install targets rerun autoheader on the patched tree's timestamps.
  mkdir -p "$PREFIX/include/nettle"
  install -m 644 "$SRC/nettle"/*.h "$b/version.h" "$PREFIX/include/nettle/"
  install -m 644 libnettle.a "$PREFIX/lib/"
}

build_freetype() {
  cmake_build freetype "$SRC/freetype" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON
}

build_libsdl2-ttf() {
  # Without HarfBuzz: one soft-hyphen glyph differs from native, nothing the game shows.
  cmake_build sdl2-ttf "$SRC/libsdl2-ttf" -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_VENDORED=OFF \
    -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_INSTALL=ON -DSDL2_DIR="$PREFIX/lib/cmake/SDL2" \
    -DFREETYPE_INCLUDE_DIRS="$PREFIX/include/freetype2" \
    -DFREETYPE_LIBRARY="$PREFIX/lib/libfreetype.a"
}

build_libsdl2-image() {
  # stb decodes PNG and JPEG: no libpng or zlib to build.
  cmake_build sdl2-image "$SRC/libsdl2-image" -DSDL2IMAGE_BACKEND_STB=ON \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_INSTALL=ON \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
    -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"
}

# --- 4. run, with a stamp per library ---------------------------------------------
T0=$SECONDS
built=(); cached=(); failed=(); skipped=()
declare -A OK=()
for pkg in "${ORDER[@]}"; do
  if [ -f "$(stamp "$pkg")" ]; then cached+=("$pkg"); OK[$pkg]=1; continue; fi
  dep_missing=""
  for d in ${NEEDS[$pkg]:-}; do [ -n "${OK[$d]:-}" ] || dep_missing+=" $d"; done
  if [ -n "$dep_missing" ]; then skipped+=("$pkg (needs$dep_missing)"); continue; fi
  t=$SECONDS
  echo "web-deps: $pkg ${VERSION[$pkg]} ... (log: build/web-deps/logs/$pkg.log)"
  # A background subshell keeps errexit on inside the build; wait reports its status.
  ( fetch "$pkg"; "build_$pkg" ) >"$LOGS/$pkg.log" 2>&1 &
  if wait $!; then
    touch "$(stamp "$pkg")"; OK[$pkg]=1
    built+=("$pkg $((SECONDS - t))s")
  else
    failed+=("$pkg")
    echo "web-deps: $pkg FAILED; last lines of its log:"; tail -n 15 "$LOGS/$pkg.log" | sed 's/^/  | /'
  fi
done

# Header-only libraries from the system's include folders.
for h in glm nlohmann; do
  if [ ! -d "$PREFIX/include/$h" ]; then cp -r "/usr/include/$h" "$PREFIX/include/"; fi
done

# --- 5. summary ---------------------------------------------------------------------
echo "web-deps: prefix $PREFIX ($((SECONDS - T0))s)"
[ ${#built[@]}   -gt 0 ] && printf '  built:   %s\n' "${built[@]}"
[ ${#cached[@]}  -gt 0 ] && echo "  cached:  ${cached[*]}"
[ ${#skipped[@]} -gt 0 ] && printf '  skipped: %s\n' "${skipped[@]}"
[ ${#failed[@]}  -gt 0 ] && { echo "  FAILED:  ${failed[*]}"; exit 1; }

# --- 6. a tiny check under node: Box2D, SQLite and Nettle work, SDL2 and friends link
CHECK="$WD/check"
mkdir -p "$CHECK"
# Relinked only when the check or a library changed, so a cached run stays quick.
if [ ! -f "$CHECK/deps-check.js" ] || [ "$ROOT/tools/web/deps-check.cpp" -nt "$CHECK/deps-check.js" ] ||
   [ -n "$(find "$STAMPS" -newer "$CHECK/deps-check.js" -print -quit)" ]; then
  em++ -std=c++20 -O1 "$ROOT/tools/web/deps-check.cpp" -I"$PREFIX/include" \
    -I"$PREFIX/include/SDL2" -L"$PREFIX/lib" -lbox2d -lsqlite3 -lnettle \
    -lSDL2_ttf -lfreetype -lSDL2_image -lSDL2 -o "$CHECK/deps-check.js" 2>"$LOGS/check.log" ||
    { echo "web-deps: check failed to build"; cat "$LOGS/check.log"; rm -f "$CHECK/deps-check.js"; exit 1; }
fi
out="$(node --no-experimental-fetch "$CHECK/deps-check.js")" || { echo "$out"; exit 1; }
echo "web-deps: check: $out"
[ "$out" = OK ]
