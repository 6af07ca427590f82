#!/usr/bin/env bash
# Makes the Debian packages with CPack into build/packages/, from the build the tests run (scripts/configure.sh):
# libqav508dll1 (the link library), cpl-qav510 (the panel, qav510, qav510-profile and the operator's guide),
# qav510-sim (the relay simulator) and libqav508dll-dev (the library's header, CMake and pkg-config files).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh
source scripts/configure.sh
cmake --build "$build_dir" -j2 --target qav_packaged
rm -rf "$build_dir/packages"
(cd "$build_dir" && cpack -B "$PWD/packages")
rm -rf "$build_dir/packages/_CPack_Packages"
ls -l "$build_dir"/packages/*.deb
