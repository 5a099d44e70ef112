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
for tool in wine wineboot wineserver; do
  command -v $tool > /dev/null 2>&1 || skip "$tool not installed (Debian: wine, wine64)"
done
mkdir -p "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix is made first and Wine's server waited for, as the other Wine
# tests do: a first run that makes the prefix while it starts the program
# now and then fails to start it ("Application could not be started").
wineboot --init || { echo "windows_workers: wineboot --init failed"; exit 1; }
wineserver --wait
exec wine "$exe"
