#!/usr/bin/env bash
# fresh-copy.sh FOLDER: copies into FOLDER (made here, and empty) the files a
# fresh clone of the checkout would have, as they stand: the tracked files
# and those git would add, without anything it ignores (no build folder).
set -euo pipefail
folder=$1
cd "$(dirname "$0")/.."
mkdir "$folder"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' path; do
    if [ -e "$path" ] || [ -L "$path" ]; then printf '%s\0' "$path"; fi
  done | tar --null -T - -cf - | tar -xf - -C "$folder"
