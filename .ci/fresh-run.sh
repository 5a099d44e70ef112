#!/usr/bin/env bash
# The README's run command as a new user meets it: the very first command in
# a fresh copy of the checkout (the files a clone would have, no build
# folder), before anything else of CI has installed a package. It must
# install what it needs itself, build the program with its GTK dialogs, and
# run it: here at the terminal (no display), the sample picture typed at the
# prompt, "n" answered to the swap question and Enter to every box. The
# three files must be written, the success box shown, and configure must
# have found everything the dialogs and their end-to-end test need, so that
# nothing is left to install by hand.
#
# Run by .ci/run first; as root or with sudo, since the run command installs
# Debian's packages. Everything is kept in build-fresh/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
run_command=$(sed -n '/<!-- run-command -->/,/<!-- end -->/p' README.md | grep -v '^<!--' | grep -v '^```' |
  grep -v '^$')
[ -n "$run_command" ] || { echo "fresh-run: no run command found in README.md" >&2; exit 1; }
case "$run_command" in
  *scripts/debian-deps.sh*) ;;
  *) echo "fresh-run: the run command installs nothing first: $run_command" >&2; exit 1 ;;
esac

step=$root/build-fresh
rm -rf "$step"
mkdir "$step"
clone=$step/clone
bash .ci/fresh-copy.sh "$clone"

picture=docs/sample-boat.bmp
[ -f "$clone/$picture" ] || { echo "fresh-run: no $picture in the checkout" >&2; exit 1; }
echo "+ $run_command"
status=0
(cd "$clone" && printf '%s\nn\n\n\n' "$picture" |
  env -u DISPLAY -u WAYLAND_DISPLAY bash -c "set -e; $run_command" > "$step/run.log" 2>&1) || status=$?
cat "$step/run.log"

failures=()
[ "$status" -eq 0 ] || failures+=("the run command ended with status $status")
for file in out.bmp solution.bmp out.html; do
  [ -s "$clone/$file" ] || failures+=("no $file in the checkout after the run")
done
grep -qF 'Fichiers créés avec succès ! :)' "$step/run.log" || failures+=("no success box")
grep -qF 'inverser les couleurs ?' "$step/run.log" || failures+=("no swap question")
# The dialogs: the GTK module beside the program, and nothing that configure
# says the dialogs, the icon, PNG pictures, the prompt's line editing or the
# tests of the plain test command lack. (The cross-compiler, Wine and the
# packaging tools are the optional parts that --all installs.)
[ -f "$clone/build/carrelune-gtk.so" ] || failures+=("no GTK module: the program has only its terminal dialogs")
while IFS= read -r line; do
  failures+=("configure: ${line#*carrelune: }")
done < <(grep -E 'carrelune: (gtk_e2e|imagemagick_interop) will be skipped|carrelune: (gtk\+-3\.0|python3) not found|carrelune: .*(spng|libedit).* not found' \
  "$step/run.log" || true)

if [ "${#failures[@]}" -ne 0 ]; then
  printf 'fresh-run: FAILED: %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "fresh-run: the README's run command installed what it needed, built the dialogs and made both sheets"
