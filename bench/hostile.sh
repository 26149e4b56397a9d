#!/usr/bin/env bash
# Hostile small decks: each is under 1 MB but asks the converter for a lot of
# work or memory (huge generated sets, long names, endless lines, thousands
# of refused or repeated lines, a tie with a far-away node). Each deck is
# converted by the Release converter on one core under /usr/bin/time -v, and
# its name, size, exit status, wall time and peak resident memory are
# printed; a deck over 10 s or 1 GiB, or ended by a signal or the time
# limit, is flagged. Three decks include /dev/urandom, /dev/zero and a FIFO,
# which must be refused at once (status 1).
#
#   bench/hostile.sh                      build, generate and convert all decks
#   bench/hostile.sh --write-decks DIR    only write the decks into DIR
#   bench/hostile.sh --write-small DIR    write shrunken decks (each under
#                                         64 KB, the fuzzers' input size)
#
# HOSTILE_TIMEOUT (seconds, default 300) ends a run that takes longer;
# HOSTILE_MEMORY_GIB (default 8) caps its address space so that a blow-up
# cannot take the machine down.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# --- generators: deterministic, plain shell and awk -------------------------
# Each repetition count is "full small": the small deck keeps the pattern
# with fewer repetitions.
small=0
count() { if ((small)); then echo "$2"; else echo "$1"; fi; }

# A unit cube of one C3D8 element, nodes 1-8, element set ALL.
cube() {
  cat <<'DECK'
*NODE
1, 0., 0., 0.
2, 1., 0., 0.
3, 1., 1., 0.
4, 0., 1., 0.
5, 0., 0., 1.
6, 1., 0., 1.
7, 1., 1., 1.
8, 0., 1., 1.
*ELEMENT, TYPE=C3D8, ELSET=ALL
1, 1, 2, 3, 4, 5, 6, 7, 8
DECK
}

deck_temperature_generate_set() {
  echo '*HEADING'
  echo 'TEMPERATURE lines naming a GENERATE set of 10 million nodes, 20 times'
  cube
  echo '*NSET, NSET=ALL_NODES_GENERATED, GENERATE'
  echo '1, 10000000, 1'
  echo '*STEP, NAME=HEAT'
  echo '*HEAT TRANSFER'
  echo '1., 10.'
  for i in $(seq 1 20); do
    echo '*TEMPERATURE'
    echo "ALL_NODES_GENERATED, $((280 + i)).5"
  done
  echo '*END STEP'
}

deck_elgen_long_type() {
  echo '*HEADING'
  echo 'ELGEN copies of a seed element whose type name has 20,000 characters'
  echo '*NODE'
  echo '1, 0., 0., 0.'
  echo '2, 1., 0., 0.'
  printf '*ELEMENT, TYPE=%s\n' "$(head -c 20000 /dev/zero | tr '\0' 'C')"
  echo '1, 1, 2'
  echo '*ELGEN, ELSET=COPIES'
  # The lines of 1900 copies fit the generation budget, the others do not.
  for i in $(seq 1 "$(count 2 1)"); do echo "1, 1900, 0, 1"; done
  for i in $(seq 1 6); do echo "1, 100000, 0, 1, 10, 0, 100000"; done
}

deck_instances_10000() {
  cat <<'DECK'
*HEADING
10,000 instances of one part
*PART, NAME=BRICK
DECK
  cube
  cat <<'DECK'
*SOLID SECTION, ELSET=ALL, MATERIAL=STEEL
*END PART
*ASSEMBLY, NAME=ASSEMBLY
DECK
  awk -v n="$(count 10000 1000)" 'BEGIN { for (i = 1; i <= n; ++i)
                 printf "*INSTANCE, NAME=BRICK-%05d, PART=BRICK\n*END INSTANCE\n", i }'
  echo '*END ASSEMBLY'
  echo '*MATERIAL, NAME=STEEL'
}

# A part of 300,000 elements made by one *ELGEN line, placed 10,000 times:
# three billion elements once the instances are built.
deck_instances_generated_part() {
  cat <<'DECK'
*HEADING
10,000 instances of a part of 300,000 generated elements
*PART, NAME=ROW
DECK
  cube
  cat <<'DECK'
*ELGEN, ELSET=ALL
1, 300000, 0, 1
*END PART
*ASSEMBLY, NAME=ASSEMBLY
DECK
  awk -v n="$(count 10000 1000)" 'BEGIN { for (i = 1; i <= n; ++i)
                 printf "*INSTANCE, NAME=ROW-%05d, PART=ROW\n*END INSTANCE\n", i }'
  echo '*END ASSEMBLY'
}

# One element line of 300,000 node labels (900 KB) without a line end.
deck_endless_element_line() {
  echo '*ELEMENT, TYPE=C3D8'
  awk -v n="$(count 300000 20000)" 'BEGIN { printf "1"; for (i = 0; i < n; ++i) printf ", 2" }'
}

# One keyword line of 900 KB ending in commas: it continues to the end.
deck_endless_keyword_line() {
  cube
  awk -v n="$(count 90000 6000)" \
    'BEGIN { printf "*NSET, NSET="; for (i = 0; i < n; ++i) printf "NAME%04d, ", i % 10000 }'
}

deck_endless_zeros() {
  head -c "$(count 900000 60000)" /dev/zero
}

# 40,000 NGEN lines that are all refused: generation over the limit,
# an increment of 0, an end point that does not exist.
deck_ngen_refused() {
  echo '*NODE'
  echo '1, 0., 0., 0.'
  echo '999999999999999, 1., 0., 0.'
  echo '*NGEN, NSET=LINE'
  awk -v n="$(count 40000 2700)" 'BEGIN { for (i = 0; i < n; ++i) {
                 if (i % 3 == 0) print "1, 999999999999999, 1"
                 else if (i % 3 == 1) print "1, 999999999999999, 0"
                 else print "2, 999999999999999, 1" } }'
}

deck_dload_one_surface() {
  echo '*HEADING'
  echo '40,000 DLOAD keywords, each with a pressure on the same surface'
  cube
  echo '*SURFACE, NAME=S, TYPE=ELEMENT'
  echo 'ALL, S2'
  echo '*SOLID SECTION, ELSET=ALL, MATERIAL=STEEL'
  echo '*MATERIAL, NAME=STEEL'
  echo '*ELASTIC'
  echo '2.1e11, 0.3'
  echo '*STEP, NAME=LOAD'
  echo '*STATIC'
  awk -v n="$(count 40000 3500)" 'BEGIN { for (i = 0; i < n; ++i) printf "*DLOAD\nS, P, %d\n", i % 10 }'
  echo '*END STEP'
}

deck_initial_conditions_big_set() {
  echo '*HEADING'
  echo '300 INITIAL CONDITIONS lines on one set of 10 million nodes'
  cube
  echo '*NSET, NSET=BIG, GENERATE'
  echo '1, 10000000, 1'
  echo '*INITIAL CONDITIONS, TYPE=TEMPERATURE'
  awk 'BEGIN { for (i = 0; i < 300; ++i) printf "BIG, %d.\n", 200 + i }'
}

# Two n x n slabs of hexahedra (generated; n = 300, small 150), 9 apart,
# tied, and a node at x = 1e300 that no element uses.
deck_tie_outlier() {
  local n
  n=$(count 300 150)
  cat <<DECK
*HEADING
Two $n x $n slabs 9 apart, tied; an unused node at x = 1e300
*PART, NAME=SLAB
*NODE
1, 0., 0., 0.
$((n + 1)), $n., 0., 0.
$((1000 * n + 1)), 0., $n., 0.
$((1000 * n + n + 1)), $n., $n., 0.
9999999, 1e300, 0., 0.
*NGEN, NSET=FRONT
1, $((n + 1)), 1
*NGEN, NSET=BACK
$((1000 * n + 1)), $((1000 * n + n + 1)), 1
*NFILL, NSET=LAYER0
FRONT, BACK, $n, 1000
*NCOPY, OLD SET=LAYER0, NEW SET=LAYER1, CHANGE NUMBER=1000000
0., 0., 1.
0.
*ELEMENT, TYPE=C3D8, ELSET=ALL
1, 1, 2, 1002, 1001, 1000001, 1000002, 1001002, 1001001
*ELGEN, ELSET=ALL
1, $n, 1, 1, $n, 1000, $n
*SOLID SECTION, ELSET=ALL, MATERIAL=STEEL
*END PART
*ASSEMBLY, NAME=ASSEMBLY
*INSTANCE, NAME=LOWER, PART=SLAB
*END INSTANCE
*INSTANCE, NAME=UPPER, PART=SLAB
0., 0., 10.
*END INSTANCE
*SURFACE, NAME=LOWER_TOP
LOWER.ALL, S2
*SURFACE, NAME=UPPER_BOTTOM
UPPER.ALL, S1
*TIE, NAME=GLUE
UPPER_BOTTOM, LOWER_TOP
*END ASSEMBLY
*MATERIAL, NAME=STEEL
DECK
}

# Included files that never end or never answer: refused before they are
# opened, since only regular files are read.
deck_include_urandom() {
  cube
  echo '*INCLUDE, INPUT=/dev/urandom'
}

deck_include_zero() {
  cube
  echo '*INCLUDE, INPUT=/dev/zero'
}

# The FIFO beside the deck is made by write_decks; nothing ever writes to it.
deck_include_fifo() {
  cube
  echo '*INCLUDE, INPUT=hostile.fifo'
}

decks=(temperature_generate_set elgen_long_type instances_10000 instances_generated_part
  endless_element_line endless_keyword_line endless_zeros ngen_refused dload_one_surface
  initial_conditions_big_set tie_outlier include_urandom include_zero include_fifo)

write_decks() { # directory
  mkdir -p "$1"
  for name in "${decks[@]}"; do
    "deck_$name" >"$1/$name.inp"
  done
  [[ -p $1/hostile.fifo ]] || mkfifo "$1/hostile.fifo"
}

if [[ ${1:-} == --write-decks || ${1:-} == --write-small ]]; then
  [[ -n ${2:-} ]] || { echo "usage: $0 --write-decks|--write-small DIR" >&2; exit 2; }
  [[ $1 == --write-small ]] && small=1
  write_decks "$2"
  exit 0
fi

# --- runs --------------------------------------------------------------------

"$root/scripts/deps.sh" >&2
command -v /usr/bin/time >/dev/null || { apt-get install -y -qq time >&2; }
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINP2VELD_TESTS=OFF \
  -DINP2VELD_BENCH=ON >/dev/null
cmake --build "$build" -j 2 --target inp2veld >/dev/null

timeout_s=${HOSTILE_TIMEOUT:-300}
memory_kib=$((${HOSTILE_MEMORY_GIB:-8} * 1024 * 1024))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
write_decks "$work/decks"

flagged=0
printf '%-28s %9s %6s %9s %9s  %s\n' deck bytes exit wall_s peak_MiB flag
for name in "${decks[@]}"; do
  deck="$work/decks/$name.inp"
  size=$(stat -c %s "$deck")
  status=0
  (ulimit -v "$memory_kib"
   exec taskset -c 0 /usr/bin/time -v timeout -s KILL "$timeout_s" \
     "$build/inp2veld" "$deck" "$work/out_$name") >/dev/null 2>"$work/time" || status=$?
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time" |
    awk -F: '{ if (NF==3) print $1*3600+$2*60+$3; else print $1*60+$2 }')
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2/1024}' "$work/time")
  flag=""
  awk -v w="$wall" 'BEGIN { exit !(w > 10) }' && flag+=" >10s"
  ((rss > 1024)) && flag+=" >1GiB"
  ((status > 1)) && flag+=" killed/failed"
  [[ -n $flag ]] && flagged=$((flagged + 1))
  printf '%-28s %9s %6s %9s %9s %s\n' "$name" "$size" "$status" "$wall" "$rss" "$flag"
  rm -rf "$work/out_$name"
done
echo "$flagged of ${#decks[@]} decks flagged"
