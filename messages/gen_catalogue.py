#!/usr/bin/env python3
"""Turns messages/catalogue.jsonl into the constant C++ tables of the system
message catalogue.

Each line of the data file is one entry, in catalogue order:
    {"key": "...", "en": "...", "origin": "given" | "written"}
with an optional "ja": the Japanese set's text where it is not the key
itself (a key that names another platform's file keeps its place, and the
texts say what this platform needs).

The build stops here, naming the line and the key, whenever an entry would
misbehave at run time: a text that is not UTF-8, a duplicate key, an empty
English text, an English text whose conversions are not a prefix of its
key's (callers pass exactly the key's arguments), a Japanese text of its
own whose conversions are not the key's, a dropped tag that the caller
replaces after the lookup, or a line break of the other kind.

usage: gen_catalogue.py CATALOGUE.jsonl OUTPUT.cpp
"""

import json
import re
import sys

TAGS = ("<TITLE>", "<TITLE_PLUS>", "<GUAGE>")
ORIGINS = ("given", "written")

# The conversions the runtime formatter understands; anything else after a
# '%' is copied as it stands. Kept in step with FormatTextArgs.
CONVERSION = re.compile(r"%([-+ 0#]*)([0-9]*)(?:\.([0-9]*))?(ll|I64)?([disf])?")


class CatalogueError(Exception):
    pass


def conversions(text):
    """Returns (kinds, is_format): one letter per conversion (d int, l 64-bit
    int, s string, f double) and whether every '%' starts a conversion or
    is "%%"."""
    kinds = []
    is_format = True
    i = 0
    while True:
        i = text.find("%", i)
        if i < 0:
            break
        if text.startswith("%%", i):
            i += 2
            continue
        m = CONVERSION.match(text, i)
        conv = m.group(5) if m else None
        length = m.group(4) if m else None
        if conv is None or (conv in "sf" and length):
            is_format = False
            i += 1
            continue
        if conv in "di":
            kinds.append("l" if length else "d")
        else:
            kinds.append(conv)
        i = m.end()
    return "".join(kinds), is_format


def break_kind(text):
    """'crlf' or 'lf' when the text breaks its lines only one way, None
    when it has no breaks or mixes them."""
    has_crlf = "\r\n" in text
    stripped = text.replace("\r\n", "")
    has_lf = "\n" in stripped
    has_cr = "\r" in stripped
    if has_cr or (has_crlf and has_lf):
        return "mixed"
    if has_crlf:
        return "crlf"
    if has_lf:
        return "lf"
    return None


def check_entry(key, en):
    key_kinds, key_is_format = conversions(key)
    en_kinds, _ = conversions(en)
    if en == "":
        raise CatalogueError("empty English text")
    if key_is_format and not key_kinds.startswith(en_kinds):
        raise CatalogueError(
            "English conversions '%s' are not a prefix of the key's '%s'" % (en_kinds, key_kinds))
    if not key_is_format and en_kinds:
        raise CatalogueError("English has conversions but the key is not a format text")
    check_tags_and_breaks(key, en, "English")
    return key_kinds if key_is_format else "", key_is_format


def check_tags_and_breaks(key, text, language):
    for tag in TAGS:
        if key.count(tag) != text.count(tag):
            raise CatalogueError("%s must keep the tag %s" % (language, tag))
    kind = break_kind(key)
    text_kind = break_kind(text)
    if kind in ("crlf", "lf") and text_kind is not None and text_kind != kind:
        raise CatalogueError("the key breaks lines with %s, the %s text does not"
                             % ("\\r\\n" if kind == "crlf" else "\\n", language))


def check_japanese(key, ja):
    """A Japanese text of its own is used exactly as the key would be: the
    same conversions, tags and line breaks."""
    if ja == "":
        raise CatalogueError("empty Japanese text")
    key_kinds, key_is_format = conversions(key)
    ja_kinds, ja_is_format = conversions(ja)
    if (key_kinds, key_is_format) != (ja_kinds, ja_is_format):
        raise CatalogueError("Japanese conversions '%s' differ from the key's '%s'" % (ja_kinds, key_kinds))
    check_tags_and_breaks(key, ja, "Japanese")


def read_catalogue(path):
    entries = []
    seen = {}
    with open(path, "rb") as f:
        raw_lines = f.read().split(b"\n")
    if raw_lines and raw_lines[-1] == b"":
        raw_lines.pop()
    for number, raw in enumerate(raw_lines, 1):
        where = "%s:%d" % (path, number)
        try:
            line = raw.decode("utf-8")
        except UnicodeDecodeError as e:
            raise CatalogueError("%s: invalid UTF-8 at byte %d" % (where, e.start))
        try:
            item = json.loads(line)
        except json.JSONDecodeError as e:
            raise CatalogueError("%s: not a JSON object: %s" % (where, e.msg))
        if not isinstance(item, dict) or not isinstance(item.get("key"), str) \
                or not isinstance(item.get("en"), str):
            raise CatalogueError("%s: needs string fields \"key\" and \"en\"" % where)
        if not isinstance(item.get("ja", ""), str):
            raise CatalogueError("%s: \"ja\" must be a string" % where)
        key = item["key"]
        ja = item.get("ja", key)
        if item.get("origin") not in ORIGINS:
            raise CatalogueError("%s: key %s: origin must be \"given\" or \"written\""
                                 % (where, json.dumps(key, ensure_ascii=False)))
        for text in (key, item["en"], ja):
            # json accepts lone surrogates from \ud800 escapes; the tables can't.
            try:
                text.encode("utf-8")
            except UnicodeEncodeError:
                raise CatalogueError("%s: key %s: invalid UTF-8 (lone surrogate)"
                                     % (where, json.dumps(key, ensure_ascii=True)))
        if key == "":
            raise CatalogueError("%s: empty key" % where)
        if key in seen:
            raise CatalogueError("%s: key %s: duplicate of line %d"
                                 % (where, json.dumps(key, ensure_ascii=False), seen[key]))
        seen[key] = number
        try:
            kinds, is_format = check_entry(key, item["en"])
            check_japanese(key, ja)
        except CatalogueError as e:
            raise CatalogueError("%s: key %s: %s" % (where, json.dumps(key, ensure_ascii=False), e))
        entries.append((key, ja, item["en"], kinds, is_format, item["origin"]))
    return entries


def runtime_text(text):
    # "%I64d" reads its argument wrongly under glibc's printf family and our
    # formatter treats it as "%lld" anyway: the values carry the portable form.
    return text.replace("%I64d", "%lld")


def narrow_literal(text):
    out = ['"']
    for b in text.encode("utf-8"):
        c = chr(b)
        # "?" is escaped too, so that no "??=" reads as a trigraph.
        if c in '"\\?':
            out.append("\\" + c)
        elif c == "\n":
            out.append("\\n")
        elif c == "\r":
            out.append("\\r")
        elif 0x20 <= b < 0x7F:
            out.append(c)
        else:
            # Octal escapes stop after three digits, so a following digit
            # can't be swallowed the way a hex escape would.
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


def wide_literal(text):
    out = ['u"']
    for ch in text:
        o = ord(ch)
        if ch in '"\\?':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif 0x20 <= o < 0x7F:
            out.append(ch)
        elif o < 0x20 or o == 0x7F:
            out.append("\\%03o" % o)
        elif o > 0xFFFF:
            out.append("\\U%08X" % o)
        else:
            out.append("\\u%04X" % o)
    out.append('"')
    return "".join(out)


def utf16_units(text):
    return len(text.encode("utf-16-le")) // 2


def sv(text):
    return "std::string_view(%s, %d)" % (narrow_literal(text), len(text.encode("utf-8")))


def wsv(text):
    return "std::u16string_view(%s, %d)" % (wide_literal(text), utf16_units(text))


def emit(entries):
    lines = [
        "// Generated by messages/gen_catalogue.py from messages/catalogue.jsonl.",
        "// Do not edit: edit the data file and rebuild.",
        '#include "messages/catalogue.h"',
        "",
        "namespace catalogue_tables {",
        "",
        "constinit const std::size_t ENTRY_COUNT = %d;" % len(entries),
        "",
        "constinit const CatalogueEntry ENTRIES[%d] = {" % len(entries),
    ]
    for key, ja, en, kinds, is_format, origin in entries:
        ja = runtime_text(ja)
        en = runtime_text(en)
        lines.append("    {%s,\n     %s,\n     %s,\n     %s,\n     %s,\n     %s,\n     %s, %s, %s}," % (
            sv(key), wsv(key), sv(ja), wsv(ja), sv(en), wsv(en), sv(kinds),
            "true" if is_format else "false", "true" if origin == "written" else "false"))
    lines.append("};")
    lines.append("")
    by_key = sorted(range(len(entries)), key=lambda i: entries[i][0].encode("utf-8"))
    by_key_w = sorted(range(len(entries)), key=lambda i: entries[i][0].encode("utf-16-be"))
    for name, order in (("INDEX", by_key), ("INDEX_W", by_key_w)):
        lines.append("constinit const uint16_t %s[%d] = {" % (name, len(entries)))
        for start in range(0, len(order), 16):
            lines.append("    " + ", ".join(str(i) for i in order[start:start + 16]) + ",")
        lines.append("};")
        lines.append("")
    lines.append("} // namespace catalogue_tables")
    lines.append("")
    return "\n".join(lines)


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: gen_catalogue.py CATALOGUE.jsonl OUTPUT.cpp\n")
        return 2
    try:
        entries = read_catalogue(argv[1])
    except CatalogueError as e:
        sys.stderr.write("catalogue error: %s\n" % e)
        return 1
    if len(entries) >= 65536:
        sys.stderr.write("catalogue error: too many entries for the 16-bit index\n")
        return 1
    write(argv[2], emit(entries))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
