#!/usr/bin/env bash
# Start-up to the first frame on the desktop, in a fresh Xvfb session:
#   bench/native/startup.sh BUILD_DIR [benchmark options]
set -euo pipefail
build=${1:?build folder}
shift
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/../../scripts/xvfb-run-wm.sh" "$build/bin/native_startup_bench" "$@"
