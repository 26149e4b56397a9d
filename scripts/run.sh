#!/usr/bin/env bash
# Converts one Abaqus deck: scripts/run.sh [input.inp] [output_directory]
# Installs what is missing, builds (Release) when needed and runs inp2veld.
# Without arguments it converts examples/block.inp into ./out.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh" >&2

# The build's progress goes to standard error: standard output is the
# converter's.
build="$root/build/release"
echo "Building inp2veld (first run takes a few minutes)..." >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DINP2VELD_TESTS=OFF >/dev/null
cmake --build "$build" --target inp2veld >&2

if (($# == 0)); then
  set -- "$root/examples/block.inp" out
fi
exec "$build/inp2veld" "$@"
