#!/usr/bin/env bash
# Sets up the machine, builds the release and starts the editor:
#   ./run.sh [FILE]
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DPM_BUILD_TESTS=OFF -DPM_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
if [ -x build/release/bin/wexa ]; then
  exec build/release/bin/wexa "$@"
else
  exec build/release/bin/pmdemo "$@"
fi
