#!/usr/bin/env python3
"""Checks that a file is a whole, valid PNG image with our own reader.

Prints "WIDTH HEIGHT" and exits 0 when the signature, every chunk's CRC,
the IHDR fields, the chunk order and the decompressed image data (one
filter byte a row, each filter type 0-4) all hold; exits 1 naming the
fault otherwise.
"""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def fail(reason):
    print(reason)
    sys.exit(1)


def main(path):
    data = open(path, "rb").read()
    if not data.startswith(SIGNATURE):
        fail("no PNG signature")
    at = len(SIGNATURE)
    chunks = []
    while at < len(data):
        if at + 12 > len(data):
            fail("truncated chunk header")
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        if len(body) != length or at + 12 + length > len(data):
            fail("truncated chunk " + kind.decode("latin-1"))
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            fail("bad CRC in " + kind.decode("latin-1"))
        chunks.append((kind, body))
        at += 12 + length
    if not chunks or chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        fail("IHDR must come first and IEND last")
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if width == 0 or height == 0 or colour not in CHANNELS or depth != 8 or compression or filtering or interlace:
        fail("unexpected IHDR fields")
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = 1 + width * CHANNELS[colour]
    if len(raw) != stride * height:
        fail("image data holds %d bytes, not %d" % (len(raw), stride * height))
    if any(raw[row * stride] > 4 for row in range(height)):
        fail("unknown row filter")
    print(width, height)


if __name__ == "__main__":
    main(sys.argv[1])
