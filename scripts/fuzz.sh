#!/usr/bin/env bash
# Builds the libFuzzer harnesses (build-fuzz/, clang) and runs each for the given
# number of seconds (default 60).
#   scripts/fuzz.sh [seconds]
# Environment: SAHM_FUZZ_JOBS fuzzers at once (default 1); SAHM_BUILD_JOBS
# compiles at once (default: every core); SAHM_FUZZ_ONLY a space-separated list
# of fuzzer names; SAHM_FUZZ_CORPUS where the corpora grow (default
# build-fuzz/corpus/NAME); SAHM_FUZZ_BUILD another build folder. Crashes are left
# in build-fuzz/crashes/NAME/ and make the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
seconds="${1:-60}"
jobs="${SAHM_FUZZ_JOBS:-1}"
build="${SAHM_FUZZ_BUILD:-build-fuzz}"
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac
corpus_root="${SAHM_FUZZ_CORPUS:-$build/corpus}"

# -O1 with line tables only: quick to build, fast enough to fuzz, and the
# sanitizers' reports still name every line.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DSAHM_FUZZ=ON -DSAHM_BUILD_APP=OFF -DSAHM_BUILD_BENCH=OFF >/dev/null
# Only what the fuzzers link is built.
cmake --build "$build" --target sahm_fuzzers --parallel "${SAHM_BUILD_JOBS:-$(nproc)}"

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
  local corpus="$corpus_root/$name" crashes="$build/crashes/$name"
  mkdir -p "$corpus" "$crashes"
  local seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds+=("fuzz/seeds/$name")
  local dict="fuzz/$name.dict"
  [ -f "$dict" ] || dict=fuzz/json.dict
  local log="$build/crashes/$name.log"
  if "$build/fuzzers/$name" "$corpus" "${seeds[@]}" -dict="$dict" -max_total_time="$seconds" \
       -timeout=25 -rss_limit_mb=2048 -artifact_prefix="$crashes/" -print_final_stats=1 >"$log" 2>&1; then
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz: $name: no crash in $seconds s ($runs runs)"
  else
    echo "fuzz: $name FOUND A CRASH; see $log and $crashes/" >&2
    tail -40 "$log" >&2
    return 1
  fi
}
export -f run_one
export build seconds corpus_root

# xargs runs at most $jobs at once and fails when any run failed.
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}
