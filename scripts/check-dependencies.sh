#!/usr/bin/env bash
# Checks that the libraries and programs of a build link only what they call:
#  - each static library refers only to the outside libraries it owns the use of (io: libzip,
#    expat, zlib; gis: GDAL; the others: none);
#  - among the programs and tests (their NEEDED entries), FreeXL only in dormal2k-xls-reader,
#    libxlsxwriter only in tests and bench_io, GDAL only in dormal2k-batch-gis,
#    dormal2k-gridexport and tests, Qt only in the window, its picture program and its tests.
# Prints what each program needs. Usage: scripts/check-dependencies.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
fail=0

# The outside symbols of an archive, by the library that defines them.
declare -A symbols=(
  [libzip]=' zip_'
  [expat]=' XML_'
  [zlib]=' (crc32|adler32|inflate|deflate|compress|uncompress|gz[a-z]+)(_|Bound)?[a-z0-9_]*$'
  [gdal]=' (GDAL|OGR|CPL|OSR|VSI|_ZN[0-9]+(OGR|GDAL|CPL)|_ZNK[0-9]+(OGR|GDAL))'
  [freexl]=' freexl_'
  [xlsxwriter]=' (lxw_|workbook_|worksheet_)'
  [qt]=' _ZN[0-9]*Q'
)
declare -A allowed=([io]='libzip expat zlib' [gis]='gdal')
for lib in geodesy grid convert io batch gis text_it; do
  archive=$build/libs/libdormal_$lib.a
  [ -f "$archive" ] || { echo "missing $archive (build it first)"; exit 1; }
  undefined=$(nm -u "$archive" 2>/dev/null)
  used=()
  for outside in "${!symbols[@]}"; do
    grep -Eq "${symbols[$outside]}" <<<"$undefined" || continue
    used+=("$outside")
    if [[ " ${allowed[$lib]:-} " != *" $outside "* ]]; then
      echo "FAIL: dormal_$lib calls $outside:"
      grep -E "${symbols[$outside]}" <<<"$undefined" | sort -u | sed -n '1,5p'
      fail=1
    fi
  done
  echo "dormal_$lib calls: ${used[*]:-(nothing outside)}"
done

# rule NAME PATTERN-OF-ALLOWED-PATHS: a program outside the pattern must not need NAME.
check_needed() {
  local path=$1 needed=$2 lib=$3 where=$4
  if grep -Eq "^$lib" <<<"$needed" && ! [[ $path =~ $where ]]; then
    echo "FAIL: $path needs $(grep -E "^$lib" <<<"$needed" | tr '\n' ' ')"
    fail=1
  fi
}
count=0
while IFS= read -r -d '' f; do
  head -c 4 "$f" | grep -q 'ELF' || continue
  rel=${f#"$build"/}
  needed=$(readelf -d "$f" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
  check_needed "$rel" "$needed" libfreexl '^tools/dormal2k-xls-reader$|^fuzz/fuzz_xls'
  check_needed "$rel" "$needed" libxlsxwriter '^tests/|^bench/bench_io$'
  check_needed "$rel" "$needed" libgdal '^cli/dormal2k-batch-gis$|^cli/dormal2k-gridexport$|^tests/'
  check_needed "$rel" "$needed" libQt6 '^ui/|^tests/ui/'
  count=$((count + 1))
  echo "$rel needs: $(grep -Ev '^(libc|libm|libstdc\+\+|libgcc_s|ld-linux)[.-]' <<<"$needed" | sed 's/\.so.*//' | tr '\n' ' ')"
done < <(find "$build" -path "$build/_CPack_Packages" -prune -o -path '*/CMakeFiles' -prune -o \
              -type f -executable -print0 | sort -z)
echo "$count programs checked"
[ "$count" -gt 0 ] || { echo "no program in $build"; exit 1; }
exit "$fail"
