#!/usr/bin/env bash
# Installs the libraries' package (component "dev") into a temporary prefix, builds the
# consumer program against it twice, with CMake's find_package(Dormal2k) and with
# pkg-config, runs both on the sample's first point and compares what they print with that
# point's line in the batch converter's report.
# Usage: consumer_test.sh BUILD_DIR CONSUMER_SOURCE SAMPLES_DIR DORMAL2K_BATCH CMAKE CXX NINJA
set -euo pipefail
build=$1 source=$2 samples=$3 batch=$4 cmake=$5 cxx=$6 ninja=$7
work=$(mktemp -d "${TMPDIR:-/tmp}/dormal2k-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# Runs a command with its output in a log, shown only when it fails.
logged() {
  local log=$1
  shift
  "$@" >"$work/$log.log" 2>&1 || { echo "FAILED: $*"; cat "$work/$log.log"; exit 1; }
}

logged install "$cmake" --install "$build" --prefix "$prefix" --component dev
for f in include/dormal/convert/point_conversion.h include/dormal/grid/portion_set.h; do
  test -f "$prefix/$f" || { echo "not installed: $f"; exit 1; }
done
config=$(find "$prefix" -name Dormal2kConfig.cmake)
pcfile=$(find "$prefix" -name dormal2k.pc)
[ -n "$config" ] && [ -n "$pcfile" ] || { echo "package files missing: ${config:-Dormal2kConfig.cmake} ${pcfile:-dormal2k.pc}"; exit 1; }
# The dev component holds the libraries only: no program, no internal header.
if [ -e "$prefix/bin" ] || [ -e "$prefix/libexec" ] || find "$prefix/include" -path '*/src/*' | grep -q .; then
  echo "the dev component installs more than the libraries:"; find "$prefix" -type f; exit 1
fi

# The sample's first point, and its line in the report.
read -r name north east height < <(grep -v -e "^[/']" -e '^[[:space:]]*$' "$samples/punti_roma40_gb.txt" | head -n 1)
rc=0
"$batch" --from ROMA40 --from-kind plane --from-zone auto --to ETRF2000 --to-kind plane --to-zone auto \
  --heights --grid "$samples/0245.GK2" "$samples/punti_roma40_gb.txt" "$work/report.txt" 2>/dev/null || rc=$?
[ "$rc" -eq 0 ] || [ "$rc" -eq 3 ] || { echo "dormal2k-batch exited $rc"; exit 1; }
expected=$(awk -v n="$name" '$1 == n { print $5, $6, $7, $8; exit }' "$work/report.txt" | tr -d '\r')
[ -n "$expected" ] || { echo "point $name not in the report"; exit 1; }

check() {
  local how=$1 program=$2 got
  got=$("$program" "$samples/0245.GK2" "$north" "$east" "$height")
  if [ "$got" != "$expected" ]; then
    echo "$how consumer printed '$got', the report has '$expected'"
    exit 1
  fi
  echo "$how consumer: point $name -> $got, as in the report"
}

# CMake: find_package(Dormal2k) must find the package in the temporary prefix.
logged configure "$cmake" -S "$source" -B "$work/cmake-build" -G Ninja -DCMAKE_MAKE_PROGRAM="$ninja" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix"
found=$(sed -n 's/^Dormal2k_DIR:[A-Z]*=//p' "$work/cmake-build/CMakeCache.txt")
[ "$found" = "$(dirname "$config")" ] || { echo "find_package(Dormal2k) found '$found', not $(dirname "$config")"; exit 1; }
logged build "$cmake" --build "$work/cmake-build"
check CMake "$work/cmake-build/consumer"
check "CMake (every library)" "$work/cmake-build/consumer_all"

# pkg-config, with the same source.
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pcfile")
flags=$(pkg-config --cflags --libs dormal2k)
# shellcheck disable=SC2086 # the flags are words
logged pkgconfig "$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Werror "$source/consumer.cpp" $flags -o "$work/consumer-pc"
check pkg-config "$work/consumer-pc"
# io's own dependencies come with --static (the libraries are static).
static=$(pkg-config --static --libs dormal2k)
for lib in -lzip -lexpat -lz; do
  [[ " $static " == *" $lib "* ]] || { echo "pkg-config --static --libs dormal2k lacks $lib: $static"; exit 1; }
done
