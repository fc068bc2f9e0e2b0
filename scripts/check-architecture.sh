#!/usr/bin/env bash
# The libraries' architecture: fails when a library includes another library's internal
# header (libs/<other>/src/), when it includes a header of a library after it in the order
# geodesy grid convert io batch gis text_it, or when CMake's dependency graph (--graphviz,
# from a configure of its own in a temporary folder) has a back edge among the dormal_*
# libraries. Known back edges still being removed are listed in scripts/architecture-allow.txt.
#   scripts/check-architecture.sh            the check (a ctest test, label "architecture")
#   scripts/check-architecture.sh --diagram  also writes docs/architecture.dot and, with
#                                            graphviz's dot, docs/architecture.svg
#   scripts/check-architecture.sh --docs     also fails when docs/architecture.dot or the
#                                            list in docs/ARCHITECTURE.md is not the build's
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dormal2k-architecture.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Only the graph is wanted: one file, the libraries and programs, no tests or benchmarks.
cat >"$work/CMakeGraphVizOptions.cmake" <<'OPTIONS'
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
OPTIONS
"${CMAKE:-cmake}" -S "$root" -B "$work" -G Ninja -DBUILD_TESTING=OFF -DDORMAL2K_BUILD_BENCH=OFF \
  --graphviz="$work/graph.dot" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }

status=0
python3 "$root/scripts/architecture.py" check "$root" "$work/graph.dot" "$root/scripts/architecture-allow.txt" || status=$?
case "${1:-}" in
  --diagram)
    python3 "$root/scripts/architecture.py" diagram "$work/graph.dot" "$root/docs/architecture.dot"
    dot -Tsvg "$root/docs/architecture.dot" -o "$root/docs/architecture.svg" ;;
  --docs)
    python3 "$root/scripts/architecture.py" diagram "$work/graph.dot" "$work/architecture.dot" >"$work/list.txt"
    stale=0
    cmp -s "$work/architecture.dot" "$root/docs/architecture.dot" || stale=1
    while IFS= read -r line; do
      grep -Fxq "    $line" "$root/docs/ARCHITECTURE.md" || stale=1
    done <"$work/list.txt"
    if [ "$stale" -ne 0 ]; then
      echo "FAIL: docs/architecture.dot or the list in docs/ARCHITECTURE.md is not the build's graph:"
      echo "run scripts/check-architecture.sh --diagram, paste the list it prints, commit both:"
      cat "$work/list.txt"
      status=1
    fi ;;
esac
exit "$status"
