#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test: installs what is missing, configures Firebird, builds,
# starts the Firebird server the tests use (127.0.0.1 only, stopped by its process id at the end), runs CTest.
# Arguments are passed to ctest (for example -R '^framework\.'). VAMO_BUILD_TARGETS (space-separated) builds only
# those targets instead of every one, for a quicker round on one library (for example "framework_tests").
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
bash scripts/setup.sh
# shellcheck source=scripts/firebird.sh
. scripts/firebird.sh
fb_configure
build_start=$SECONDS
# shellcheck disable=SC2086
bash scripts/build.sh ${VAMO_BUILD_TARGETS:-}
build_seconds=$((SECONDS - build_start))
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/db/install-udf.sh" ]; then "$BUILD_DIR/db/install-udf.sh"; fi

FB_LOG="$ROOT/$BUILD_DIR/firebird-test-server.log"
# Each suite writes its cases' results here (cmake/SuiteTests.cmake); emptied so the count is this run's.
RESULTS="$ROOT/$BUILD_DIR/test-results"
rm -rf "$RESULTS"
test_start=$SECONDS
report_seconds() {
  local rc=$?
  fb_stop_server
  bash "$ROOT/scripts/count-cases.sh" "$RESULTS" || true
  echo "build: ${build_seconds} s, tests: $((SECONDS - test_start)) s (${JOBS:-$(nproc)} jobs)"
  return $rc
}
trap report_seconds EXIT
fb_start_server

cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 --no-tests=error -j "${JOBS:-$(nproc)}" -LE bench "$@"
