#!/usr/bin/env bash
# Builds the libFuzzer harnesses (build-fuzz/, clang) and runs each for the given
# number of seconds (default 60), one after the other.
#   scripts/fuzz.sh [seconds]
# Environment: SAHM_FUZZ_JOBS parallel fuzzers at once (default 1);
# SAHM_FUZZ_ONLY a space-separated list of fuzzer names; SAHM_FUZZ_CORPUS where
# the corpora grow (default build-fuzz/corpus/NAME). Crashes are left in
# build-fuzz/crashes/NAME/ and make the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
jobs="${SAHM_FUZZ_JOBS:-1}"
build=build-fuzz
corpus_root="${SAHM_FUZZ_CORPUS:-$PWD/$build/corpus}"

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSAHM_FUZZ=ON -DSAHM_BUILD_APP=OFF -DSAHM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target sahm_fuzzers

names=()
if [ -n "${SAHM_FUZZ_ONLY:-}" ]; then
  read -r -a names <<<"$SAHM_FUZZ_ONLY"
else
  for f in "$build"/fuzzers/*; do [ -x "$f" ] && names+=("$(basename "$f")"); done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
  local name="$1"
  local corpus="$corpus_root/$name" crashes="$PWD/$build/crashes/$name"
  mkdir -p "$corpus" "$crashes"
  local seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds+=("fuzz/seeds/$name")
  local dict="fuzz/$name.dict"
  [ -f "$dict" ] || dict=fuzz/json.dict
  if "$build/fuzzers/$name" "$corpus" "${seeds[@]}" -dict="$dict" -max_total_time="$seconds" \
       -timeout=25 -rss_limit_mb=2048 -artifact_prefix="$crashes/" -print_final_stats=1 \
       >"$build/crashes/$name.log" 2>&1; then
    echo "fuzz: $name: no crash in ${seconds} s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/crashes/$name.log" | grep -o '[0-9]*$' || echo '?') runs)"
  else
    echo "fuzz: $name FOUND A CRASH; see $build/crashes/$name.log and $crashes/" >&2
    tail -40 "$build/crashes/$name.log" >&2
    return 1
  fi
}

failed=0
running=0
for name in "${names[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
