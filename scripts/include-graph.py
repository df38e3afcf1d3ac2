#!/usr/bin/env python3
"""Draws the includes between the layers of src/ and checks them.

The layers and the order they build in come from src/CMakeLists.txt (harlune_add_layer). Every
quoted include of a source file is an arrow from the file's layer to the layer that holds the
included header. The check fails (exit status 1) on an arrow from a layer to one that is not
below it in that order, and on a cycle of includes between files. The drawing is an SVG file:
one box per layer, the lowest at the bottom, and an arrow from a layer to each layer it includes
from that no other arrow already leads to through a layer between (the printed list has them all,
with the number of includes).

    scripts/include-graph.py [--svg FILE]
"""

import argparse
import re
import sys
from pathlib import Path

top = Path(__file__).resolve().parent.parent
src = top / "src"


def read_layers():
    text = (src / "CMakeLists.txt").read_text()
    return [(m.group(1), m.group(2)) for m in re.finditer(r"^harlune_add_layer\((\S+)\s+(\S+)", text, re.M)]


def layer_of(path, folders):
    relative = path.relative_to(src).as_posix()
    best = None
    for folder in folders:
        if relative.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--svg", type=Path)
    args = parser.parse_args()

    layers = read_layers()
    folders = [folder for _, folder in layers]
    rank = {folder: i for i, folder in enumerate(folders)}
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

    edges = {}          # (from layer, to layer) -> number of includes
    file_edges = {}     # file -> files it includes
    wrong = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        source_layer = layer_of(path, folders)
        if source_layer is None:
            continue     # an entry point (app/Main.cpp, app/PluginEntry.cpp)
        for name in include.findall(path.read_text(errors="replace")):
            target = src / name
            if not target.exists():
                continue     # a generated header or one of a dependency's
            target_layer = layer_of(target, folders)
            if target_layer is None:
                continue
            file_edges.setdefault(path, set()).add(target)
            if target_layer != source_layer:
                edges[(source_layer, target_layer)] = edges.get((source_layer, target_layer), 0) + 1
                if rank[target_layer] > rank[source_layer]:
                    wrong.append(f"{path.relative_to(src)} includes {name} of a higher layer")

    # Cycles between files: a depth-first search that meets a file still on its path.
    cycles = []
    state = {}
    def visit(node, trail):
        state[node] = 1
        trail.append(node)
        for next_node in sorted(file_edges.get(node, ())):
            if state.get(next_node) == 1:
                cycle = trail[trail.index(next_node):] + [next_node]
                cycles.append(" -> ".join(str(p.relative_to(src)) for p in cycle))
            elif state.get(next_node) is None:
                visit(next_node, trail)
        trail.pop()
        state[node] = 2
    sys.setrecursionlimit(10000)
    for node in sorted(file_edges):
        if state.get(node) is None:
            visit(node, [])

    for (a, b), n in sorted(edges.items(), key=lambda e: (rank[e[0][0]], rank[e[0][1]])):
        print(f"{a:15} -> {b:15} {n:5}")
    for line in wrong:
        print("upward:", line)
    for line in cycles:
        print("cycle:", line)

    if args.svg:
        draw(args.svg, folders, edges)
    return 1 if wrong or cycles else 0


def direct_edges(edges):
    """The edges that no path of two or more edges also joins."""
    uses = {}
    for a, b in edges:
        uses.setdefault(a, set()).add(b)
    def reachable(start, skip):
        seen, todo = set(), [n for n in uses.get(start, ()) if n != skip]
        while todo:
            n = todo.pop()
            if n not in seen:
                seen.add(n)
                todo.extend(uses.get(n, ()))
        return seen
    return {e: n for e, n in edges.items() if e[1] not in reachable(e[0], e[1])}


def draw(path, folders, edges):
    edges = direct_edges(edges)
    # Rows by the longest chain of layers below: a layer sits one row above the highest it uses.
    row = {}
    for folder in folders:
        below = [row[b] for (a, b) in edges if a == folder and b in row]
        row[folder] = 1 + max(below) if below else 0
    rows = max(row.values()) + 1
    by_row = {}
    for folder in folders:
        by_row.setdefault(row[folder], []).append(folder)
    box_w, box_h, gap_x, gap_y = 150, 36, 40, 70
    width = max(len(v) for v in by_row.values()) * (box_w + gap_x) + gap_x
    height = rows * (box_h + gap_y) + gap_y
    place = {}
    for r, names in by_row.items():
        start = (width - len(names) * (box_w + gap_x) + gap_x) / 2
        for i, name in enumerate(names):
            place[name] = (start + i * (box_w + gap_x), height - gap_y - (r + 1) * (box_h + gap_y) + gap_y)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width:.0f}" height="{height:.0f}" '
           f'font-family="sans-serif" font-size="13">',
           '<defs><marker id="head" markerWidth="8" markerHeight="8" refX="7" refY="4" orient="auto">'
           '<path d="M0,0 L8,4 L0,8 z" fill="#555"/></marker></defs>',
           f'<rect width="{width:.0f}" height="{height:.0f}" fill="white"/>']
    for (a, b), n in edges.items():
        ax, ay = place[a]
        bx, by = place[b]
        x1, y1 = ax + box_w / 2, ay + box_h
        x2, y2 = bx + box_w / 2, by
        if y2 <= y1:     # same row or upward: would be a fault, drawn in red
            colour = "#c00"
        else:
            colour = "#555"
        out.append(f'<line x1="{x1:.0f}" y1="{y1:.0f}" x2="{x2:.0f}" y2="{y2:.0f}" stroke="{colour}" '
                   f'stroke-width="1.2" marker-end="url(#head)"/>')
        out.append(f'<text x="{(x1 + x2) / 2 + 3:.0f}" y="{(y1 + y2) / 2:.0f}" fill="#777" font-size="10">{n}</text>')
    for name, (x, y) in place.items():
        out.append(f'<rect x="{x:.0f}" y="{y:.0f}" width="{box_w}" height="{box_h}" rx="5" fill="#eef3fb" stroke="#345"/>')
        out.append(f'<text x="{x + box_w / 2:.0f}" y="{y + box_h / 2 + 5:.0f}" text-anchor="middle">{name}</text>')
    out.append("</svg>")
    path.write_text("\n".join(out) + "\n")


if __name__ == "__main__":
    sys.exit(main())
