#!/usr/bin/env python3
"""The include graph between the folders of app/, and its check.

A folder is a folder of app/ (its subfolders count as the folder itself, as storage/server does
as storage) or one format of app/formats/. The order of the folders from the bottom up is the
order of the add_subdirectory lines of app/CMakeLists.txt, with app/formats/CMakeLists.txt's
formats in place of "formats". A folder may include only itself and the folders listed before
it; any other include, and so any circle, is reported and the exit status is 1.

    tools/folder_graph.py [--quiet] [--app DIR]   the graph, then the faults

--app checks another tree laid out as app/ is (the test's own faulty one).
"""
import os
import re
import sys

APP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app")
SUBDIRECTORY = re.compile(r"^\s*add_subdirectory\(\s*([A-Za-z0-9_]+)\s*\)", re.MULTILINE)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc")


def declared_order():
    def subdirectories(folder):
        with open(os.path.join(APP, folder, "CMakeLists.txt"), encoding="utf-8") as f:
            return SUBDIRECTORY.findall(f.read())

    order = []
    for folder in subdirectories(""):
        if folder == "formats":
            order += ["formats/" + name for name in subdirectories("formats")]
        else:
            order.append(folder)
    return order


def folder_of(relative_path):
    """The folder a path under app/ belongs to, or None for a file at app/'s top."""
    parts = relative_path.split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "formats":
        return "formats/" + parts[1] if len(parts) > 2 else None
    return parts[0]


def include_graph():
    """{folder: {included folder: [(file, include), ...]}} over every source file of app/."""
    graph = {}
    for directory, _, names in os.walk(APP):
        for name in sorted(names):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, APP).replace(os.sep, "/")
            source = folder_of(relative)
            if source is None:
                continue
            edges = graph.setdefault(source, {})
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for include in INCLUDE.findall(text):
                # "folder/file.h" is written from app/; a bare "file.h" is beside the includer.
                if os.path.exists(os.path.join(APP, include)):
                    target = folder_of(include)
                else:
                    target = source
                if target is None or target == source:
                    continue
                edges.setdefault(target, []).append((relative, include))
    return graph


def circles(graph):
    """Every circle found by a depth-first walk, each as its list of folders."""
    found = []
    state = {}

    def walk(folder, path):
        state[folder] = "open"
        for target in sorted(graph.get(folder, {})):
            if state.get(target) == "open":
                found.append(path[path.index(target):] + [target])
            elif target not in state:
                walk(target, path + [target])
        state[folder] = "done"

    for folder in sorted(graph):
        if folder not in state:
            walk(folder, [folder])
    return found


def main():
    global APP
    arguments = sys.argv[1:]
    quiet = "--quiet" in arguments
    if "--app" in arguments:
        APP = os.path.abspath(arguments[arguments.index("--app") + 1])
    order = declared_order()
    rank = {folder: position for position, folder in enumerate(order)}
    graph = include_graph()
    faults = []

    for folder in sorted(graph, key=lambda name: rank.get(name, len(order))):
        if folder not in rank:
            faults.append(f"{folder}: not in the order of app/CMakeLists.txt")
    if not quiet:
        print("Folders from the bottom up, each with the folders it includes:")
        for folder in order:
            targets = sorted(graph.get(folder, {}), key=lambda name: rank.get(name, len(order)))
            print(f"  {folder:<18} -> {', '.join(targets) if targets else '(nothing)'}")

    for folder, edges in graph.items():
        for target, places in sorted(edges.items()):
            if target not in rank:
                faults.append(f"{folder} includes {target}, which is no folder of the order")
            elif folder in rank and rank[target] > rank[folder]:
                for file, include in places:
                    faults.append(f"{file} includes \"{include}\": {target} is above {folder}")
    for circle in circles(graph):
        faults.append("circle: " + " -> ".join(circle))

    for fault in faults:
        print("FAULT " + fault)
    if faults:
        return 1
    if not quiet:
        print("No folder includes a folder above it; no circle.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
