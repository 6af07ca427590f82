#!/usr/bin/env bash
# Builds a release with Debian's compiler flags and makes the Debian packages with CPack into
# build-release/packages/: cpl-qav510 (the panel, the link library, qav510 and the operator's guide),
# qav510-sim (the relay simulator) and libqav508dll-dev (the library's header and CMake package).
#
# Environment: QAV_MAINTAINER ("Name <address>", the packages' Maintainer field; default in packaging/).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh

dir=build-release
# The last commit's time stamps the changelog and the metainfo, so that a rebuild gives the same packages.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
# Debian's optimisation and hardening flags, as its own packages are built with, all hardening on.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
options=(
  -DCMAKE_BUILD_TYPE=None
  "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CFLAGS) $cppflags"
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $cppflags"
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
  "-DCMAKE_SHARED_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
  -DCMAKE_INSTALL_PREFIX=/usr
  -DQAV_BUILD_TESTS=OFF
  -DQAV_BUILD_BENCH=OFF
)
[ -z "${QAV_MAINTAINER:-}" ] || options+=("-DQAV_MAINTAINER=$QAV_MAINTAINER")
cmake -S . -B "$dir" -G Ninja "${options[@]}"
cmake --build "$dir" -j2
rm -rf "$dir/packages"
(cd "$dir" && cpack -B "$PWD/packages")
rm -rf "$dir/packages/_CPack_Packages"
ls -l "$dir"/packages/*.deb
