#!/usr/bin/env python3
"""Writes the seed corpus of the DXF fuzz target into the folder given.

The seeds are the hand-written test drawings of tests/data/dxf as they are,
with CR LF and CR line ends, and as binary DXF with 1- and 2-byte group
codes (value widths of the published group-code table)."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "tests", "data", "dxf")


def width(code):
    def within(a, b):
        return a <= code <= b
    if within(10, 59) or within(110, 149) or within(210, 239) or within(460, 469) or within(1010, 1059):
        return "d"
    if within(60, 79) or within(170, 179) or within(270, 279) or within(370, 389) or within(400, 409) or within(1060, 1070):
        return "h"
    if within(90, 99) or within(420, 429) or within(440, 459) or code == 1071:
        return "i"
    if within(160, 169):
        return "q"
    if within(280, 299):
        return "b"
    if within(310, 319) or code == 1004:
        return "chunk"
    return "s"


def pairs_of(text):
    lines = text.replace("\r\n", "\n").split("\n")
    for i in range(0, len(lines) - 1, 2):
        code = int(lines[i])
        if code != 999:
            yield code, lines[i + 1]


def binary(pairs, wide):
    out = bytearray(b"AutoCAD Binary DXF\r\n\x1a\x00")
    for code, value in pairs:
        if wide:
            out += struct.pack("<H", code)
        elif code < 255:
            out.append(code)
        else:
            out += b"\xff" + struct.pack("<h", code)
        w = width(code)
        if w == "s":
            out += (value if code == 1 else value.lstrip(" ")).encode("latin-1") + b"\x00"
        elif w == "chunk":
            raw = bytes.fromhex(value)
            out.append(len(raw))
            out += raw
        elif w == "d":
            out += struct.pack("<d", float(value))
        else:
            out += struct.pack("<" + w, int(value))
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_seeds.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(FIXTURES)):
        if not name.endswith(".dxf"):
            continue
        with open(os.path.join(FIXTURES, name), "rb") as f:
            data = f.read()
        base = name[:-4]
        text = data.decode("latin-1")
        pairs = list(pairs_of(text))
        variants = {
            base + ".dxf": data,
            base + "-crlf.dxf": text.replace("\n", "\r\n").encode("latin-1"),
            base + "-cr.dxf": text.replace("\n", "\r").encode("latin-1"),
            base + "-bin1.dxf": binary(pairs, False),
            base + "-bin2.dxf": binary(pairs, True),
        }
        for seed, content in variants.items():
            with open(os.path.join(out, seed), "wb") as f:
                f.write(content)


if __name__ == "__main__":
    main()
