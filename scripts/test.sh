#!/usr/bin/env bash
# Builds everything and runs all tests with ctest.
# With CI=true: warnings are errors, the format check and clang-tidy must be
# clean (scripts/lint.sh), the tests also run once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz targets replay their regression
# inputs and fuzz with a fixed seed for a fixed number of runs
# (scripts/fuzz.sh ci).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ci=${CI:-false}
jobs=$(nproc)

extra=""
[[ "$ci" == "true" ]] && extra="clang libclang-rt-14-dev clang-format clang-tidy libbenchmark-dev"
INP2VELD_EXTRA_PACKAGES="$extra" "$root/scripts/deps.sh"

werror=OFF
[[ "$ci" == "true" ]] && werror=ON

run_suite() { # name, extra cmake args...
  local name=$1; shift
  local build="$root/build/$name"
  echo "=== $name build ==="
  echo "Building inp2veld (first run takes a few minutes)..."
  cmake -S "$root" -B "$build" -G Ninja -DINP2VELD_WERROR=$werror "$@"
  cmake --build "$build" -j "$jobs"
  echo "=== $name tests ==="
  (cd "$build" && ctest --output-on-failure -j "$jobs")
}

run_suite debug -DCMAKE_BUILD_TYPE=Debug

if [[ "$ci" == "true" ]]; then
  "$root/scripts/lint.sh"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DINP2VELD_SANITIZE=ON
  if [[ -x "$root/scripts/fuzz.sh" ]]; then
    "$root/scripts/fuzz.sh" ci
  fi
fi
