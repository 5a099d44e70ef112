#!/bin/sh
# Runs the Windows worker threads' check under Wine, in a Wine prefix of its
# own. Usage: run_workers_check.sh CHECK_EXE PREFIX_FOLDER
# Exits 77 (skipped) when the program or Wine is missing, unless CI=true.
exe=$1
prefix=$2
skip() {
  echo "windows_workers: SKIPPED: $1"
  [ "$CI" = true ] && exit 1
  exit 77
}
[ -f "$exe" ] || skip "$exe not built (install g++-mingw-w64-x86-64)"
command -v wine > /dev/null 2>&1 || skip "wine not installed (Debian: wine, wine64)"
mkdir -p "$prefix"
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" exec wine "$exe"
