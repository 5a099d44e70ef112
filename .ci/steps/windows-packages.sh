#!/usr/bin/env bash
# The Windows packages, made from the cross build in build/windows: the
# .zip and the NSIS installer, then tests/packaging/windows_packages_test.py
# (the zip's files; the installer, the installed program given a picture and
# the uninstaller under Wine). Needs the README's build first, with
# g++-mingw-w64-x86-64, nsis and wine32:i386 installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${CARRELUNE_BUILD_DIR:-build}
version=$(sed -n 's/^project(carrelune VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "windows-packages: no version in CMakeLists.txt" >&2; exit 1; }
if [ ! -f "$build/windows/CMakeCache.txt" ]; then
  echo "windows-packages: $build/windows not configured: the README's build makes it when g++-mingw-w64-x86-64 is installed" >&2
  exit 1
fi
cmake --build "$build" --target package_windows
python3 -B tests/packaging/windows_packages_test.py "$build/windows/carrelune-$version-win64.zip" \
  "$build/windows/carrelune-$version-win64.exe" "$build/carrelune" "$build/tests/e2e-output/windows_packages"
