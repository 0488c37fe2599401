#!/usr/bin/env bash
# Configures and builds the project into ${BUILD_DIR:-build} with Ninja and ccache: every target, or only the targets
# named as arguments (and what they need).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
export CCACHE_BASEDIR=$PWD
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/vamo-ccache}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-12G}
# Debug info would put the build folder into every cache key: worktrees and fresh clones share hits without it.
export CCACHE_NOHASHDIR=1
# VAMO_WARNINGS_AS_ERRORS=ON (CI) makes every compiler warning an error, also in a build folder configured before.
options=()
if [ -n "${VAMO_WARNINGS_AS_ERRORS:-}" ]; then options+=(-DVAMO_WARNINGS_AS_ERRORS="$VAMO_WARNINGS_AS_ERRORS"); fi
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "${options[@]}" >/dev/null
elif ((${#options[@]})); then
  cmake -S . -B "$BUILD_DIR" "${options[@]}" >/dev/null
fi
if (($#)); then
  cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target "$@"
else
  cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}"
fi
