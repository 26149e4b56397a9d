#!/usr/bin/env bash
# Converts benchmark decks and reports wall time and peak memory per run.
#   bench/measure.sh [form...] [-- sizes...]
# Defaults: forms flat and assembly, sizes 50 and 100 (125,000 and 1,000,000
# elements). Decks are generated once into bench/decks/, outputs go to a
# temporary directory.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" >&2

forms=()
sizes=()
while (($#)); do
  if [[ $1 == -- ]]; then shift; sizes=("$@"); break; fi
  forms+=("$1"); shift
done
((${#forms[@]})) || forms=(flat assembly)
((${#sizes[@]})) || sizes=(50 100)

build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINP2VELD_TESTS=OFF -DINP2VELD_BENCH=ON >/dev/null
cmake --build "$build" >/dev/null

decks="$root/bench/decks"
mkdir -p "$decks"
printf '%-10s %6s %12s %10s %12s\n' form N elements wall_s peak_MiB
for form in "${forms[@]}"; do
  for n in "${sizes[@]}"; do
    deck="$decks/${form}_$n.inp"
    [[ -f $deck ]] || "$build/bench/generate_deck" "$form" "$n" "$deck"
    out=$(mktemp -d)
    log=$(mktemp)
    /usr/bin/time -v "$build/inp2veld" "$deck" "$out" >"$log.stdout" 2>"$log"
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log" | awk -F: '{ if (NF==3) print $1*3600+$2*60+$3; else print $1*60+$2 }')
    rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' "$log")
    printf '%-10s %6s %12s %10s %12s\n' "$form" "$n" "$((n*n*n))" "$wall" "$rss"
    rm -rf "$out" "$log" "$log.stdout"
  done
done
