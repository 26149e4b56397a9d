#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target, default 60]
# Seeds: the test decks, the examples and, when present, ../shared/corpus.
# A crash, hang (10 s per input) or memory blow-up (1 GiB) fails the run and
# leaves the reproducer in build/fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
INP2VELD_EXTRA_PACKAGES="clang libclang-rt-14-dev" "$root/scripts/deps.sh"

build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DINP2VELD_FUZZ=ON -DINP2VELD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_reader fuzz_convert

seeds="$build/seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
find "$root/tests/data" "$root/examples" -name '*.inp' -size -200k -exec cp {} "$seeds/" \; 2>/dev/null || true
if [[ -d "$root/../shared/corpus" ]]; then
  find "$root/../shared/corpus" -name '*.inp' -size -200k -exec cp {} "$seeds/" \;
fi

mkdir -p "$build/findings"
for target in fuzz_reader fuzz_convert; do
  corpus="$build/corpus_$target"
  mkdir -p "$corpus"
  echo "=== $target: ${seconds}s ==="
  log="$build/$target.log"
  if ! (cd "$build/findings" && ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/$target" "$corpus" "$seeds" \
          -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len=65536 \
          -print_final_stats=1 >"$log" 2>&1); then
    tail -n 60 "$log" >&2
    echo "$target found a failure; reproducer in $build/findings" >&2
    exit 1
  fi
  tail -n 12 "$log"
done
