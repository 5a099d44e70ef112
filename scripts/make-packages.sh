#!/usr/bin/env bash
# Makes the Linux packages from a checkout, as a Debian packager would, and
# writes them into build/: carrelune_<version>_<arch>.deb and
# carrelune-<version>-Linux.tar.gz.
#
# It first installs what it needs (scripts/debian-deps.sh --packages, with
# sudo unless you are root: the compiler, CMake, GTK 3's development files,
# dpkg-dev), then configures a release build of its own in
# build/package-build, from scratch each time, with Debian's build flags
# (as dpkg-buildpackage sets them) and /usr as the prefix; builds the
# program, its GTK module and its icons; and packs them. cpack refuses a
# package without the GTK module (cmake/cpack.cmake), whose menu entry would
# start a program with no window. Any arguments are passed on to CMake's
# configure step (CI adds -DCARRELUNE_WERROR=ON).
#   bash scripts/make-packages.sh [CMAKE_OPTION...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/debian-deps.sh --packages

build=build/package-build
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
# CMake reads CXXFLAGS and LDFLAGS from the environment, not CPPFLAGS.
export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
rm -rf "$build"
# Only what the packages hold is built: cpack builds nothing more itself.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCARRELUNE_GTK=ON \
  -DCARRELUNE_WINDOWS=OFF -DBUILD_TESTING=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$@"
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target carrelune carrelune_icons
cpack --config "$build/CPackConfig.cmake" -G "DEB;TGZ" -B build
