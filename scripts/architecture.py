"""The libraries' architecture, checked: scripts/check-architecture.sh runs this.

  architecture.py check SOURCE_DIR GRAPH.dot ALLOW_FILE
      (a) no file of one library includes another library's internal header (libs/<other>/src/),
          nor a public header one of its own library's,
      (b) no library includes a header of a library after it in ORDER,
      (c) no back edge among the dormal_* libraries in CMake's dependency graph (--graphviz).
      Prints what it finds; a finding listed in ALLOW_FILE is reported but allowed, an entry
      of ALLOW_FILE that is no longer found fails too (the list says what is left to remove).
  architecture.py diagram GRAPH.dot OUT.dot
      The libraries, the programs and the outside libraries they link, without the edges
      that follow from others (transitive reduction), for `dot -Tsvg`; prints the same as a list.
"""
import pathlib
import re
import sys

ORDER = ["geodesy", "grid", "convert", "io", "batch", "gis", "text_it"]
PROGRAMS = ["dormal2k", "dormal2k-batch", "dormal2k-batch-gis", "dormal2k-gridexport", "dormal2k-gridgen",
            "dormal2k-xls-reader"]
# Outside libraries by their CMake target names, as the diagram names them.
OUTSIDE = {"PkgConfig::LIBZIP": "libzip", "EXPAT::EXPAT": "expat", "ZLIB::ZLIB": "zlib", "GDAL::GDAL": "GDAL",
           "PkgConfig::XLS_READER_FREEXL": "FreeXL", "Qt6::Widgets": "Qt 6"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


def include_findings(src):
    """Findings (a) and (b): {finding: [files]}."""
    libs = src / "libs"
    found = {}
    for lib in ORDER:
        for path in sorted((libs / lib).rglob("*")):
            if path.suffix not in (".h", ".hpp", ".cpp"):
                continue
            for name in INCLUDE.findall(path.read_text(errors="replace")):
                for finding in classify(libs, lib, path, name):
                    found.setdefault(finding, []).append(str(path.relative_to(src)))
    return found


def classify(libs, lib, path, name):
    m = re.match(r"dormal/(\w+)/", name)
    if m and m.group(1) in ORDER and ORDER.index(m.group(1)) > ORDER.index(lib):
        yield f"include {lib} -> {m.group(1)}"
    if name.startswith("dormal/"):
        return
    # Where the compiler finds it: beside the file, in the library's own src/, or in another
    # library's src/ (an include folder added for it), or by a path from the top of the tree.
    for candidate in (path.parent / name, libs / lib / "src" / name):
        if candidate.exists():
            owner = internal_owner(libs, candidate)
            if owner and owner != lib:
                yield f"internal-header {lib} -> {owner}/src/{candidate.resolve().name}"
            elif owner and "include" in path.relative_to(libs / lib).parts[:1]:
                # A public header is installed without the sources beside it.
                yield f"internal-header {lib}/include -> {owner}/src/{candidate.resolve().name}"
            return
    for other in ORDER:
        if other != lib and (libs / other / "src" / name).exists():
            yield f"internal-header {lib} -> {other}/src/{name}"
    m = re.search(r"libs/(\w+)/src/(.+)", name)
    if m and m.group(1) != lib:
        yield f"internal-header {lib} -> {m.group(1)}/src/{m.group(2)}"


def internal_owner(libs, file):
    """The library whose src/ holds the file, or None."""
    parts = file.resolve().relative_to(libs.resolve()).parts if file.resolve().is_relative_to(libs.resolve()) else ()
    return parts[0] if len(parts) > 2 and parts[1] == "src" else None


def read_graph(dot):
    """Nodes {id: label} and edges [(from, to)] of CMake's graphviz output."""
    text = pathlib.Path(dot).read_text()
    nodes = dict(re.findall(r'"(node\d+)"\s*\[\s*label\s*=\s*"([^"\\]+)', text))
    edges = [(nodes[a], nodes[b]) for a, b in re.findall(r'"(node\d+)"\s*->\s*"(node\d+)"', text)]
    return nodes, edges


def link_findings(dot):
    _, edges = read_graph(dot)
    found = {}
    for a, b in edges:
        la, lb = a.removeprefix("dormal_"), b.removeprefix("dormal_")
        if a.startswith("dormal_") and b.startswith("dormal_") and la in ORDER and lb in ORDER:
            if ORDER.index(lb) >= ORDER.index(la):
                found.setdefault(f"link {la} -> {lb}", []).append(f"{a} links {b}")
    return found


def check(src, dot, allow_file):
    found = include_findings(pathlib.Path(src))
    found.update(link_findings(dot))
    allowed = set()
    for line in pathlib.Path(allow_file).read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            allowed.add(" ".join(line.split()))
    failed = False
    for finding in sorted(found):
        where = found[finding]
        tag = "allowed, to be removed" if finding in allowed else "FAIL"
        failed |= finding not in allowed
        print(f"{tag}: {finding}  ({len(where)}: {', '.join(sorted(set(where))[:3])}{' ...' if len(set(where)) > 3 else ''})")
    for stale in sorted(allowed - set(found)):
        print(f"FAIL: '{stale}' is in {allow_file} but no longer found: remove it from the list")
        failed = True
    if not found:
        print("No library includes an internal header of another or a header of a library after it;")
        print("no back edge among the libraries: " + " -> ".join(ORDER))
    return 1 if failed else 0


def reduce(nodes, edges):
    """Transitive reduction of an acyclic graph, by the edges that another path implies."""
    succ = {n: set() for n in nodes}
    for a, b in edges:
        succ[a].add(b)

    def reach(start, skip):
        seen, todo = set(), [n for n in succ[start] if n != skip]
        while todo:
            n = todo.pop()
            if n not in seen:
                seen.add(n)
                todo.extend(succ[n])
        return seen

    return sorted((a, b) for a, b in set(edges) if b not in reach(a, b))


def diagram(dot, out):
    _, edges = read_graph(dot)

    def name(t):
        if t.startswith("dormal_") and t[7:] in ORDER:
            return t[7:]
        if t in ("dormal_ui", "dormal_selection"):
            return "ui"  # the window's own code, ui/
        return t if t in PROGRAMS else OUTSIDE.get(t)

    kept = {(name(a), name(b)) for a, b in edges if name(a) and name(b) and name(a) != name(b)}
    nodes = {n for e in kept for n in e}
    # An edge to a program is a program run, not linked (add_dependencies: built first).
    runs = {(a, b) for a, b in kept if b in PROGRAMS}
    # Back edges (a cycle) are drawn but left out of the reduction, which needs no cycle.
    back = {(a, b) for a, b in kept if a in ORDER and b in ORDER and ORDER.index(b) > ORDER.index(a)}
    links = reduce(nodes, kept - back - runs)
    lines = ["digraph dormal2k {", '  rankdir=TB; node [fontname="DejaVu Sans", fontsize=11];',
             '  edge [fontname="DejaVu Sans", fontsize=9];']
    for n in sorted(nodes):
        shape = "box, style=rounded" if n in ORDER or n == "ui" else "box" if n in PROGRAMS else "ellipse, style=dashed"
        lines.append(f'  "{n}" [shape={shape}];')
    lines += [f'  "{a}" -> "{b}";' for a, b in links]
    lines += [f'  "{a}" -> "{b}" [color=red, label="back"];' for a, b in sorted(back)]
    lines += [f'  "{a}" -> "{b}" [style=dashed, label="runs"];' for a, b in sorted(runs)]
    lines.append("}")
    pathlib.Path(out).write_text("\n".join(lines) + "\n")
    for a in [p for p in PROGRAMS if p in nodes] + ["ui"] + [lib for lib in reversed(ORDER) if lib in nodes]:
        linked = [b for x, b in links if x == a] + [f"{b} (back edge)" for x, b in sorted(back) if x == a]
        ran = [b for x, b in sorted(runs) if x == a]
        print(f"{a:<20} -> {', '.join(linked) or '-'}" + (f"; runs {', '.join(ran)}" if ran else ""))
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "check":
        sys.exit(check(*sys.argv[2:]))
    if len(sys.argv) == 4 and sys.argv[1] == "diagram":
        sys.exit(diagram(*sys.argv[2:]))
    sys.exit(__doc__)
