#!/usr/bin/env bash
# The benchmark: converts the flat and the assembly benchmark decks at
# 125,000 and 1,000,000 elements and reports, in one run,
#   - the whole process: wall time, peak resident memory (/usr/bin/time -v)
#     and that peak per element;
#   - each stage separately (bench_stages): its time, and the peak resident
#     memory reached by its end;
#   - the floors: (a) one read of the deck with every number parsed
#     (floor_parse), (b) VTK's XML writer writing grids of exactly the bytes
#     the conversion wrote, from ordinary arrays (floor_vtk_write), and (c) a
#     plain copy of the written files (cp); the I/O floor is (a) + (c);
#   - the ratios the converter is held to: wall / (a + b) and wall / I/O floor.
#
#   bench/run.sh [form...] [-- N...]    (defaults: flat assembly -- 50 100)
#   bench/run.sh --huge [N]             the flat deck at N (default 368: 49.8M
#                                       elements, about 5.6 GB of deck) once:
#                                       wall time, peak, bytes per element
#
# N is the edge of the block: N = 50 gives 125,000 elements, 100 gives 1M,
# 216 about 10M.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" >&2
command -v /usr/bin/time >/dev/null || { apt-get install -y -qq time >&2; }

forms=()
sizes=()
huge=""
if [[ ${1:-} == --huge ]]; then huge=${2:-368}; set --; fi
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

# The one large run: the deck is written to the deck folder (it is reused
# while the generator is unchanged) and the outputs go to the work folder.
if [[ -n $huge ]]; then
  deck="$decks/flat_$huge.inp"
  [[ -f $deck && $deck -nt $bin/generate_deck ]] || "$bin/generate_deck" flat "$huge" "$deck"
  out="$work/out_huge"
  settle
  status=0
  /usr/bin/time -v "$build/inp2veld" -q "$deck" "$out" >"$work/log" 2>"$work/time" || status=$?
  if ((status != 0)); then
    echo "flat N=$huge: the conversion ended with status $status" >&2
    grep -E '^(error|Command terminated)' "$work/log" "$work/time" | head -5 >&2 || true
  fi
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time" |
    awk -F: '{ if (NF==3) print $1*3600+$2*60+$3; else print $1*60+$2 }')
  rss_kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  elements=$((huge * huge * huge))
  awk -v w="$wall" -v r="$rss_kib" -v e="$elements" -v d="$(stat -c %s "$deck")" \
    -v o="$(du -sb "$out" | cut -f1)" 'BEGIN {
      printf "flat N=%s: %d elements, deck %.2f GB, written %.2f GB\n", '"$huge"', e, d/1e9, o/1e9
      printf "wall %.1f s, peak %.0f MiB, %.0f bytes per element\n", w, r/1024, r*1024/e }'
  exit "$status"
fi

declare -A per_element
stage_peaks=()
printf '%-9s %9s | %8s %9s %6s | %6s %7s %7s %7s %7s | %7s %7s %6s | %6s %7s %6s\n' \
  form elements wall_s peak_MiB B/elem read domain d_write submesh prj floor_a floor_b ratio \
  cp io_flr io_rat
for form in "${forms[@]}"; do
  for n in "${sizes[@]}"; do
    deck="$decks/${form}_$n.inp"
    [[ -f $deck && $deck -nt $bin/generate_deck ]] || "$bin/generate_deck" "$form" "$n" "$deck"
    out="$work/out_${form}_$n"
    rm -rf "$out"
    settle
    if ! /usr/bin/time -v "$build/inp2veld" "$deck" "$out" >"$work/log" 2>"$work/time"; then
      echo "$form N=$n: the conversion failed; its errors:" >&2
      grep -E '^(error|Command terminated)' "$work/log" "$work/time" | head -5 >&2 || true
      exit 1
    fi
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time" |
      awk -F: '{ if (NF==3) print $1*3600+$2*60+$3; else print $1*60+$2 }')
    rss_kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    rss=$(awk -v r="$rss_kib" 'BEGIN {printf "%.0f", r/1024}')
    elements=$(awk '/Mesh created:/ {gsub(",","",$6); print $6}' "$work/log")
    bytes_per_element=$(awk -v r="$rss_kib" -v e="$elements" 'BEGIN {printf "%.0f", r*1024/e}')

    settle
    stages=$("$bin/bench_stages" "$deck" "$work/stages")
    t_read=$(awk '/^read / {print $2}' <<<"$stages")
    t_domain=$(awk '/^domain / {print $2}' <<<"$stages")
    t_write=$(awk '/^domain_write / {print $2}' <<<"$stages")
    t_sub=$(awk '/^sub_meshes / {print $2}' <<<"$stages")
    t_prj=$(awk '/^project / {print $2}' <<<"$stages")
    peaks=$(awk '$3 == "rss_MiB" {printf "%s%s %s", sep, $1, $6; sep=", "}' <<<"$stages")
    rm -rf "$work/stages"

    settle
    floor_a=$("$bin/floor_parse" "$deck" 2>/dev/null | awk '{print $1}')
    settle
    floor_b=$("$bin/floor_vtk_write" "$out" | awk '{print $1}')
    ratio=$(awk -v w="$wall" -v a="$floor_a" -v b="$floor_b" 'BEGIN {printf "%.2f", w/(a+b)}')
    settle
    rm -rf "$work/copy"
    t0=$(date +%s.%N)
    cp -r "$out" "$work/copy"
    t1=$(date +%s.%N)
    rm -rf "$work/copy"
    floor_c=$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f", b-a}')
    io_floor=$(awk -v a="$floor_a" -v c="$floor_c" 'BEGIN {printf "%.3f", a+c}')
    io_ratio=$(awk -v w="$wall" -v f="$io_floor" 'BEGIN {printf "%.2f", w/f}')
    per_element[$form,$n]=$(awk -v w="$wall" -v e="$elements" 'BEGIN {printf "%.6e", w/e}')
    printf '%-9s %9s | %8s %9s %6s | %6s %7s %7s %7s %7s | %7s %7s %6s | %6s %7s %6s\n' \
      "$form" "$elements" "$wall" "$rss" "$bytes_per_element" "$t_read" "$t_domain" "$t_write" \
      "$t_sub" "$t_prj" "$floor_a" "$floor_b" "$ratio" "$floor_c" "$io_floor" "$io_ratio"
    stage_peaks+=("$form $elements stage peaks (MiB): $peaks")
  done
done

printf '%s\n' "${stage_peaks[@]}"

if ((${#sizes[@]} >= 2)); then
  small=${sizes[0]}
  large=${sizes[-1]}
  for form in "${forms[@]}"; do
    awk -v a="${per_element[$form,$large]}" -v b="${per_element[$form,$small]}" -v f="$form" \
      -v l="$large" -v s="$small" \
      'BEGIN {printf "%s: time per element at N=%s / at N=%s = %.2f\n", f, l, s, a/b}'
  done
fi
