#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the program and starts it on the demo client (embedded database).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# shellcheck source=scripts/firebird.sh
. scripts/firebird.sh
fb_configure
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/db/install-udf.sh" ]; then "$BUILD_DIR/db/install-udf.sh"; fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display (DISPLAY and WAYLAND_DISPLAY are unset): vamo is a desktop program and needs one."
  echo "Start it from a desktop session, or under a virtual display: xvfb-run -a bash scripts/run.sh"
  exit 1
fi
export VAMO_HOME=${VAMO_HOME:-$HOME/.local/share/vamo}
mkdir -p "$VAMO_HOME"
exec "$BUILD_DIR/app/vamo"
