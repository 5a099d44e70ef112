#!/usr/bin/env bash
# Builds the seed corpus of the fuzz targets in the folder given: the
# pictures of carrelune_seed_pictures, the public BMP Suite and PNG Suite
# beside the project (../shared/bmpsuite and ../shared/pngsuite, when they
# are there) and the regression inputs.
#   fuzz/make_seed_corpus.sh SEED_PICTURES_PROGRAM FOLDER
set -euo pipefail
program=$1
folder=$2
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$folder"
"$program" "$folder"
suite="$root/../shared/bmpsuite"
if [ -d "$suite" ]; then
  for file in "$suite"/[gqb]/*.bmp; do
    kind=$(basename "$(dirname "$file")")
    cp "$file" "$folder/suite-$kind-$(basename "$file")"
  done
else
  echo "make_seed_corpus: no BMP Suite at ../shared/bmpsuite; seeding without it" >&2
fi
pngsuite="$root/../shared/pngsuite"
if [ -d "$pngsuite" ]; then
  for file in "$pngsuite"/*.png; do
    cp "$file" "$folder/pngsuite-$(basename "$file")"
  done
else
  echo "make_seed_corpus: no PNG Suite at ../shared/pngsuite; seeding without it" >&2
fi
for file in "$root"/tests/regressions/*; do
  [ -f "$file" ] && [ "$(basename "$file")" != README.md ] && cp "$file" "$folder/regression-$(basename "$file")"
done
echo "make_seed_corpus: $(find "$folder" -type f | wc -l) seeds in $folder"
