#!/usr/bin/env bash
# Checks that the C++ sources are formatted as .clang-format says, then builds
# and runs the whole test suite twice: a g++ build as shipped, then a clang++
# build under AddressSanitizer and UndefinedBehaviorSanitizer. The exit status
# is non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/setup.sh" "$root/build" -DCMAKE_CXX_COMPILER=g++

# The version Debian ships beside clang 14: other versions format some
# constructs differently.
echo "== Formatting (clang-format 14)"
find "$root"/{util,opentype,tool,tests,bench,fuzz,cmake} -name '*.h' -o -name '*.cpp' |
  xargs clang-format-14 --style=file --dry-run --Werror
echo "== Test suite (g++)"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs"

"$root/scripts/setup.sh" "$root/build-sanitize" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DQUILVANE_SANITIZE=address,undefined
echo "== Test suite (clang++, AddressSanitizer and UndefinedBehaviorSanitizer)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$jobs"
