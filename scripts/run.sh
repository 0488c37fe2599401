#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the programs (no test program), creates the demo client "Muster GmbH"
# when the data root (VAMO_HOME) has no client, and starts the program (embedded database).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# shellcheck source=scripts/firebird.sh
. scripts/firebird.sh
fb_configure
# Only what the program needs: the programs, plug-ins and server-function library, no test program.
bash scripts/build.sh programs
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/db/install-udf.sh" ]; then "$BUILD_DIR/db/install-udf.sh"; fi

export VAMO_HOME=${VAMO_HOME:-$HOME/.local/share/vamo}
mkdir -p "$VAMO_HOME"

# The files the program ships (client database structure, default menu, lookup lists) lie in "share" beside the
# executables.
share="$BUILD_DIR/app/share"
mkdir -p "$share"
ln -sfn "$PWD/db/MetaDaten" "$share/MetaDaten"
ln -sfn "$PWD/app/resources/Design" "$share/Design"
ln -sfn "$PWD/app/resources/Grids" "$share/Grids"

# The demo client: created through the new-client code when the data root has no client yet (ADMIN's generated
# password is printed once); a data root with a client is left alone.
"$BUILD_DIR/app/vamoclient" --demo-client

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display (DISPLAY and WAYLAND_DISPLAY are unset): vamo is a desktop program and needs one."
  echo "Start it from a desktop session, or under a virtual display: xvfb-run -a bash scripts/run.sh"
  exit 1
fi
exec "$BUILD_DIR/app/vamo"
