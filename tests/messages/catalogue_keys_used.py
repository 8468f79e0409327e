#!/usr/bin/env python3
"""Checks that every catalogue key the sources look up is in the catalogue.

It finds string literals passed as the first argument of GetSystemMessage,
GetSystemMessageW, SystemMessage and FormatSystemMessage, and literals
wrapped in MSGKEY("...") (how table-driven callers mark their keys), decodes
them as the compiler would, and reports file:line for each key the data file
lacks: such a lookup would show "<ERROR STRING>" at run time.

usage: catalogue_keys_used.py CATALOGUE.jsonl ROOT [ROOT...]
A ROOT that is the source tree is scanned in every folder of the runtime
library (as its CMakeLists.txt lists them, so a new folder is not missed)
and in the program folders; any other folder is scanned whole. Tests are
not scanned: their fixtures look up missing keys on purpose.
"""

import json
import os
import re
import sys

LOOKUPS = {"GetSystemMessage", "GetSystemMessageW", "SystemMessage", "FormatSystemMessage", "MSGKEY"}
LIBRARY_FOLDER_LISTS = re.compile(r"set\((?:ZORV_SEAM_FOLDERS|ZORV_OPEN_FOLDERS)\s([^)]*)\)")
PROGRAM_FOLDERS = ("player", "tools", "bench", "fuzz")
EXTENSIONS = (".cpp", ".cc", ".h", ".hpp", ".inc")

SIMPLE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'", "?": "?",
                  "a": "\a", "b": "\b", "f": "\f", "v": "\v", "0": "\0"}


def decode_literal(body, wide):
    """Decodes the inside of a C++ string literal to text. Narrow literals
    hold UTF-8 bytes (-fexec-charset=UTF-8); octal and hex escapes there are
    bytes, in u"" literals code units."""
    out = bytearray() if not wide else []
    i = 0
    def put_char(ch):
        if wide:
            out.append(ch)
        else:
            out.extend(ch.encode("utf-8", "surrogatepass"))
    def put_unit(value):
        if wide:
            out.append(chr(value))
        else:
            out.append(value & 0xFF)
    while i < len(body):
        c = body[i]
        if c != "\\":
            put_char(c)
            i += 1
            continue
        i += 1
        e = body[i]
        if e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i:])
            put_unit(int(m.group(0), 8))
            i += len(m.group(0))
        elif e == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 1:])
            put_unit(int(m.group(0), 16))
            i += 1 + len(m.group(0))
        elif e in "uU":
            n = 4 if e == "u" else 8
            put_char(chr(int(body[i + 1:i + 1 + n], 16)))
            i += 1 + n
        else:
            put_char(SIMPLE_ESCAPES.get(e, e))
            i += 1
    if wide:
        return "".join(out).encode("utf-16-le", "surrogatepass").decode("utf-16-le", "replace")
    return out.decode("utf-8", "replace")


TOKEN = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\ ]{0,16})\((?P<rawbody>.*?)\)(?P=delim)")
  | (?P<string>(?P<prefix>u8|u|U|L)?"(?P<body>(?:[^"\\\n]|\\.)*)")
  | (?P<char>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*')
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>[()\[\],;{}])
  | (?P<other>\S)
""", re.S | re.X)


def tokens(source):
    line = 1
    pos = 0
    for m in TOKEN.finditer(source):
        line += source.count("\n", pos, m.start())
        pos = m.start()
        kind = m.lastgroup
        if kind in ("comment", "char", "other"):
            continue
        if kind == "raw" or kind == "delim" or kind == "rawbody":
            text = m.group("rawbody")
            yield "string", text, line
        elif kind in ("string", "prefix", "body"):
            prefix = m.group("prefix") or ""
            yield "string", decode_literal(m.group("body"), prefix in ("u", "U", "L")), line
        elif kind == "ident":
            yield "ident", m.group("ident"), line
        else:
            yield "punct", m.group(0), line


def keys_in(source):
    """Yields (line, key) for each literal key passed to a lookup."""
    toks = list(tokens(source))
    for n, (kind, value, line) in enumerate(toks):
        if kind != "ident" or value not in LOOKUPS:
            continue
        if n + 2 >= len(toks) or toks[n + 1][1] != "(" or toks[n + 2][0] != "string":
            continue
        # Adjacent literals are one literal.
        k = n + 2
        key = ""
        while k < len(toks) and toks[k][0] == "string":
            key += toks[k][1]
            k += 1
        if k < len(toks) and toks[k][1] in (",", ")"):
            yield toks[n + 2][2], key


class TreeError(Exception):
    pass


def tree_folders(root):
    """The runtime library's folders named in the tree's CMakeLists.txt,
    then the program folders."""
    try:
        with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
            cmake = f.read()
    except OSError as e:
        raise TreeError("%s: cannot read CMakeLists.txt: %s" % (root, e))
    library = [folder for group in LIBRARY_FOLDER_LISTS.findall(cmake) for folder in group.split()]
    if not library:
        raise TreeError("%s: CMakeLists.txt names no library folders" % root)
    return library + [f for f in PROGRAM_FOLDERS if f not in library]


def source_files(root):
    is_tree = os.path.isfile(os.path.join(root, "messages", "catalogue.jsonl"))
    tops = [os.path.join(root, f) for f in tree_folders(root)] if is_tree else [root]
    for top in tops:
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(EXTENSIONS):
                    yield os.path.join(folder, name)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        catalogue = {json.loads(line)["key"] for line in f if line.strip()}
    missing = 0
    checked = 0
    try:
        paths = [path for root in argv[2:] for path in source_files(root)]
    except TreeError as e:
        sys.stderr.write("%s\n" % e)
        return 2
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as f:
            source = f.read()
        for line, key in keys_in(source):
            checked += 1
            if key not in catalogue:
                missing += 1
                print("%s:%d: key %s is not in the catalogue"
                      % (path, line, json.dumps(key, ensure_ascii=False)))
    print("%d literal keys checked, %d missing" % (checked, missing))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
