#!/usr/bin/env bash
# Installs what building, testing and the demo need, then configures and builds.
# Safe to run again: it installs only what is missing and rebuilds incrementally.
#   scripts/setup.sh [build directory] [extra cmake arguments...]
set -euo pipefail

PACKAGES=(
  # Building: both compilers, the sanitizers' runtime, the format check, the
  # test and benchmark libraries.
  build-essential cmake ninja-build clang libclang-rt-14-dev clang-format-14
  libgtest-dev libbenchmark-dev
  # The Debian package (cpack -G DEB): dpkg-shlibdeps (dpkg-dev, with
  # build-essential) finds the shared libraries only where file is installed;
  # the manual page is checked with groff.
  file groff-base
  # The fonts the tests, the demo and the benchmarks convert.
  fonts-dejavu-core fonts-dejavu-extra fonts-freefont-ttf fonts-liberation2
  fonts-noto-core fonts-sil-charis fonts-sil-gentiumplus fonts-droid-fallback
  # The tools the tests check with, the scripts' modules, and GNU time for the
  # peak memory of bounded runs.
  opentype-sanitizer libharfbuzz-bin python3-fonttools python3-brotli python3-cairo time
  # FreeType's own kerning call, which reads the legacy 'kern' table.
  python3-freetype
  # The data files.
  unicode-data aglfn
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [[ $(id -u) -eq 0 ]]; then as_root=(); else as_root=(sudo); fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
# The project's own builds treat warnings as errors.
cmake -S "$root" -B "$build" -G Ninja -DQUILVANE_WERROR=ON "$@" >/dev/null
cmake --build "$build" --parallel
