#!/usr/bin/env bash
# Sets up the machine, builds the test build (AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors, the test seams) and runs
# every test; then builds the tests as users get the program (Release, the
# project's defaults: no sanitizers, no seams; here too with warnings as
# errors, which a user's own build does not have) and runs the text engine's,
# the editing control's and the editor's tests there; last builds the
# fuzzers with clang and runs each briefly on its seed inputs:
#   ./test.sh
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)

echo "== test build (sanitizers, test seams): every test"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DPM_SANITIZE=ON -DPM_TEST_SEAMS=ON -DPM_WERROR=ON >/dev/null
cmake --build build/test -j"$jobs"
(cd build/test && ctest --output-on-failure -j"$jobs" --timeout 600)

echo "== release build (the shipped settings): text engine, editing control, editor"
cmake -S . -B build/release-test -DCMAKE_BUILD_TYPE=Release -DPM_WERROR=ON >/dev/null
release_tests='^(mle_text_test|mle_control_test|wexa)'
# Only what those tests need is built: their own programs (a test's program
# has its name), wexa109 and whatever they depend on.
targets=(wexa109)
known=$(cmake --build build/release-test --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
for t in $(cd build/release-test && ctest -N -R "$release_tests" | sed -n 's/^ *Test *#[0-9]*: //p'); do
  if grep -qx "$t" <<<"$known"; then targets+=("$t"); fi
done
cmake --build build/release-test -j"$jobs" --target "${targets[@]}"
(cd build/release-test && ctest --output-on-failure -j"$jobs" --timeout 600 -R "$release_tests")

echo "== fuzzers (clang, libFuzzer): each for a few seconds"
# A fixed seed: a run on a slower machine goes the same way, only not as far,
# so what passed here passes there; longer and other runs are for
# scripts/fuzz.sh by hand.
scripts/fuzz.sh all 15 -seed=1
