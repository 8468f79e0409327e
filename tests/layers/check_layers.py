#!/usr/bin/env python3
"""Keeps the layers of docs/architecture.md: every `#include "folder/..."`
of a source may name only its own layer or a lower one.

Usage: check_layers.py SOURCE_ROOT [ARCHITECTURE_MD]

The layer table is read from the "## Layers" section of the architecture
document, so the document and the check cannot drift apart: each row whose
first cell is a number is a layer, and the folders it names in backticks
belong to it. Folders of one row may include each other. A crossing is
reported as FILE:LINE with both layers; the exit status is 1 when there is
one, 2 when the table cannot be read. The section may list crossings still
to remove, one a line as "- `FILE` → `INCLUDED`"; those pass, and a listed
one that no longer occurs is named so the list can shrink.

The folders that get core/seam.h force-included (ZORV_SEAM_FOLDERS of the
root CMakeLists.txt) touch no disk, so they may not include <fstream>
either: the seam cannot mark the file streams themselves.
"""
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ROW = re.compile(r"^\|\s*(\d+)\s*\|([^|]*)\|([^|]*)\|")
FOLDER = re.compile(r"`([A-Za-z0-9_]+)/`")
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s*<([^>]+)>")
SEAM_FOLDERS = re.compile(r"set\(ZORV_SEAM_FOLDERS([^)]*)\)")
NO_DISK_HEADERS = {"fstream", "stdio_ext.h", "fcntl.h"}
ALLOWED = re.compile(r"^- `([^`]+)` → `([^`]+)`")


def read_layers(doc: pathlib.Path):
    """Folder -> (layer number, layer name) from the doc's layer table, and
    the set of (file, included path) crossings still to remove."""
    layers = {}
    allowed = set()
    in_section = False
    for line in doc.read_text(encoding="utf-8").splitlines():
        if line.startswith("## "):
            in_section = line.strip() == "## Layers"
            continue
        if not in_section:
            continue
        a = ALLOWED.match(line)
        if a:
            allowed.add((a.group(1), a.group(2)))
            continue
        m = ROW.match(line)
        if not m:
            continue
        number, name, folders = int(m.group(1)), m.group(2).strip(), m.group(3)
        for folder in FOLDER.findall(folders):
            if folder in layers:
                raise ValueError(f"{doc}: folder {folder}/ is in two layers")
            layers[folder] = (number, name)
    return layers, allowed


def source_lines(root: pathlib.Path, folder: str):
    """Yields (file, line number, line) over the sources below a folder."""
    base = root / folder
    if not base.is_dir():
        return
    for path in sorted(base.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        text = path.read_text(encoding="utf-8", errors="replace")
        for lineno, line in enumerate(text.splitlines(), 1):
            yield rel, lineno, line


def seam_folders(root: pathlib.Path):
    cmake = root / "CMakeLists.txt"
    if not cmake.is_file():
        return set()
    m = SEAM_FOLDERS.search(cmake.read_text(encoding="utf-8"))
    return set(m.group(1).split()) if m else set()


def disk_headers(root: pathlib.Path):
    """Yields (file, line number, text) for disk headers above the seam."""
    for folder in sorted(seam_folders(root)):
        for rel, lineno, line in source_lines(root, folder):
            m = SYSTEM_INCLUDE.match(line)
            if m and m.group(1) in NO_DISK_HEADERS:
                yield rel, lineno, (f"includes <{m.group(1)}>: {folder}/ is above the platform seam; "
                                    "use the file layer and platform:: operations")


def crossings(root: pathlib.Path, layers):
    """Yields (file, line number, included path, text) for every include
    that points up."""
    for folder, (number, name) in sorted(layers.items()):
        for rel, lineno, line in source_lines(root, folder):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1).split("/")[0]
            if target not in layers or "/" not in m.group(1):
                continue
            to_number, to_name = layers[target]
            if to_number > number:
                yield rel, lineno, m.group(1), (f'includes "{m.group(1)}": {folder}/ ({name}, layer {number}) '
                                    f"may not use {target}/ ({to_name}, layer {to_number})")


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    doc = pathlib.Path(argv[2]) if len(argv) > 2 else root / "docs" / "architecture.md"
    try:
        layers, allowed = read_layers(doc)
    except (OSError, ValueError) as error:
        print(f"error: {error}", file=sys.stderr)
        return 2
    if not layers:
        print(f"error: {doc} has no layer table under '## Layers'", file=sys.stderr)
        return 2
    found = []
    seen = set()
    for rel, lineno, target, text in crossings(root, layers):
        if (rel, target) in allowed:
            seen.add((rel, target))
            continue
        found.append(f"{rel}:{lineno}: {text}")
    found += [f"{rel}:{lineno}: {text}" for rel, lineno, text in disk_headers(root)]
    for line in found:
        print(line)
    for rel, target in sorted(allowed - seen):
        print(f"note: {rel} no longer includes {target}; remove it from the list in {doc.name}")
    if found:
        print(f"{len(found)} include(s) cross the layers of {doc.name}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
