#!/usr/bin/env bash
# Configures build/, the one build that the tests run, the demo starts and the Debian packages are made from:
# Debian's optimisation and hardening flags, as its own packages are built with, all hardening on, installed
# under /usr. Sourced by test.sh, demo.sh and package.sh, so that none of them rebuilds what another built.
#
# Environment: QAV_MAINTAINER ("Name <address>", the packages' Maintainer field; default in packaging/).
build_dir=build
# The last commit's time stamps the changelog and the metainfo, so that a rebuild gives the same packages.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
configure_options=(
  -DCMAKE_BUILD_TYPE=None
  "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CFLAGS) $cppflags"
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $cppflags"
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
  "-DCMAKE_SHARED_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
  -DCMAKE_INSTALL_PREFIX=/usr
)
[ -z "${QAV_MAINTAINER:-}" ] || configure_options+=("-DQAV_MAINTAINER=$QAV_MAINTAINER")
cmake -S . -B "$build_dir" -G Ninja "${configure_options[@]}"
