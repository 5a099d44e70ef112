#!/usr/bin/env bash
# The Linux packages, made the README's way: its package command, run in a
# fresh copy of the checkout (the files a clone would have, no build
# folder), must write the .deb and the .tar.gz into that copy's build/ and
# nowhere else. The .deb must hold the GTK module and recommend GTK, be
# clean under lintian, install with dpkg -i, bring a menu entry that
# desktop-file-validate accepts without a word, run from /usr/bin in the
# terminal with and without a picture argument and in its GTK dialogs once
# (the module found in /usr/lib/carrelune), say its version, have its
# manual page found by man in English and in French, and leave nothing
# behind after dpkg -r. The .deb must depend on libspng, and both programs
# must read a PNG picture into the same sheets as the BMP one (the .tar.gz
# does not carry libspng: it uses the system's). The .tar.gz must hold the
# same program and run from wherever it is unpacked, its GTK dialogs
# included. A build
# without GTK must be refused a package, before anything is packed.
#
# Installs into the system and removes again: for CI or a machine of your
# own, as root. Every check runs even when one before it failed; the step
# fails at the end if any did. Everything is kept in build-deb/.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
version=$(sed -n 's/^project(carrelune VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "linux-packages: no version in CMakeLists.txt" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "linux-packages: dpkg -i needs root" >&2; exit 1; }
package_command=$(sed -n '/<!-- package-command -->/,/<!-- end -->/p' README.md | grep -v '^<!--' | grep -v '^```' |
  grep -v '^$')
[ -n "$package_command" ] || { echo "linux-packages: no package command found in README.md" >&2; exit 1; }

step=$root/build-deb
rm -rf "$step"
mkdir "$step"
# The tracked files and those git would add, as they stand, without
# anything it ignores.
clone=$step/clone
bash .ci/fresh-copy.sh "$clone"
before=$(ls -A "$clone")
# Warnings are errors here as in the rest of CI; the README's command passes
# its arguments on to CMake.
echo "+ $package_command -DCARRELUNE_WERROR=ON"
(cd "$clone" && bash -c "set -e; $package_command -DCARRELUNE_WERROR=ON")
deb=$clone/build/carrelune_${version}_$(dpkg --print-architecture).deb
tarball=$clone/build/carrelune-$version-Linux.tar.gz

work=$(mktemp -d)
installed=no
cleanup() {
  [ "$installed" = yes ] && dpkg -r carrelune > /dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
failures=()
check() {
  local name=$1
  shift
  if "$@"; then
    echo "linux-packages: $name: ok"
  else
    echo "linux-packages: $name: FAILED" >&2
    failures+=("$name")
  fi
}

# A picture with black in the majority (no question), from the desktop tests.
python3 -B -c "import sys; sys.path.insert(0, 'tests/e2e'); import desktop_harness as h
open(sys.argv[1], 'wb').write(h.mono_bmp(h.MONO_PICTURE))
open(sys.argv[2], 'wb').write(h.rgba_png(h.MONO_PICTURE))" "$work/mono.bmp" "$work/mono.png"
success="Fichiers créés avec succès ! :)"

# run_session NAME PROGRAM [ARGUMENT]: one terminal run in a fresh folder,
# the picture typed at the prompt when no argument is given, Enter for
# every box; the three files and the success box must be there.
run_session() {
  local name=$1 program=$2 folder=$work/$1
  shift 2
  mkdir "$folder"
  local input='\n\n\n'
  [ $# -eq 0 ] && input="$work/mono.bmp\n$input"
  local status=0
  (cd "$folder" && printf '%b' "$input" | env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@" > "$work/$name.txt" 2>&1) ||
    status=$?
  local files
  files=$(cd "$folder" && ls | tr '\n' ' ')
  if [ "$status" -ne 0 ] || [ "$files" != "out.bmp out.html solution.bmp " ] || ! grep -qF "$success" "$work/$name.txt"; then
    echo "$name: status $status, files '$files'; it printed:" >&2
    cat "$work/$name.txt" >&2
    return 1
  fi
}

same_files() {
  local folder
  for folder in "$@"; do
    cmp -s "$work/prompt/out.bmp" "$folder/out.bmp" && cmp -s "$work/prompt/solution.bmp" "$folder/solution.bmp" ||
      { echo "$folder: other sheets than the run with the prompt" >&2; return 1; }
  done
}

packages_in_build() {
  local path
  for path in "$deb" "$tarball"; do
    [ -f "$path" ] || { echo "no $path" >&2; return 1; }
  done
  # Nothing beside build/ at the top of the checkout, CPack's work folder
  # included.
  local after
  after=$(ls -A "$clone" | grep -vx build)
  [ "$after" = "$before" ] ||
    { echo "the top of the checkout holds" $after "besides build, before" $before >&2; return 1; }
}

deb_holds_gtk() {
  local listing
  listing=$(dpkg-deb -c "$deb")
  grep -q ' \./usr/lib/carrelune/carrelune-gtk\.so$' <<< "$listing" ||
    { echo "$deb lacks /usr/lib/carrelune/carrelune-gtk.so" >&2; return 1; }
  local recommends
  recommends=$(dpkg-deb -f "$deb" Recommends)
  grep -Eq '(^|, )libgtk-3-0( |,|$)' <<< "$recommends" ||
    { echo "$deb recommends '$recommends', not libgtk-3-0" >&2; return 1; }
}

# PNG pictures are decoded by the system's libspng.
deb_depends_on_libspng() {
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -Eq '(^|, )libspng0( |,|$)' <<< "$depends" ||
    { echo "$deb depends on '$depends', not libspng0" >&2; return 1; }
}

# A build folder without the GTK module: cpack stops before packing, says
# why, and makes no package.
refused_without_gtk() {
  local folder=$step/without-gtk
  cmake -S "$clone" -B "$folder" -DCARRELUNE_GTK=OFF -DCARRELUNE_WINDOWS=OFF -DBUILD_TESTING=OFF > "$step/without-gtk.log"
  if (cd "$step" && cpack --config "$folder/CPackConfig.cmake" >> "$step/without-gtk.log" 2>&1); then
    echo "cpack made packages without the GTK module" >&2
    return 1
  fi
  grep -q "no GTK module in this build" "$step/without-gtk.log" ||
    { cat "$step/without-gtk.log" >&2; return 1; }
  [ -z "$(find "$folder" "$step" -maxdepth 1 -name 'carrelune*' \( -name '*.deb' -o -name '*.tar.gz' \))" ]
}

menu_entry_valid() {
  local said
  said=$(desktop-file-validate /usr/share/applications/carrelune.desktop 2>&1) ||
    { echo "desktop-file-validate failed: $said" >&2; return 1; }
  [ -z "$said" ] || { echo "desktop-file-validate: $said" >&2; return 1; }
}

lintian_clean() {
  # Errors and warnings fail; the informational tags are explained in docs/design.md.
  lintian --fail-on error,warning --info "$deb"
}

tarball_holds() {
  local listing
  listing=$(tar tzf "$tarball")
  local path
  for path in bin/carrelune lib/carrelune/carrelune-gtk.so share/applications/carrelune.desktop \
    share/man/man1/carrelune.1.gz share/man/fr/man1/carrelune.1.gz share/doc/carrelune/README.md share/doc/carrelune/LICENSE \
    share/icons/hicolor/256x256/apps/carrelune.png share/icons/hicolor/scalable/apps/carrelune.svg; do
    grep -qx "carrelune-$version-Linux/$path" <<< "$listing" || { echo "$tarball lacks $path" >&2; return 1; }
  done
  mkdir "$work/unpacked" && tar xzf "$tarball" -C "$work/unpacked"
}

# man finds the English page; the French one is where man looks for a
# French locale (fr/man1, which needs that locale installed to be looked up
# by name), and reads in French.
manual_pages_found() {
  local found french=/usr/share/man/fr/man1/carrelune.1.gz
  found=$(man -w carrelune) || { echo "man finds no page carrelune" >&2; return 1; }
  [ "$found" = /usr/share/man/man1/carrelune.1.gz ] || { echo "man -w carrelune: $found" >&2; return 1; }
  dpkg -L carrelune | grep -qx "$french" || { echo "the .deb does not install $french" >&2; return 1; }
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$french" | grep -q '^NOM$' || { echo "$french is not the French page" >&2; return 1; }
}

version_matches() {
  local said
  said=$(/usr/bin/carrelune --version) || return 1
  [ "$said" = "carrelune $version" ] || { echo "--version says '$said', expected 'carrelune $version'" >&2; return 1; }
  [ "$(dpkg-query -W -f='${Version}' carrelune)" = "$version" ]
}

# gtk_once PROGRAM NAME: the desktop tests' "mono" case in the GTK dialogs,
# which the program shows only when it finds its module beside itself.
gtk_once() {
  CARRELUNE_E2E_CASES=mono python3 -B tests/e2e/gtk_e2e.py "$1" gtk "$step/e2e-output/$2"
}

removed_cleanly() {
  dpkg -L carrelune > "$work/installed-files.txt"
  dpkg -r carrelune > /dev/null
  installed=no
  local path left=0
  while read -r path; do
    # Folders such as /usr/share/man are shared with other packages.
    if [ -f "$path" ] || [ -L "$path" ]; then
      echo "left after dpkg -r: $path" >&2
      left=1
    fi
  done < "$work/installed-files.txt"
  for path in /usr/lib/carrelune /usr/share/doc/carrelune; do
    [ -e "$path" ] && { echo "left after dpkg -r: $path" >&2; left=1; }
  done
  [ "$(dpkg-query -W -f='${Status}' carrelune 2>/dev/null || true)" != "install ok installed" ] || left=1
  return "$left"
}

check "packages in build/ alone" packages_in_build
check ".deb holds the GTK module and recommends GTK" deb_holds_gtk
check ".deb depends on libspng" deb_depends_on_libspng
check "no package without GTK" refused_without_gtk
check "lintian" lintian_clean
check "tar.gz contents" tarball_holds
unpacked=$work/unpacked/carrelune-$version-Linux/bin/carrelune
check "tar.gz program, picture typed" run_session tarball "$unpacked"
check "tar.gz program, PNG picture argument" run_session tarball_png "$unpacked" "$work/mono.png"
check "GTK dialogs of the tar.gz program" gtk_once "$unpacked" gtk_e2e_unpacked
dpkg -i "$deb"
installed=yes
echo "linux-packages: Depends: $(dpkg-query -W -f='${Depends}' carrelune)"
echo "linux-packages: Recommends: $(dpkg-query -W -f='${Recommends}' carrelune)"
check "menu entry valid, without a hint" menu_entry_valid
check "installed program, picture typed" run_session prompt /usr/bin/carrelune
check "installed program, picture argument" run_session argument /usr/bin/carrelune "$work/mono.bmp"
check "installed program, PNG picture argument" run_session png_argument /usr/bin/carrelune "$work/mono.png"
check "same sheets each way" same_files "$work/argument" "$work/tarball" "$work/tarball_png" "$work/png_argument"
check "--version" version_matches
check "both manual pages installed" manual_pages_found
check "GTK dialogs of the installed program" gtk_once /usr/bin/carrelune gtk_e2e_installed
check "dpkg -r removes every file" removed_cleanly

if [ "${#failures[@]}" -ne 0 ]; then
  echo "linux-packages: failed: $(printf '%s; ' "${failures[@]}")" >&2
  exit 1
fi
echo "linux-packages: $deb and $tarball: all checks passed"
