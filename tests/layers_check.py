#!/usr/bin/env python3
"""Fails when a library's code includes a header of a library above it.

The layers and their folders are read from the vm_add_library calls in src/CMakeLists.txt, in
the order they stand there (lowest first), so that the folders and the link order cannot drift
apart. A file belongs to the layer of the longest folder that holds it; an include belongs to the
layer whose folder its path starts with. Programs outside the layers (companions, the module)
are not checked here: their CMake links say what they may use.

Usage: layers_check.py <source root>
"""
import pathlib
import re
import sys

LIBRARY_CALL = re.compile(r"vm_add_library\((\w+)\s+\$\{CMAKE_CURRENT_SOURCE_DIR\}/([\w/]+)")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layers(src):
    text = (src / "CMakeLists.txt").read_text(encoding="utf-8")
    found = [(folder.rstrip("/") + "/", target) for target, folder in LIBRARY_CALL.findall(text)]
    if not found:
        sys.exit("layers_check: no vm_add_library call in src/CMakeLists.txt")
    return found


def layer_of(path, order):
    """Index of the layer whose folder holds `path` (longest folder wins), or None."""
    best = None
    for index, (folder, _) in enumerate(order):
        if path.startswith(folder) and (best is None or len(folder) > len(order[best][0])):
            best = index
    return best


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    src = pathlib.Path(sys.argv[1])
    order = layers(src)
    faults = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        relative = file.relative_to(src).as_posix()
        own = layer_of(relative, order)
        if own is None:
            continue
        text = file.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            included = match.group(1)
            other = layer_of(included, order)
            if other is not None and other > own:
                line = text.count("\n", 0, match.start()) + 1
                faults.append(f"{relative}:{line}: {order[own][1]} includes \"{included}\" "
                              f"of {order[other][1]}, a layer above it")
    for fault in faults:
        print(fault)
    print(f"{len(order)} layers, {len(faults)} includes from a lower layer into a higher one")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
