#!/usr/bin/env bash
# Sets up a fresh machine, builds the game and starts it on its embedded
# defaults (local files, local database, local profile). Extra arguments go to
# the game, e.g. scripts/play.sh --data-dir /tmp/sahm-try
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target sahm
exec build/app/sahm "$@"
