#!/usr/bin/env bash
# Builds the fuzzers (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs them:
#   scripts/fuzz.sh NAME SECONDS   one fuzzer for that long (NAME: see below)
#   scripts/fuzz.sh all SECONDS    each fuzzer in turn for that long
#   scripts/fuzz.sh list           the fuzzers' names
# Inputs found worth keeping go to build/fuzz/corpus/NAME (the seeds in
# tests/fuzz/corpus/NAME are only read); an input that crashes, leaks or
# hits undefined behaviour is written to build/fuzz/artifacts/ and the
# script fails. Extra arguments after SECONDS go to libFuzzer (-jobs=4 ...).
set -euo pipefail
cd "$(dirname "$0")/.."

names=(mle_text rc script helpfile profile_record drop_name)
if [ "${1:-}" = list ]; then
  printf '%s\n' "${names[@]}"
  exit 0
fi
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh NAME|all SECONDS [libFuzzer options...]" >&2
  exit 2
fi
name=$1
seconds=$2
shift 2
if [ "$name" = all ]; then
  run=("${names[@]}")
else
  printf '%s\n' "${names[@]}" | grep -qx "$name" || { echo "no fuzzer $name (scripts/fuzz.sh list)" >&2; exit 2; }
  run=("$name")
fi

build=build/fuzz
jobs=${FUZZ_BUILD_JOBS:-$(nproc)}
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DPM_FUZZ=ON -DPM_TEST_SEAMS=ON \
    -DPM_BUILD_TESTS=OFF -DPM_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
fi
targets=()
for n in "${run[@]}"; do targets+=("fuzz_$n"); done
if ! cmake --build "$build" -j"$jobs" --target "${targets[@]}" >"$build/build.log" 2>&1; then
  tail -n 60 "$build/build.log" >&2
  exit 1
fi

mkdir -p "$build/artifacts"
for n in "${run[@]}"; do
  corpus="$build/corpus/$n"
  mkdir -p "$corpus"
  log="$build/artifacts/$n.log"
  echo "== fuzz $n for ${seconds}s"
  if ! "$build/bin/fuzz_$n" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$n-" "$@" "$corpus" "tests/fuzz/corpus/$n" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz $n failed: the input is in $build/artifacts/ (log: $log)" >&2
    exit 1
  fi
  sed -n 's/^stat::\(number_of_executed_units\|average_exec_per_sec\|peak_rss_mb\): */  \1 /p' "$log"
done
