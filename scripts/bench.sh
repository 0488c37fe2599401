#!/usr/bin/env bash
# Runs the benchmarks (CTest label "bench") in one sitting, one after the other, with their figures: sets the
# machine up and builds as the test run does, starts a Firebird server of its own on 127.0.0.1:$VAMO_FB_PORT for the
# TCP parts (stopped at the end) and runs ctest -L bench. Arguments are passed to ctest (for example -R journal).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# shellcheck source=scripts/firebird.sh
. scripts/firebird.sh
fb_configure
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/db/install-udf.sh" ]; then "$BUILD_DIR/db/install-udf.sh"; fi
trap fb_stop_server EXIT
fb_start_server
cd "$BUILD_DIR"
ctest -V --no-tests=error -L bench "$@"
