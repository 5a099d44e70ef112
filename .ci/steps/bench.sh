#!/usr/bin/env bash
# Benchmarks: each runs once, briefly, so that they keep building and their
# output checks keep passing; the timings are not judged here. Then every
# sheet of the checksum set must still be the one saved in bench/.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -x build/bench/carrelune_bench ]; then
  echo "bench: Google Benchmark not found, benchmarks not built"
  exit 1
fi
build/bench/carrelune_bench --benchmark_min_time=0.01 --benchmark_color=false
build/bench/carrelune_sheet_digest bench/sheet_digests.txt
