#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a g++ build as shipped, then a
# clang++ build under AddressSanitizer and UndefinedBehaviorSanitizer. The
# exit status is non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/setup.sh" "$root/build" -DCMAKE_CXX_COMPILER=g++
echo "== Test suite (g++)"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs"

"$root/scripts/setup.sh" "$root/build-sanitize" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DQUILVANE_SANITIZE=address,undefined
echo "== Test suite (clang++, AddressSanitizer and UndefinedBehaviorSanitizer)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$jobs"
