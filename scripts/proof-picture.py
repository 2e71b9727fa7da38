#!/usr/bin/python3
"""Renders a proof of quilvane's work as one PNG picture.

    proof-picture.py INPUT.ttf OUTPUT.ttf PICTURE.png

Top line: a sample of the precomposed characters that OUTPUT.ttf maps and
INPUT.ttf does not, drawn from OUTPUT.ttf's new composite glyphs (as software
without a layout engine would draw them). Bottom line: the same characters
decomposed and shaped from INPUT.ttf by HarfBuzz with its GSUB and GPOS
lookups. The two lines should look the same.
"""
import os
import struct
import subprocess
import sys
import tempfile
import unicodedata
import zlib

from fontTools.ttLib import TTFont


def unicode_map(path):
    return TTFont(path, lazy=True).getBestCmap()


def sample(before, after, count=48):
    new = sorted(code for code in after if code not in before and unicodedata.category(chr(code)).startswith("L"))
    step = max(1, len(new) // count)
    return "".join(chr(code) for code in new[::step][:count])


def render(font, text, picture):
    subprocess.run(["hb-view", "--font-size=48", "--margin=16", "--output-format=png",
                    f"--output-file={picture}", font, text], check=True)


def read_png(path):
    """Width, height and RGBA rows of an 8-bit non-interlaced PNG."""
    data = open(path, "rb").read()
    position, chunks, header = 8, [], None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    if depth != 8 or interlace:
        raise SystemExit(f"{path}: unsupported PNG layout")
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                estimate = left + up - corner
                pa, pb, pc = abs(estimate - left), abs(estimate - up), abs(estimate - corner)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(to_rgba(row, channels))
        previous = row
    return width, height, rows


def to_rgba(row, channels):
    pixels = (row[i:i + channels] for i in range(0, len(row), channels))
    expand = {
        1: lambda p: bytes((p[0], p[0], p[0], 255)),
        2: lambda p: bytes((p[0], p[0], p[0], p[1])),
        3: lambda p: bytes(p) + b"\xff",
        4: bytes,
    }[channels]
    return b"".join(expand(pixel) for pixel in pixels)


def write_png(path, width, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as picture:
        picture.write(b"\x89PNG\r\n\x1a\n")
        picture.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 6, 0, 0, 0)))
        picture.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        picture.write(chunk(b"IEND", b""))


def main(arguments):
    if len(arguments) != 3:
        sys.exit(__doc__)
    source, converted, picture = arguments
    text = sample(unicode_map(source), unicode_map(converted))
    if not text:
        sys.exit("the output font maps no new letters")
    with tempfile.TemporaryDirectory() as work:
        top, bottom = os.path.join(work, "top.png"), os.path.join(work, "bottom.png")
        render(converted, text, top)
        render(source, unicodedata.normalize("NFKD", text), bottom)
        pictures = [read_png(top), read_png(bottom)]
    width = max(each[0] for each in pictures)
    white = b"\xff\xff\xff\xff"
    rows = []
    for each_width, _, each_rows in pictures:
        rows += [row + white * (width - each_width) for row in each_rows]
    write_png(picture, width, rows)
    print(f"{picture}: {len(text)} new characters: {text}")


if __name__ == "__main__":
    main(sys.argv[1:])
