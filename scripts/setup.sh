#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: it only
# calls apt-get when something is missing, and updates the package lists once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libfribidi-dev nlohmann-json3-dev libsimdjson-dev
  libcurl4-openssl-dev libssl-dev libboost1.81-dev libcpp-httplib-dev libtweeny-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-hosny-amiri fonts-noto-core fonts-kacst fonts-kacst-one fonts-dejavu-core
  xvfb xauth hunspell-ar hunspell python3 curl
  libpng-dev libjpeg-dev
  clang libclang-rt-14-dev
)

# The database interop test runs an independent server of the hosted database's
# REST API from npm (tools/interop); without node it skips and says so.
if command -v npm >/dev/null 2>&1; then
  interop="$(cd "$(dirname "$0")/.." && pwd)/tools/interop"
  if [ ! -f "$interop/node_modules/firebase-server/package.json" ] || [ ! -f "$interop/node_modules/firebase/package.json" ]; then
    echo "setup: installing the npm packages of tools/interop"
    (cd "$interop" && npm ci --no-audit --no-fund --loglevel=error) || echo "setup: npm ci in tools/interop failed; the interop test will skip" >&2
  fi
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
