#!/usr/bin/env bash
# Builds one fuzz target with clang++, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes it for the given number of seconds on
# one core:
#   fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# TARGET is one of font_round_trip, conversion, conversion_switches,
# unicode_data, glyph_names, unicode_ranges, shaping. The corpus grows in
# build-fuzz/corpus/TARGET from the seeds that fuzz/make-seeds.sh assembles in
# build-fuzz/seeds/ on the first run (delete that folder to assemble them
# again) and from the regression inputs. Inputs that fail land in
# build-fuzz/artifacts/TARGET/ and belong, once fixed, in
# fuzz/regressions/TARGET/. The exit status is non-zero when a fault was found.
set -euo pipefail
if (($# < 2)); then
  sed -n '2,12p' "$0" >&2
  exit 2
fi
target="$1"
seconds="$2"
shift 2
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"

# Several targets may be started at once: one at a time configures and builds.
mkdir -p "$build"
exec 9>"$build/.run.lock"
flock 9
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILVANE_TESTS=OFF -DQUILVANE_FUZZ=ON -DQUILVANE_SANITIZE=address,undefined >/dev/null
cmake --build "$build" --target "fuzz_$target"
if [[ ! -d $build/seeds ]]; then
  "$root/fuzz/make-seeds.sh" "$build/seeds.new"
  mv "$build/seeds.new" "$build/seeds"
fi
flock -u 9
exec 9>&-
corpus="$build/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
# A target's regression folder exists once a fixed input is kept there; the
# test suite fails on an empty one, so it is read but not made here.
regressions=()
[[ -d $root/fuzz/regressions/$target ]] && regressions=("$root/fuzz/regressions/$target")

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# New inputs go to the first folder; the seeds and the regression inputs are
# only read. Standard output is closed: the conversion prints its lines.
exec "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -malloc_limit_mb=512 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" \
  "$corpus" "$build/seeds/$target" "${regressions[@]}"
