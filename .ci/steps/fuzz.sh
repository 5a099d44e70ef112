#!/usr/bin/env bash
# Each fuzz target for a bounded time (FUZZ_SECONDS, 60 by default), all at
# once. Any crash, sanitizer report, leak, failed check, input slower than
# the timeout or memory beyond the limit fails the step; libFuzzer saves the
# input under build-fuzz/artifacts, to be kept in tests/regressions once fixed.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-60}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCARRELUNE_WERROR=ON -DCARRELUNE_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build build-fuzz -j"$(nproc)" --target carrelune_fuzz_reader carrelune_fuzz_png carrelune_fuzz_pipeline carrelune_fuzz_solve \
  carrelune_seed_pictures
root=$(pwd)/build-fuzz
rm -rf "$root/seeds" "$root/artifacts"
mkdir -p "$root/artifacts" "$root/corpus/reader" "$root/corpus/png" "$root/corpus/pipeline" "$root/corpus/solve"
fuzz/make_seed_corpus.sh "$root/fuzz/carrelune_seed_pictures" "$root/seeds"

# The reader decides from the header before it allocates, and pictures are at
# most 999 x 999, so an input takes milliseconds: 5 s is a hang. The pipeline
# target bounds the pictures it draws (see pipeline_target.cpp); its inputs
# may be as long as the suite's 24-bit files. The puzzle check target reads
# at most a few hundred bytes of an input and bounds its own work. The PNG
# target decodes a picture twice (row by row, then whole): PNG pictures are
# at most 999 x 999 too, so it has the reader's timeout.
export ASAN_OPTIONS=detect_leaks=1
pids=()
for target in reader png pipeline solve; do
  case $target in
    pipeline) max_len=32768 ;;
    solve) max_len=1024 ;;
    *) max_len=65536 ;;
  esac
  (cd "$root/artifacts" &&
    "$root/fuzz/carrelune_fuzz_$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 \
      -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$root/artifacts/$target-" \
      "$root/corpus/$target" "$root/seeds" > "$root/fuzz-$target.log" 2>&1) &
  pids+=($!)
done
status=0
for i in 0 1 2 3; do
  wait "${pids[$i]}" || status=1
done
for target in reader png pipeline solve; do
  echo "-- fuzz $target"
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)|Done [0-9]+ runs' \
    "$root/fuzz-$target.log" || true
done
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$root/artifacts")" ]; then
  echo "fuzz: a target failed; inputs in build-fuzz/artifacts:" >&2
  ls -l "$root/artifacts" >&2
  tail -n 60 "$root"/fuzz-*.log >&2
  exit 1
fi
