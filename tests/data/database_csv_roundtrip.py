"""CSV files written by Python's csv module import through `zorvtool csv` to
the same cells, and our exports read back through csv.reader as each row
plus one empty field. Standard library only.

usage: database_csv_roundtrip.py ZORVTOOL
"""
import csv
import json
import os
import struct
import subprocess
import sys
import tempfile

KINDS = "ntnt"  # number, text, number, text
ITEM_NAMES = ["N1", "T1", "N2", "T2"]


def text_field(s):
    b = s.encode("utf-8") + b"\0"
    return struct.pack("<i", len(b)) + b


def codes():
    out, n, t = [], 1000, 2000
    for k in KINDS:
        if k == "n":
            out.append(n)
            n += 1
        else:
            out.append(t)
            t += 1
    return out


def write_database(folder, rows):
    """A plain UTF-8 user database with one type of KINDS and these rows."""
    body = bytes([0xC1]) + struct.pack("<i", 1)
    body += struct.pack("<iii", -2, 0, len(KINDS)) + b"".join(struct.pack("<i", c) for c in codes())
    body += struct.pack("<i", len(rows))
    for row in rows:
        body += b"".join(struct.pack("<i", v) for v, k in zip(row, KINDS) if k == "n")
        body += b"".join(text_field(v) for v, k in zip(row, KINDS) if k == "t")
    body += bytes([0xC1])
    header = bytes([0, ord("Z"), 0, 0, ord("O"), ord("R"), ord("U"), ord("V"), ord("M"), 0])
    project = struct.pack("<i", 1) + text_field("Type")
    project += struct.pack("<i", len(ITEM_NAMES)) + b"".join(text_field(n) for n in ITEM_NAMES)
    project += struct.pack("<i", len(rows)) + b"".join(text_field("r%d" % i) for i in range(len(rows)))
    project += text_field("")  # note
    project += struct.pack("<i", 0) * 4 + struct.pack("<i", len(KINDS)) + struct.pack("<i", 0) * len(KINDS)
    basic = os.path.join(folder, "Data", "BasicData")
    os.makedirs(basic, exist_ok=True)
    with open(os.path.join(basic, "DataBase.dat"), "wb") as f:
        f.write(header + body)
    with open(os.path.join(basic, "DataBase.project"), "wb") as f:
        f.write(project)


def cells(typ):
    result = []
    for row in typ["rows"]:
        nums, texts, cellrow = iter(row["numbers"]), iter(row["strings"]), []
        for k in KINDS:
            cellrow.append(next(nums) if k == "n" else next(texts))
        result.append(cellrow)
    return result


ROWS = [
    [1, "plain", -3, "x,y"],
    [0, 'say "hi"', 2147483647, "あいう"],
    [-2147483648, "", 5, "semi;colon 'q'"],
    [42, "trailing space ", 0, "last"],
]


def main():
    tool = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as game:
        for quoting in (csv.QUOTE_MINIMAL, csv.QUOTE_NONNUMERIC):
            write_database(game, [[0, "old", 0, "old"]])
            path = os.path.join(game, "in.csv")
            with open(path, "w", newline="", encoding="utf-8") as f:
                w = csv.writer(f, quoting=quoting)
                w.writerow(ITEM_NAMES)
                w.writerows(ROWS)
            out = subprocess.run([tool, "csv", "import", game, "user", "0", "0", str(len(ROWS)), "in.csv"],
                                 capture_output=True, check=True)
            got = cells(json.loads(out.stdout.decode("utf-8"))["typeData"][0])
            if got != ROWS:
                print("import with quoting %d: %r != %r" % (quoting, got, ROWS))
                failures += 1

        write_database(game, ROWS)
        subprocess.run([tool, "csv", "export", game, "user", "0", "0", "99", "out.csv"], capture_output=True, check=True)
        with open(os.path.join(game, "out.csv"), newline="", encoding="utf-8-sig") as f:
            read = list(csv.reader(f))
        expected = [ITEM_NAMES + [""]] + [[str(v) for v in row] + [""] for row in ROWS]
        if read != expected:
            print("export: %r != %r" % (read, expected))
            failures += 1

        refused = subprocess.run([tool, "csv", "export", game, "user", "0", "0", "1", "../escape.csv"],
                                 capture_output=True)
        if refused.returncode == 0 or os.path.exists(os.path.join(game, "..", "escape.csv")):
            print("an export outside the game folder was written")
            failures += 1
    print("%d passed, %d failed" % (4 - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
