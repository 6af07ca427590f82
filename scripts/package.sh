#!/usr/bin/env bash
# Makes the Debian packages with CPack into build/packages/, from the build the tests run (scripts/configure.sh):
# cpl-qav510 (the panel, the link library, qav510 and the operator's guide), qav510-sim (the relay
# simulator) and libqav508dll-dev (the library's header and CMake package).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh
source scripts/configure.sh
cmake --build "$build_dir" -j2 --target qav_packaged
rm -rf "$build_dir/packages"
(cd "$build_dir" && cpack -B "$PWD/packages")
rm -rf "$build_dir/packages/_CPack_Packages"
ls -l "$build_dir"/packages/*.deb
