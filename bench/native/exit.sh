#!/usr/bin/env bash
# Time from the last window closing to the end of the process, in a fresh
# Xvfb session (a 100 MB text among the runs; not for CI):
#   bench/native/exit.sh BUILD_DIR [benchmark options]
set -euo pipefail
build=${1:?build folder}
shift
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/../../scripts/xvfb-run-wm.sh" "$build/bin/native_exit_bench" "$@"
