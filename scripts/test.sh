#!/usr/bin/env bash
# Sets up a fresh machine, builds and runs every test.
#   scripts/test.sh           normal build (build/)
#   scripts/test.sh asan      AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#   scripts/test.sh tsan      ThreadSanitizer (build-tsan/)
set -euo pipefail
cd "$(dirname "$0")/.."

variant="${1:-}"
bash scripts/setup.sh

case "$variant" in
  "")   build=build;      flags=() ;;
  asan) build=build-asan; flags=(-DSAHM_SANITIZE=address -DSAHM_BUILD_BENCH=OFF) ;;
  tsan) build=build-tsan; flags=(-DSAHM_SANITIZE=thread -DSAHM_BUILD_BENCH=OFF) ;;
  *) echo "usage: scripts/test.sh [asan|tsan]" >&2; exit 2 ;;
esac

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "$build"

# The front-end smoke test needs a display; without one, start a virtual one.
xvfb_pid=""
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  display=":$((90 + RANDOM % 400))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  sleep 1
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
