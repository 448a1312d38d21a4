#!/usr/bin/env python3
"""Prints the include graph between the source folders and checks its order.

Each folder is one library and may include only from its own folder and the
folders below it. From the bottom up:

  base          status, error codes and texts, coding, code page, collating,
                decimals, CRC; includes nothing else of ours
  platform      files, terminal, keys, clock, printer, the halt
  engine/format the record engine's file formats and file control block
  engine/ops    the statements over them
  report        the report engine and its outputs
  picture       display pictures, calendar, digits
  screen        screens, field entry, menus, lists, run-time windows
  help          the help file and its viewer
  app           the program: declarations, procedures, start-up
  tools         lenslog-db, the help compiler, the demos

bench/, fuzz/, tests/ and every folder's tests/ may include anything.

Usage: scripts/layers.py [--strict] [ROOT]
Prints one line per edge "from -> to (count)", then any cycle. An upward edge
or a cycle is reported; with --strict either makes the exit status 1 (the
build refuses such includes too: a library sees only the folders it links,
cmake/folders.cmake).
"""
import os
import re
import sys
from collections import defaultdict

ORDER = ["base", "platform", "engine/format", "engine/ops", "report", "picture",
         "screen", "help", "app", "tools"]
FREE = {"bench", "fuzz", "tests"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    """The layer a repository path belongs to, or None for free code."""
    parts = path.split("/")
    if parts[0] in FREE or "tests" in parts[:-1]:
        return None
    for layer in sorted(ORDER, key=len, reverse=True):
        if path.startswith(layer + "/"):
            return layer
    return None


def edges(root):
    found = defaultdict(int)
    for layer in ORDER:
        for dirpath, _, names in os.walk(os.path.join(root, layer)):
            for name in names:
                if not name.endswith((".h", ".cc")):
                    continue
                source = os.path.relpath(os.path.join(dirpath, name), root)
                here = folder_of(source)
                if here is None:
                    continue
                with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    there = folder_of(target)
                    if there is not None and there != here:
                        found[(here, there)] += 1
    return found


def cycles(found):
    graph = defaultdict(set)
    for a, b in found:
        graph[a].add(b)
    seen, on_path, loops = set(), [], []

    def visit(node):
        if node in on_path:
            loops.append(on_path[on_path.index(node):] + [node])
            return
        if node in seen:
            return
        seen.add(node)
        on_path.append(node)
        for nxt in sorted(graph[node]):
            visit(nxt)
        on_path.pop()

    for node in sorted(graph):
        visit(node)
    return loops


def main(argv):
    strict = "--strict" in argv
    args = [a for a in argv if a != "--strict"]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = edges(root)
    rank = {layer: i for i, layer in enumerate(ORDER)}
    upward = []
    for (a, b), count in sorted(found.items(), key=lambda e: (rank[e[0][0]], rank[e[0][1]])):
        mark = ""
        if rank[b] > rank[a]:
            mark = "  UPWARD"
            upward.append((a, b))
        print(f"{a} -> {b} ({count}){mark}")
    loops = cycles(found)
    for loop in loops:
        print("cycle: " + " -> ".join(loop))
    if upward or loops:
        print(f"layers: {len(upward)} upward edge(s), {len(loops)} cycle(s)")
        return 1 if strict else 0
    print("layers: every include runs downward")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
