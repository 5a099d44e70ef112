#!/usr/bin/env bash
# The whole test suite again, built with clang and AddressSanitizer plus
# UndefinedBehaviorSanitizer (leaks included), stopping at the first report.
set -euo pipefail
cd "$(dirname "$0")/../.."
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCARRELUNE_WERROR=ON -DCARRELUNE_FUZZ=OFF
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# GTK's libraries hold memory to the end of the process on purpose.
export LSAN_OPTIONS=suppressions=$PWD/tests/e2e/lsan-gtk.supp
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
