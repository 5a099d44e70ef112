#!/usr/bin/env bash
# The tests of line logic's worker threads again, built with clang and
# ThreadSanitizer, stopping at the first report: the threads read the board
# that the caller changes between rounds, and a race there would change no
# result in most runs. A test binary of its own, since the suite's replaces
# operator new, which ThreadSanitizer's runtime defines as well.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-tsan
mkdir -p "$out"
solve_sources=$(ls src/solve/*.cpp)
clang++ -std=c++20 -O1 -g -fsanitize=thread -fno-omit-frame-pointer -Wall -Wextra -Werror \
  -Isrc -Itests -o "$out/workers_tests" tests/solve_workers_test.cpp \
  src/core/workers_std.cpp src/core/nonogram.cpp src/puzzle/clues.cpp $solve_sources \
  -lgtest -lgtest_main -pthread
TSAN_OPTIONS=halt_on_error=1:abort_on_error=1 "$out/workers_tests"
