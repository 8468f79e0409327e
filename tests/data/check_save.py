"""Checks the save files zorvtool writes byte by byte against the save
format, with a reader, a random generator and a scrambler of its own (it
shares nothing with the program's code). Standard library only.

usage: check_save.py ZORVTOOL
"""
import os
import struct
import subprocess
import sys
import tempfile

SAVE_MARKER = 25
SAVE_DATABASE_MARKER = 111
SAVE_VERSION = 138
HEADER = 20


class CRand:
    """The C runtime's generator: state * 214013 + 2531011, (state >> 16) & 0x7FFF."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF


def expected_header(seconds):
    """Seeds and filler a save made at `seconds` after 1970 carries (the
    checksum byte is left 0)."""
    rand = CRand(seconds)
    for _ in range(2):
        seeds = [(rand.next() >> 4) & 0xFF for _ in range(3)]
        if any(seeds):
            break
    header = [(rand.next() >> 8) & 0xFF for _ in range(HEADER)]
    header[0], header[3], header[9] = seeds
    header[2] = 0
    header[8] = 0
    header[6] = ord("U")
    return header


def descramble(data, seeds):
    """XOR passes over the body: seed 1 every byte, seed 2 every second,
    seed 3 every fifth, each byte with a draw >> 12."""
    body = bytearray(data)
    if not any(seeds):
        return body
    for seed, stride in zip(seeds, (1, 2, 5)):
        rand = CRand(seed)
        for at in range(HEADER, len(body), stride):
            body[at] ^= (rand.next() >> 12) & 0xFF
    return body


class Reader:
    def __init__(self, data, at):
        self.data, self.at = data, at

    def take(self, n):
        if n < 0 or self.at + n > len(self.data):
            raise ValueError("read past the end at %d (%d bytes)" % (self.at, n))
        out = self.data[self.at:self.at + n]
        self.at += n
        return out

    def u8(self):
        return self.take(1)[0]

    def i16(self):
        return struct.unpack("<h", self.take(2))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def text16(self):
        n = self.i16()
        raw = self.take(n)
        if n < 1 or raw[-1] != 0:
            raise ValueError("text of length %d without its NUL" % n)
        return raw[:-1].decode("utf-8")

    def text32(self):
        n = self.i32()
        raw = self.take(n)
        if n < 1 or raw[-1] != 0:
            raise ValueError("text of length %d without its NUL" % n)
        return raw[:-1].decode("utf-8")


def parse_route(r):
    """A move route: six option bytes, the steps."""
    options = list(r.take(6))
    steps = []
    for _ in range(r.i32()):
        code = r.u8()
        args = [r.i32() for _ in range(r.u8())]
        text = r.take(r.u8())
        steps.append((code, args, bytes(text)))
    return options, steps


def parse_character(r):
    """One character record of version 138."""
    c = {"id": r.i32(), "cell": (r.i32(), r.i32()), "height": r.i32(), "erased": r.u8(), "chip": r.i32()}
    c["graphic"] = r.text16()
    c["looks"] = [r.i16() for _ in range(4)]
    c["forced"], c["pass"] = r.u8(), r.u8()
    c["route"], c["savedRoute"] = parse_route(r), parse_route(r)
    c["movement"] = [r.i16() for _ in range(6)]
    c["flags"] = list(r.take(3))
    c["extra"] = [r.i32() for _ in range(r.i32())]
    c["animations"] = list(r.take(2))
    c["ints"] = [r.i32() for _ in range(8)]
    c["overlays"] = [r.text16() for _ in range(r.i16())]
    c["fixedCell"], c["masked"] = r.i32(), r.u8()
    c["pixelOffset"] = (r.i32(), r.i32())
    return c


def parse_map(r):
    """The map block of version 138."""
    m = {"id": r.i32(), "display": (r.i32(), r.i32())}
    w, h = r.i32(), r.i32()
    if w < 1 or h < 1:
        raise ValueError("map of %d x %d" % (w, h))
    m["size"] = (w, h)
    first = r.i32()
    if first == -1:
        m["layers"] = None
    else:
        r.at -= 4
        m["layers"] = [[r.i32() for _ in range(w * h)] for _ in range(3)]
    m["tileset"] = r.text32()
    m["autotiles"] = [r.text32() for _ in range(31)]
    m["flags"] = [r.i32() for _ in range(r.i32())]
    m["events"] = [parse_character(r) for _ in range(r.i32())]
    m["zoom"] = [r.i32() for _ in range(11)]
    m["spare"] = [r.i32() for _ in range(r.i32())]
    return m


def parse_hero(r):
    """The hero block of version 138."""
    hero = {"hero": parse_character(r)}
    hero["followers"] = [parse_character(r) for _ in range(r.i32())]
    hero["inStep"], hero["trailChanged"] = r.u8(), r.u8()
    hero["trail"] = [r.i32() for _ in range(r.i32())]
    hero["pixelTrail"] = [(r.i32(), r.i32()) for _ in range(r.i32())]
    return hero


def parse_picture(r):
    """One picture record as this version writes it."""
    picture = {"id": r.i32(), "fadingOut": r.u8(), "erased": r.u8(), "anchor": r.i16(),
               "isStringPicture": r.u8(), "isSizedPicture": r.u8(), "text": r.text16()}
    # x, y; the cells, pattern, opacity, blend and move; zoom; angle and
    # colours; tint; shift; scale centre and percent.
    picture["values"] = [r.i32() for _ in range(2 + 7 + 2 + 7 + 4 + 6 + 8)]
    picture["mapLinked"], picture["windowTiled"], picture["fourCornerMode"] = r.u8(), r.u8(), r.u8()
    # Corners; blink, pulse, animation, shown/moved by, shape, pivot, zoom
    # factors, angle and opacity offsets, movie.
    picture["more"] = [r.i32() for _ in range(8 + 4 + 5 + 6 + 6 + 3 + 6 + 6 + 5 + 4 + 5)]
    picture["filters"] = [[r.i32() for _ in range(r.i32())] for _ in range(r.i32())]
    picture["mask"] = [r.i32() for _ in range(7)]
    return picture


def parse_system_state(r):
    """The system-state block of version 138, item by item."""
    ints = lambda n: [r.i32() for _ in range(n)]
    s = {}
    r.take(2)
    s["playTime"] = ints(2)[0]
    s["bgm"], s["bgs"] = ints(2)
    s["frameSkip"] = (struct.unpack("<f", r.take(4))[0], r.i32())
    s["windows"] = ints(9)
    s["toneFlash"] = [r.i16() for _ in range(16)]
    ints(9)
    r.u8(), r.i16()
    s["keyRepeat"] = ints(2)
    [r.i16() for _ in range(4)]
    ints(3), r.u8(), r.i32(), ints(2)
    ints(2), r.u8()
    s["partyStrings"] = [r.text32() for _ in range(r.i32())]
    s["followerIds"] = ints(r.i32())
    ints(5)
    s["keys"] = ints(6)
    r.i16()
    r.text16(), r.text16()
    r.i32(), ints(3)
    s["bgmName"] = r.text16()
    ints(3)
    s["bgsName"] = r.text16()
    ints(3)
    r.text16(), r.text16(), r.u8(), r.u8()
    r.text16(), r.text16(), r.text16()
    ints(13)
    r.u8(), r.u8()
    ints(4 + 12 + 12 + 4)
    r.text32()
    s["fontFaces"] = [r.text32() for _ in range(r.i32())]
    return s


def parse(data):
    """The plain file as a dict; raises on any byte out of place."""
    r = Reader(data, HEADER)
    out = {}
    if r.u8() != SAVE_MARKER:
        raise ValueError("opening marker")
    length = r.i16()
    title = r.take(length)
    if length < 1 or title[-1] != 0:
        raise ValueError("title without its NUL")
    out["title"] = title[:-1].decode("utf-8")
    out["version"] = r.i16()
    out["map"] = parse_map(r)
    out["systemState"] = parse_system_state(r)
    out["seed"] = r.i32()
    maps = []
    for _ in range(r.i32()):
        events = []
        for _ in range(r.i32()):
            events.append([r.i32() for _ in range(r.u8())])
        maps.append(events)
    out["mapSelf"] = maps
    out["numberSets"] = [[r.i32() for _ in range(r.i32())] for _ in range(r.i32())]
    out["strings"] = [r.text32() for _ in range(r.i32())]
    out["commonNumbers"] = [[r.i32() for _ in range(r.u8())] for _ in range(r.i32())]
    out["commonStrings"] = [[r.text32() for _ in range(r.u8())] for _ in range(r.i32())]
    out["hero"] = parse_hero(r)
    out["pictures"] = [parse_picture(r) for _ in range(r.i16())]
    if r.u8() != SAVE_DATABASE_MARKER:
        raise ValueError("database marker")
    types = []
    for _ in range(r.i32()):
        if r.i32() != -2:
            raise ValueError("type opening")
        mode = r.i32()
        codes = [r.i32() for _ in range(r.i32())]
        numbers = sum(1 for c in codes if 1000 <= c < 2000)
        texts = sum(1 for c in codes if c >= 2000)
        rows = []
        for _ in range(r.i32()):
            rows.append(([r.i32() for _ in range(numbers)], [r.text32() for _ in range(texts)]))
        types.append({"mode": mode, "codes": codes, "rows": rows})
    out["database"] = types
    out["replayFlag"] = r.u8()
    if r.u8() != SAVE_MARKER:
        raise ValueError("closing marker")
    if r.at != len(data):
        raise ValueError("%d bytes after the closing marker" % (len(data) - r.at))
    return out


def check_file(path, seconds):
    with open(path, "rb") as f:
        data = f.read()
    problems = []
    header = list(data[:HEADER])
    seeds = [header[0], header[3], header[9]]
    plain = descramble(data, seeds)
    if seconds is None:
        # Made at an unknown time: only the checksum can be known.
        if header[2] != sum(plain[HEADER:]) % 256:
            problems.append("checksum %d" % header[2])
    else:
        want = expected_header(seconds)
        want[2] = sum(plain[HEADER:]) % 256
        if header != want:
            problems.append("header %s, expected %s" % (bytes(header).hex(" "), bytes(want).hex(" ")))
    for at in range(HEADER):
        if at not in (0, 2, 3, 6, 9) and header[at] > 127:
            problems.append("filler byte %d is %d" % (at, header[at]))
    try:
        save = parse(plain)
    except ValueError as error:
        return problems + ["body: %s" % error], None
    if save["version"] != SAVE_VERSION:
        problems.append("version %d" % save["version"])
    if save["replayFlag"] != 0:
        problems.append("replay flag %d" % save["replayFlag"])
    for picture in save["pictures"]:
        if picture["erased"]:
            problems.append("erased picture %d written" % picture["id"])
    return problems, save


def main():
    zorvtool = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        game = os.path.join(folder, "game")
        subprocess.run([zorvtool, "make-demo", game], check=True, stdout=subprocess.DEVNULL)
        cases = [
            (1, ["set", "2000005", "77", "sets", "3000001", "h\u00e9llo"]),
            (1_700_000_000, ["set", "2000010", "-3"]),
        ]
        for slot, (seconds, ops) in enumerate(cases, start=1):
            run = subprocess.run([zorvtool, "save", "write", game, "--slot", str(slot), "--time", str(seconds)] + ops,
                                 capture_output=True, text=True)
            if run.returncode != 0:
                failures.append("save write %s: %s %s" % (ops, run.stdout, run.stderr))
                continue
            path = os.path.join(game, "Save", "SaveData%02d.sav" % slot)
            problems, save = check_file(path, seconds)
            failures += ["%s: %s" % (path, p) for p in problems]
            if save is None:
                continue
            if save["title"] != "Zorv Demo":
                failures.append("title %r" % save["title"])
            if save["database"] != [{"mode": 0, "codes": [2000, 1000], "rows": [([50], ["Potion"])]}]:
                failures.append("database %r" % save["database"])
            state = save["systemState"]
            if (state["frameSkip"] != (1.0, 0) or state["keys"] != [144, 16, 145, 32, 146, 64]
                    or state["fontFaces"] != [""] * 5 or state["followerIds"] != [-1] * 5):
                failures.append("system state %r" % state)
            if [f["id"] for f in save["hero"]["followers"]] != [-3, -4, -5, -6, -7]:
                failures.append("followers %r" % save["hero"]["followers"])
            if save["hero"]["hero"]["id"] != -2 or save["map"]["layers"] is None:
                failures.append("hero %r, map %r" % (save["hero"]["hero"], save["map"]))
            if slot == 1 and (save["numberSets"][0][5] != 77 or save["strings"][1] != "h\u00e9llo"):
                failures.append("values %r %r" % (save["numberSets"][0][:6], save["strings"][:2]))
            # Our reader and writer give the same bytes back.
            copy = os.path.join(folder, "copy.sav")
            subprocess.run([zorvtool, "save", "roundtrip", game, path, copy], check=True, stdout=subprocess.DEVNULL)
            with open(path, "rb") as a, open(copy, "rb") as b:
                if a.read() != b.read():
                    failures.append("%s: round trip differs" % path)
        # The demo's start event saves slot 1 as it runs.
        demo = os.path.join(folder, "demo")
        subprocess.run([zorvtool, "make-demo", demo], check=True, stdout=subprocess.DEVNULL)
        run = subprocess.run([zorvtool, "run", demo, "--frames", "5"], capture_output=True, text=True)
        path = os.path.join(demo, "Save", "SaveData01.sav")
        if run.returncode != 0 or not os.path.exists(path):
            failures.append("demo run left no save: %s %s" % (run.stdout, run.stderr))
        else:
            problems, save = check_file(path, None)
            failures += ["%s: %s" % (path, p) for p in problems]
            dump = subprocess.run([zorvtool, "dump", path], capture_output=True, text=True)
            if dump.returncode != 0 or '"Title"' not in dump.stdout:
                failures.append("dump of the demo's save: %s %s" % (dump.stdout[:200], dump.stderr))
    for failure in failures:
        print(failure)
    print("check_save: %s" % ("FAILED" if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
