#!/usr/bin/env python3
"""Writes an author's icon for the branding tests: a violet disc with an
orange star, clearly not Quorbell's bell, as three images of three kinds:
16 x 16 32-bit bitmap, 32 x 32 8-bit bitmap, 256 x 256 PNG.
Run: make_test_icon.py OUT.ico"""
import struct
import sys
import zlib

VIOLET, ORANGE, WHITE = (110, 40, 170), (250, 150, 20), (255, 255, 255)


def colour(x, y, size):
    """(r, g, b) at the centre of pixel (x, y), or None where transparent."""
    cx = cy = size / 2
    dx, dy = (x + 0.5 - cx) / size, (y + 0.5 - cy) / size
    r2 = dx * dx + dy * dy
    if r2 > 0.46 ** 2:
        return None
    if r2 > 0.40 ** 2:
        return WHITE
    # A plus-shaped star: two bars crossing at the centre.
    if abs(dx) < 0.09 and abs(dy) < 0.30 or abs(dy) < 0.09 and abs(dx) < 0.30:
        return ORANGE
    return VIOLET


def mask_rows(size):
    rows = []
    stride = (size + 31) // 32 * 4
    for y in reversed(range(size)):
        bits = bytearray(stride)
        for x in range(size):
            if colour(x, y, size) is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(bits))
    return b"".join(rows)


def dib_header(size, bits, colours):
    return struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bits, 0, 0, 0, 0, colours, 0)


def bitmap32(size):
    rows = []
    for y in reversed(range(size)):  # DIB rows run bottom-up
        row = b""
        for x in range(size):
            c = colour(x, y, size)
            row += struct.pack("BBBB", c[2], c[1], c[0], 255) if c else b"\0\0\0\0"
        rows.append(row)
    return dib_header(size, 32, 0) + b"".join(rows) + mask_rows(size)


def bitmap8(size):
    palette = [(0, 0, 0), VIOLET, ORANGE, WHITE] + [(0, 0, 0)] * 252
    index = {c: i for i, c in enumerate(palette[:4])}
    rows = []
    for y in reversed(range(size)):
        rows.append(bytes(index[colour(x, y, size) or (0, 0, 0)] for x in range(size)))
    table = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in palette)
    return dib_header(size, 8, 256) + table + b"".join(rows) + mask_rows(size)


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b""
    for y in range(size):
        raw += b"\0"
        for x in range(size):
            c = colour(x, y, size)
            raw += bytes(c) + b"\xff" if c else b"\0\0\0\0"
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def icon_bytes():
    # (size, colour count, bits per pixel, image bytes)
    images = [(16, 0, 32, bitmap32(16)), (32, 0, 8, bitmap8(32)), (256, 0, 32, png(256))]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, colours, bits, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, _, data in images)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(icon_bytes())
