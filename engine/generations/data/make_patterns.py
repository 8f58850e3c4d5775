#!/usr/bin/env python3
"""Writes the two nozzle-pattern print files of the first generation's automatic nozzle check.

Each file is the raster part of a nozzle-check page at 720 x 720 dpi: graphics mode, the page unit and
raster resolution, then for each of the eight inks a staircase of short dashes, one dash per nozzle, so
that a missing nozzle leaves a gap the ink-mark sensor can see. ANC_COLORU.PRN steps down from left to
right, ANC_COLORD.PRN steps up; both end with a form feed. Run it in this folder to rewrite the files.
"""

import struct

INK_CODES = [0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30]  # the eight ink channels in order
NOZZLES = 48
STEPS = 8  # dashes per staircase; a dash is one byte (8 dots) wide
LEFT = 72  # 1/10 inch from the left edge, in 1/720 inch
TOP = 36
INK_SPACING = 96


def esc_paren(letter, params):
    return b"\x1b(" + letter.encode() + struct.pack("<H", len(params)) + params


def staircase(descending):
    rows = []
    for nozzle in range(NOZZLES):
        step = nozzle % STEPS if descending else STEPS - 1 - nozzle % STEPS
        row = bytearray(STEPS)
        row[step] = 0xFF
        rows.append(bytes(row))
    return b"".join(rows)


def pattern(descending):
    out = bytearray()
    out += esc_paren("G", b"\x01")                        # graphics mode
    out += esc_paren("U", bytes([8, 4, 4]) + struct.pack("<H", 2880))  # unit 1/720 inch
    out += esc_paren("D", struct.pack("<H", 2880) + bytes([4, 4]))     # raster 720 x 720 dpi
    out += esc_paren("v", struct.pack("<i", TOP))
    block = staircase(descending)
    for index, code in enumerate(INK_CODES):
        out += esc_paren("$", struct.pack("<i", LEFT + index * INK_SPACING))
        out += b"\x1bi" + bytes([code, 0, 1]) + struct.pack("<HH", STEPS, NOZZLES) + block
    out += b"\x0c"
    return bytes(out)


if __name__ == "__main__":
    with open("ANC_COLORU.PRN", "wb") as f:
        f.write(pattern(True))
    with open("ANC_COLORD.PRN", "wb") as f:
        f.write(pattern(False))
