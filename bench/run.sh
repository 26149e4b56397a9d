#!/usr/bin/env bash
# The benchmark: converts the flat and the assembly benchmark decks at
# 125,000 and 1,000,000 elements and reports, in one run,
#   - the whole process: wall time and peak resident memory (/usr/bin/time -v);
#   - each stage separately (bench_stages);
#   - the floor: (a) one read of the deck with every number parsed
#     (floor_parse) plus (b) VTK's XML writer writing grids of exactly the
#     bytes the conversion wrote, from ordinary arrays (floor_vtk_write);
#   - the ratios the converter is held to.
#
#   bench/run.sh [form...] [-- N...]    (defaults: flat assembly -- 50 100)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" >&2
command -v /usr/bin/time >/dev/null || { apt-get install -y -qq time >&2; }

forms=()
sizes=()
while (($#)); do
  if [[ $1 == -- ]]; then shift; sizes=("$@"); break; fi
  forms+=("$1"); shift
done
((${#forms[@]})) || forms=(flat assembly)
((${#sizes[@]})) || sizes=(50 100)

build="$root/build/bench"
echo "Building inp2veld and the benchmark programs (first run takes a few minutes)..." >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINP2VELD_TESTS=OFF \
  -DINP2VELD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
bin="$build/bench"

decks="$root/bench/decks"
mkdir -p "$decks"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each timed step starts once the files of the step before are on disk, so
# that their writeback does not run on the cores the step is measured on.
settle() { sync; }

declare -A per_element
printf '%-9s %9s | %8s %9s | %6s %7s %7s %7s %7s | %7s %7s %6s\n' \
  form elements wall_s peak_MiB read domain d_write submesh prj floor_a floor_b ratio
for form in "${forms[@]}"; do
  for n in "${sizes[@]}"; do
    deck="$decks/${form}_$n.inp"
    [[ -f $deck && $deck -nt $bin/generate_deck ]] || "$bin/generate_deck" "$form" "$n" "$deck"
    out="$work/out_${form}_$n"
    rm -rf "$out"
    settle
    /usr/bin/time -v "$build/inp2veld" "$deck" "$out" >"$work/log" 2>"$work/time"
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time" |
      awk -F: '{ if (NF==3) print $1*3600+$2*60+$3; else print $1*60+$2 }')
    rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2/1024}' "$work/time")
    elements=$(awk '/Mesh created:/ {gsub(",","",$6); print $6}' "$work/log")

    settle
    stages=$("$bin/bench_stages" "$deck" "$work/stages")
    t_read=$(awk '/^read / {print $2}' <<<"$stages")
    t_domain=$(awk '/^domain / {print $2}' <<<"$stages")
    t_write=$(awk '/^domain_write / {print $2}' <<<"$stages")
    t_sub=$(awk '/^sub_meshes / {print $2}' <<<"$stages")
    t_prj=$(awk '/^project / {print $2}' <<<"$stages")
    rm -rf "$work/stages"

    settle
    floor_a=$("$bin/floor_parse" "$deck" 2>/dev/null | awk '{print $1}')
    settle
    floor_b=$("$bin/floor_vtk_write" "$out" | awk '{print $1}')
    ratio=$(awk -v w="$wall" -v a="$floor_a" -v b="$floor_b" 'BEGIN {printf "%.2f", w/(a+b)}')
    per_element[$form,$n]=$(awk -v w="$wall" -v e="$elements" 'BEGIN {printf "%.6e", w/e}')
    printf '%-9s %9s | %8s %9s | %6s %7s %7s %7s %7s | %7s %7s %6s\n' \
      "$form" "$elements" "$wall" "$rss" "$t_read" "$t_domain" "$t_write" "$t_sub" "$t_prj" \
      "$floor_a" "$floor_b" "$ratio"
  done
done

if ((${#sizes[@]} >= 2)); then
  small=${sizes[0]}
  large=${sizes[-1]}
  for form in "${forms[@]}"; do
    awk -v a="${per_element[$form,$large]}" -v b="${per_element[$form,$small]}" -v f="$form" \
      -v l="$large" -v s="$small" \
      'BEGIN {printf "%s: time per element at N=%s / at N=%s = %.2f\n", f, l, s, a/b}'
  done
fi
