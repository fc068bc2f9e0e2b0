"""The rules of scripts/architecture.py on a small tree made for each case: what a file of a
library includes (or what CMake's graph links) and the finding expected (None: allowed)."""
import pathlib
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
import architecture  # noqa: E402

# (file of the tree, its include, the finding)
INCLUDE_CASES = [
    ("libs/grid/src/a.cpp", '"dormal/geodesy/angles.h"', None),
    ("libs/grid/src/a.cpp", '"dormal/grid/grid_portion.h"', None),
    ("libs/grid/src/a.cpp", "<vector>", None),
    ("libs/grid/src/a.cpp", '"own.h"', None),
    ("libs/grid/src/a.cpp", '"dormal/batch/batch_run.h"', "include grid -> batch"),
    ("libs/io/include/dormal/io/x.h", '"dormal/text_it/message.h"', "include io -> text_it"),
    ("libs/gis/src/a.cpp", '"io_detail.h"', "internal-header gis -> io/src/io_detail.h"),
    ("libs/gis/src/a.cpp", '"../../io/src/io_detail.h"', "internal-header gis -> io/src/io_detail.h"),
    ("libs/gis/src/a.cpp", '"libs/io/src/io_detail.h"', "internal-header gis -> io/src/io_detail.h"),
    ("libs/grid/include/dormal/grid/x.h", '"../../../src/own.h"', "internal-header grid/include -> grid/src/own.h"),
]
# (edge of CMake's graph, the finding)
LINK_CASES = [
    (("dormal_grid", "dormal_geodesy"), None),
    (("dormal_text_it", "dormal_convert"), None),
    (("dormal2k-batch", "dormal_text_it"), None),
    (("dormal_convert", "dormal_text_it"), "link convert -> text_it"),
    (("dormal_io", "dormal_io"), "link io -> io"),
]


def tree(root, file, include):
    for lib in architecture.ORDER:
        (root / "libs" / lib / "src").mkdir(parents=True, exist_ok=True)
    (root / "libs/grid/src/own.h").write_text("")
    (root / "libs/io/src/io_detail.h").write_text("")
    (root / file).parent.mkdir(parents=True, exist_ok=True)
    (root / file).write_text(f"#include {include}\n")


def main():
    failures = 0
    for file, include, expected in INCLUDE_CASES:
        with tempfile.TemporaryDirectory() as d:
            tree(pathlib.Path(d), file, include)
            got = sorted(architecture.include_findings(pathlib.Path(d)))
        if got != ([expected] if expected else []):
            print(f"FAIL: {file} including {include}: {got}, expected {expected}")
            failures += 1
    for (a, b), expected in LINK_CASES:
        with tempfile.TemporaryDirectory() as d:
            dot = pathlib.Path(d) / "g.dot"
            dot.write_text(f'digraph {{\n "node0" [ label = "{a}\\n(x)" ];\n "node1" [ label = "{b}" ];\n'
                           f' "node0" -> "node{0 if a == b else 1}" [ style = dotted ] // x\n}}\n')
            got = sorted(architecture.link_findings(dot))
        if got != ([expected] if expected else []):
            print(f"FAIL: {a} -> {b}: {got}, expected {expected}")
            failures += 1
    print(f"{len(INCLUDE_CASES) + len(LINK_CASES)} cases, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
