#!/usr/bin/env bash
# memcheck over whole runs of build/carrelune in the terminal, one fresh
# folder each: cancel, pictures read (both answers to the question, 1 and
# 24 bits, 12-pixel cells), the puzzle sheet drawn again with givens,
# refusals, a missing file, unwritable outputs.
# Any memory error or leak fails the step, and so does a run whose files
# are not what it should have left.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=${CARRELUNE_BUILD_DIR:-build}
seeds=$build/fuzz/carrelune_seed_pictures
for program in "$build/carrelune" "$seeds"; do
  [ -x "$program" ] || { echo "valgrind: $program not built; run the README's build first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
# Everything the runs use lies in one folder that an unprivileged user can
# read, the program included, wherever the checkout is.
chmod 755 "$work"
mkdir -m 777 "$work/logs"
cp "$build/carrelune" "$work/carrelune"
exe=$work/carrelune
"$seeds" "$work/pictures" > /dev/null
chmod -R a+rX "$work/pictures"
suite=$root/../shared/bmpsuite

# Terminal dialogs even where a graphical build could open a display.
unset DISPLAY WAYLAND_DISPLAY

runs=0
# check NAME ANSWERS EXPECTED_FILES SAYS [PREFIX...]: runs the program with
# the lines of ANSWERS on its input; EXPECTED_FILES lists the files it must
# leave ("-" for none) and SAYS is a text its output must contain. PREFIX
# runs before valgrind, for instance to change the user.
check() {
  local name=$1 answers=$2 expected=$3 says=$4
  shift 4
  local dir="$work/run-$runs"
  runs=$((runs + 1))
  mkdir -m 777 "$dir"
  local status=0
  (cd "$dir" && printf '%b' "$answers" | "$@" valgrind --quiet --error-exitcode=99 --leak-check=full \
      --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect \
      --track-origins=yes --log-file="$work/logs/valgrind-$runs.log" "$exe" > "$work/out-$runs.txt") || status=$?
  local files
  files=$(cd "$dir" && ls | tr '\n' ' ' | sed 's/ $//')
  [ -n "$files" ] || files=-
  if [ "$status" -ne 0 ] || [ -s "$work/logs/valgrind-$runs.log" ] || [ "$files" != "$expected" ] ||
    ! grep -qF "$says" "$work/out-$runs.txt"; then
    echo "valgrind: $name: status $status, files '$files' (expected '$expected'), expected to say '$says'" >&2
    cat "$work/logs/valgrind-$runs.log" "$work/out-$runs.txt" >&2
    exit 1
  fi
  echo "valgrind: $name: clean"
}

pictures=$work/pictures
all="out.bmp out.html solution.bmp"
success="Fichiers créés avec succès ! :)"
check "cancel" '\n' - "Bye ! :)"
check "1 bit, partial last group" "$pictures/mono-w33.bmp\n\n" "$all" "$success"
check "1 bit, question answered yes" "$pictures/mono-mostly-white.bmp\no\n\n" "$all" "inverser les couleurs"
check "1 bit, question answered no" "$pictures/mono-mostly-white.bmp\nn\n\n" "$all" "$success"
check "offer of givens answered yes" "$pictures/mono-w33.bmp\nn\n\no\n" "$all" "ces cases noircies ?"
check "1 bit, core header" "$pictures/mono-core.bmp\n\n" "$all" "$success"
check "24 bits, top-down" "$pictures/rgb-topdown.bmp\n\n" "$all" "$success"
check "12-pixel cells" "$pictures/mono-wide.bmp\n\n" "$all" "$success"
check "8 bits refused" "$pictures/header-8bit.bmp\n\n" out.html "Image BMP 8 bits"
check "missing file, then cancel" "$work/none.bmp\n\n" - "Fichier introuvable."
if [ -d "$suite" ]; then
  check "suite: 24 bits, V5 header" "$suite/q/rgb24prof.bmp\n\n" "$all" "$success"
  check "suite: cut in its rows" "$suite/b/shortfile.bmp\n\n" out.html "pas une image BMP valide"
  check "suite: 3000000 x 2000000" "$suite/b/reallybig.bmp\n\n" out.html "Image trop grande"
fi
# Outputs that cannot be written: out.bmp taken by a folder (the sheets go as
# a pair, so no solution.bmp stays either), and a read-only folder (as an
# unprivileged user when root, whom permission bits do not stop).
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  as_user=()
fi
check "out.bmp is a folder" "$pictures/mono-w7.bmp\n\n\n" "out.bmp out.html" "Impossible d'écrire le fichier out.bmp." \
  sh -c 'mkdir out.bmp && exec "$@"' sh
check "read-only folder" "$pictures/mono-w7.bmp\n\n\n" - "Impossible d'écrire le fichier out.html." \
  sh -c 'chmod 555 . && exec "$@"' sh "${as_user[@]}"
echo "valgrind: $runs runs, no error and no leak"
