#!/usr/bin/env bash
# The format check and clang-tidy over the whole tree; fails on any finding.
#
#   scripts/lint.sh              both
#   scripts/lint.sh format       clang-format --dry-run on every tracked .cpp/.h
#   scripts/lint.sh tidy [file...]
#                                clang-tidy (checks in .clang-tidy) on every
#                                source of the tree, or on the files given
#
# Both tools must be version 14, the version the tree is formatted and
# checked with (scripts/test.sh installs them under CI=true). clang-tidy reads
# the compile database of build/lint, which is configured here with clang and
# every target (program, tests, benchmarks, fuzz targets) but never built.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
mode=${1:-all}
[[ $# -gt 0 ]] && shift
case $mode in
  all | format | tidy) ;;
  *) echo "usage: $0 [all | format | tidy [file...]]" >&2; exit 2 ;;
esac
jobs=$(nproc)

# The versioned name, else the plain one when it is version 14.
tool() { # name
  local name
  for name in "$1-14" "$1"; do
    if command -v "$name" >/dev/null && "$name" --version | grep -q 'version 14\.'; then
      echo "$name"
      return
    fi
  done
  echo "$1 14 not found (Debian package $1)" >&2
  exit 1
}

sources() { # tracked C++ files, test data left out
  git ls-files -- "$@" | grep -v '^tests/data/'
}

check_format() {
  local clang_format
  clang_format=$(tool clang-format)
  echo "=== format ($clang_format) ==="
  sources '*.cpp' '*.h' | xargs "$clang_format" --dry-run --Werror
  echo "format: clean"
}

# clang-tidy on one file (relative to the root), its output in $LOGS. The
# tests leave out the clang-analyzer checks, which take three quarters of a
# test file's time (the gtest macros give it many paths to explore); the
# analyzer still runs on every source of the program, the benchmarks and the
# fuzz targets.
tidy_one() { # file
  local only=()
  [[ $1 == tests/* ]] && only=('--checks=-clang-analyzer-*')
  "$TIDY" -p "$BUILD" --quiet --warnings-as-errors='*' "${only[@]}" "$1" \
    >"$LOGS/${1//\//_}.log" 2>&1
}

check_tidy() {
  local build="$root/build/lint"
  TIDY=$(tool clang-tidy)
  echo "=== clang-tidy ($TIDY, $jobs jobs) ==="
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DINP2VELD_BENCH=ON -DINP2VELD_FUZZ=ON >/dev/null

  local files=() f
  for f in "$@"; do
    files+=("$(realpath --relative-to="$root" "$f")")
  done
  if ((${#files[@]} == 0)); then
    mapfile -t files < <(sources '*.cpp')
    # Every source must be in the database, or it would go unchecked.
    local missing
    missing=$(for f in "${files[@]}"; do
      grep -qF "\"$root/$f\"" "$build/compile_commands.json" || echo "$f"
    done)
    if [[ -n $missing ]]; then
      echo "not in any CMake target, so not checked: ${missing//$'\n'/ }" >&2
      exit 1
    fi
  fi

  # One log per file, shown together at the end so that the outputs of
  # parallel runs do not interleave.
  LOGS=$(mktemp -d)
  trap 'rm -rf "$LOGS"' EXIT
  export TIDY BUILD=$build LOGS
  export -f tidy_one
  local status=0
  # shellcheck disable=SC2016 # $1 is the inner shell's
  printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} bash -c 'tidy_one "$1"' tidy_one {} ||
    status=$?
  local log
  for log in "$LOGS"/*.log; do
    if grep -qE '(warning|error):' "$log"; then
      grep -vE '^[0-9]+ (warning|error)s? generated\.$' "$log"
    fi
  done
  if ((status != 0)); then
    echo "clang-tidy: findings above" >&2
    return 1
  fi
  echo "clang-tidy: clean (${#files[@]} files)"
}

case $mode in
  format) check_format ;;
  tidy) check_tidy "$@" ;;
  all)
    check_format
    check_tidy
    ;;
esac
