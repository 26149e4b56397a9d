#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and fuzzes the reader and the whole
# conversion.
#
#   scripts/fuzz.sh [ci]                 what CI runs: the same verdict every time
#     1. replays every input of fuzz/regression/ once per target;
#     2. fuzzes the reader from a fresh corpus (fuzz/regression, the test
#        decks, the examples) with a fixed seed for a fixed number of runs;
#     3. converts every deck that run kept, and the seeds, once.
#   scripts/fuzz.sh explore [seconds]    exploration (default 300 s per target):
#     a random seed and a time limit; the corpus grows in
#     build/fuzz/corpus_<target> and also starts from ../shared/corpus.
#     (scripts/fuzz.sh SECONDS is the same as explore SECONDS.)
#
# A crash, a hang (10 s per input) or a memory blow-up (1 GiB) fails the run
# and leaves the reproducer in build/fuzz/findings/; a minimised reproducer
# belongs in fuzz/regression/. CI also fails when a target's peak resident
# memory reaches half the 1 GiB limit.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=${1:-ci}
case $mode in
  ci) ;;
  explore) seconds=${2:-300} ;;
  [0-9]*) seconds=$mode; mode=explore ;; # the older form: scripts/fuzz.sh SECONDS
  *) echo "usage: $0 [ci | explore [seconds]]" >&2; exit 2 ;;
esac
INP2VELD_EXTRA_PACKAGES="clang libclang-rt-14-dev time" "$root/scripts/deps.sh"

build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DINP2VELD_FUZZ=ON -DINP2VELD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_reader fuzz_convert

targets=(fuzz_reader fuzz_convert)
# The fixed run: the reader is fuzzed; the conversion runs its findings.
reader_runs=10000
seed=20261215
rss_limit_mb=1024
limits=(-timeout=10 -rss_limit_mb=$rss_limit_mb -max_len=65536)
# CI keeps a small quarantine of freed memory and hands freed pages back, so
# that the peak memory measured is what the inputs use, not what AddressSanitizer
# holds on to (its default quarantine alone is 256 MB).
ci_asan=detect_leaks=1:quarantine_size_mb=16:allocator_release_to_os_interval_ms=100
regression="$root/fuzz/regression"
rss_file="$build/rss"
ci_corpus="$build/ci_corpus"
findings="$build/findings"
mkdir -p "$findings"

# The seeds, in a fixed order: regression inputs, test decks, examples.
seeds="$build/seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
while IFS= read -r f; do
  cp "$f" "$seeds/$(printf '%s' "${f#"$root"/}" | tr '/' '_')"
done < <(find "$regression" "$root/tests/data" "$root/examples" -type f -name '*.inp' -size -64k | sort)
if [[ $mode == explore && -d "$root/../shared/corpus" ]]; then
  find "$root/../shared/corpus" -name '*.inp' -size -200k -exec cp {} "$seeds/" \;
fi

fail() { # target, log
  tail -n 60 "$2" >&2
  echo "$1 failed; reproducer (if any) in $findings" >&2
  exit 1
}

# Peak resident memory of a run (/usr/bin/time, which also covers the
# replay of single inputs where libFuzzer prints no final stats); fails CI at
# half the limit, well before libFuzzer's own limit would stop it.
measured() { /usr/bin/time -f 'peak_rss_kb: %M' -a -o "$rss_file" "$@"; }
check_rss() { # target, what
  local peak
  peak=$(awk '/^peak_rss_kb:/ {printf "%d\n", $2 / 1024}' "$rss_file" | sort -n | tail -n 1)
  rm -f "$rss_file"
  echo "$1 $2: peak rss ${peak:-?} MB"
  if [[ -n $peak ]] && ((peak >= rss_limit_mb / 2)); then
    echo "$1 $2: peak rss $peak MB reaches half the $rss_limit_mb MB limit" >&2
    exit 1
  fi
}

# The fixed run keeps the same inputs for the same seed as far as the system
# allows: addresses are not randomised where the system lets setarch do so
# (containers often do not), and libFuzzer does not take its mutations from
# the operands of comparisons (-use_cmp=0), which include addresses whenever
# the standard library orders pointers. What the run keeps can still differ
# slightly from machine to machine; the verdict does not depend on it, since
# the fuzzers' reader limits (fuzz/FuzzLimits.h) bound the memory of every
# input and fuzz/regression holds decks that reach those limits.
fixed_layout=()
if [[ $mode == ci ]] && setarch -R true 2>/dev/null; then
  fixed_layout=(setarch -R)
fi

for target in "${targets[@]}"; do
  bin="$build/fuzz/$target"
  log="$build/$target.log"
  if [[ $mode == explore ]]; then
    corpus="$build/corpus_$target"
    mkdir -p "$corpus"
    echo "=== $target: explore ${seconds}s ==="
    (cd "$findings" && ASAN_OPTIONS=detect_leaks=1 "$bin" "$corpus" "$seeds" \
      -max_total_time="$seconds" "${limits[@]}" -print_final_stats=1 >"$log" 2>&1) ||
      fail "$target" "$log"
    tail -n 12 "$log"
    continue
  fi

  # Each input in a process of its own, so that its peak memory is its own.
  echo "=== $target: replay of fuzz/regression ==="
  mapfile -t inputs < <(find "$regression" -type f -name '*.inp' | sort)
  : >"$log"
  for input in "${inputs[@]}"; do
    (cd "$findings" && ASAN_OPTIONS=$ci_asan measured "$bin" "${limits[@]}" "$input" \
      >>"$log" 2>&1) || fail "$target" "$log"
  done
  echo "${#inputs[@]} inputs replayed"
  check_rss "$target" replay

  if [[ $target == fuzz_reader ]]; then
    # Fuzzing proper: fixed seed, fixed number of runs, fresh corpus.
    echo "=== $target: $reader_runs runs, seed $seed ==="
    rm -rf "$ci_corpus" && mkdir -p "$ci_corpus"
    (cd "$findings" && ASAN_OPTIONS=$ci_asan measured "${fixed_layout[@]}" "$bin" "$ci_corpus" \
      "$seeds" -seed=$seed -runs="$reader_runs" -reload=0 -use_cmp=0 "${limits[@]}" \
      -print_final_stats=1 >"$log" 2>&1) || fail "$target" "$log"
    grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units' "$log" || true
    check_rss "$target" "fixed run"
  else
    # The whole conversion writes its sub-meshes on two threads, so its
    # coverage, and the inputs its own fuzzing would keep, vary from run to
    # run. It converts every deck the reader's run kept instead: the same
    # inputs every time.
    echo "=== $target: the $(find "$ci_corpus" -type f | wc -l) decks of the reader's run and the seeds ==="
    (cd "$findings" && ASAN_OPTIONS=$ci_asan measured "$bin" "$ci_corpus" "$seeds" -runs=0 \
      "${limits[@]}" -print_final_stats=1 >"$log" 2>&1) || fail "$target" "$log"
    grep -E 'INITED|stat::number_of_executed_units' "$log" || true
    check_rss "$target" "corpus run"
  fi
done
