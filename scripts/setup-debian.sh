#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the demo and the Debian packages need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libmodbus-dev libmosquitto-dev
  qt6-base-dev qt6-translations-l10n libxlsxwriter-dev libsqlite3-dev
  socat xvfb xauth mosquitto mosquitto-clients prometheus sqlite3
  python3 python3-pymodbus python3-serial-asyncio python3-openpyxl
  dpkg-dev scdoc lintian desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
