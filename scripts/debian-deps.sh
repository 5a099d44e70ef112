#!/usr/bin/env bash
# Installs the Debian packages that the build and the test suite need, and
# only those that are missing (nothing is fetched when all are there).
#   --packages  the build and what the Linux packages need instead of the
#               tests: GTK 3's development files (the packages hold the GTK
#               module) and dpkg-dev (the .deb); for scripts/make-packages.sh
#   --all       also the packages of the optional tests: benchmarks, desktop
#               end-to-end tests, fuzzing, sanitizers, packaging (listed in
#               .ci/packages.d).
set -euo pipefail
cd "$(dirname "$0")/.."

# python3 draws the icon at build time and runs the script tests; libspng
# decodes PNG pictures.
packages=(g++ cmake make pkg-config python3 libspng-dev)
case "${1:-}" in
  "")
    packages+=(libgtest-dev libgmock-dev)
    ;;
  --packages)
    packages+=(libgtk-3-dev dpkg-dev)
    ;;
  --all)
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev)
    for list in .ci/packages.d/*.txt; do
      [ -e "$list" ] || continue
      while read -r package _; do
        [ -n "$package" ] && packages+=("$package")
      done < <(sed 's/#.*//' "$list")
    done
    ;;
  *)
    echo "usage: $0 [--packages | --all]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
# A package of another architecture (wine32:i386) needs that architecture
# known to dpkg before the package lists are fetched.
for package in "${missing[@]}"; do
  case "$package" in
    *:*)
      arch=${package##*:}
      if [ "$arch" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        "${as_root[@]}" dpkg --add-architecture "$arch"
      fi
      ;;
  esac
done
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
