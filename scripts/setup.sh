#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again; downloads nothing but Debian packages.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libqt6svg6
  libgl-dev libxkbcommon-dev
  firebird3.0-server firebird-dev firebird3.0-utils
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsodium-dev libzip-dev unixodbc-dev libsqliteodbc
  xvfb xdotool xauth fonts-dejavu-core fonts-dejavu-extra fonts-liberation2
  poppler-utils qt6-translations-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # The server package asks for a SYSDBA password; let it generate one.
  echo "firebird3.0-server shared/firebird/enabled boolean true" | $SUDO debconf-set-selections 2>/dev/null || true
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
