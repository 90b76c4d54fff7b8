#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and its tools build against (and
# xdg-utils, through which the game opens an ad's page in the system browser; postgresql for
# the throwaway cluster the server's tests run against, tools/pg-cluster.sh).
# Idempotent: asks dpkg first and only calls apt-get when something is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libbox2d-dev libsqlite3-dev nlohmann-json3-dev libglm-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libepoxy-dev libopenal-dev
  libgl1-mesa-dri libegl-mesa0 fonts-dejavu-core xdg-utils
  libcurl4-openssl-dev nettle-dev libcpp-httplib-dev libpq-dev postgresql
  libgtest-dev libgmock-dev googletest libbenchmark-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
