#!/usr/bin/env bash
# Sets up the machine, builds the test build (AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors) and runs every test:
#   ./test.sh
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DPM_SANITIZE=ON >/dev/null
cmake --build build/test -j"$jobs"
cd build/test
ctest --output-on-failure -j"$jobs" --timeout 600
