#!/usr/bin/env python3
"""Draws the setup program's window icon: a small monitor showing the blue text-mode desktop with
one framed window, and a golden gear in front of it. 128 x 128 pixels with alpha, anti-aliased by
4 x 4 supersampling.

    tools/icongen/icongen.py assets/icon_data.cpp [preview.png] [--ico assets/fenlow-setup.ico]
                             [--hicolor assets/hicolor]

writes the pixels as a C++ table (one 32-bit value per pixel: red in the most significant byte,
then green, blue and alpha) and, when a second path is given, a PNG of the same image to look at.
With --ico it also writes the Windows icon file that the executable carries as a resource: the
image at 16, 32 and 48 pixels (scaled down by averaging) as bitmaps, and at 128 as a PNG.
With --hicolor it writes the PNGs that Linux desktops show, in their icon theme's layout
(128x128/apps/fenlow-setup.png, and 64 and 32 pixels scaled down the same way).
"""

import math
import struct
import sys
import zlib

SIZE = 128
SUB = 4  # samples per pixel along each axis

# Colours of the program's own palette (after the setup's four changes) and a few greys.
NAVY = (4, 20, 64)
BLUE = (0, 0, 170)
GREY = (170, 170, 170)
WHITE = (255, 255, 255)
YELLOW = (249, 227, 0)
CYAN = (76, 160, 223)
GOLD = (220, 153, 0)
GOLD_LIGHT = (250, 200, 60)
GOLD_DARK = (120, 76, 0)
CASE = (58, 62, 72)
CASE_LIGHT = (104, 110, 124)
CASE_DARK = (30, 32, 38)
BLACK = (10, 10, 14)


def in_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x >= x1 or y < y0 or y >= y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_rect(x, y, x0, y0, x1, y1):
    return x0 <= x < x1 and y0 <= y < y1


# Screen area of the monitor, in pixels; the desktop inside it is 20 x 12 "cells" of 4 x 5.
SX0, SY0, SX1, SY1 = 17, 20, 111, 86
CELL_W, CELL_H = 4.6, 5.5


def desktop(x, y):
    """The text-mode desktop: grey top line, stippled blue background, one framed window."""
    col = int((x - SX0) / CELL_W)
    row = int((y - SY0) / CELL_H)
    fx = (x - SX0) - col * CELL_W
    fy = (y - SY0) - row * CELL_H
    if row == 0:
        # Title line: black text blocks on grey.
        if 1 <= col <= 9 and 1.5 <= fy <= 3.5 and fx < 3.6:
            return BLACK
        return GREY
    # The window: columns 3..16, rows 2..9.
    if 3 <= col <= 16 and 2 <= row <= 9:
        return window_cell(col, row, fx, fy)
    # Shadow of the window.
    if (col == 17 and 3 <= row <= 10) or (row == 10 and 4 <= col <= 17):
        return BLACK
    # The stipple character: a checker of grey dots on blue.
    dot = (int(fx / 1.15) + int(fy / 1.37)) % 2 == 0
    return (70, 70, 120) if dot else BLUE


def window_cell(col, row, fx, fy):
    # Double frame lines in white.
    edge_l, edge_r = col == 3, col == 16
    edge_t, edge_b = row == 2, row == 9
    mid_x = abs(fx - CELL_W / 2) < 0.9
    mid_y = abs(fy - CELL_H / 2) < 0.9
    if edge_t or edge_b:
        if (edge_l and fx < CELL_W / 2) or (edge_r and fx > CELL_W / 2):
            return BLUE
        if mid_y and not ((edge_l and fx < CELL_W / 2 - 0.9) or (edge_r and fx > CELL_W / 2 + 0.9)):
            return WHITE
        if (edge_l or edge_r) and mid_x and ((edge_t and fy > CELL_H / 2) or (edge_b and fy < CELL_H / 2)):
            return WHITE
        return BLUE
    if edge_l or edge_r:
        return WHITE if mid_x else BLUE
    # Title inside the top border's row below: a grey bar (the selected row) and text lines.
    if row == 4 and 4 <= col <= 15:
        if 5 <= col <= 13 and 1.6 <= fy <= 3.9 and fx < 3.4:
            return BLACK
        return GREY
    if row in (3, 5, 6, 7) and 5 <= col <= 13 - (row % 3) and 1.6 <= fy <= 3.9 and fx < 3.4:
        return YELLOW if row == 3 else WHITE
    if row == 8 and col in (5, 6, 11, 12, 13) and 1.6 <= fy <= 3.9 and fx < 3.4:
        return CYAN
    return BLUE


def gear(x, y):
    """A gear centred at (98, 94): eight teeth, a bevelled rim and a hole."""
    cx, cy = 97.0, 94.0
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    a = math.atan2(dy, dx)
    teeth = 8
    # Tooth profile: the outer radius where the angle is near a tooth's centre.
    phase = (a * teeth / (2 * math.pi)) % 1.0
    tooth = abs(phase - 0.5) < 0.22
    outer = 28.0 if tooth else 21.5
    if r > outer:
        return None
    if r < 8.0:
        return None  # the hole shows what lies behind
    if r < 10.5 or r > outer - 2.2:
        return GOLD_DARK
    # Light from the top left.
    shade = (-dx - dy) / (r * 1.4142 + 1e-9)
    if r < 17.0:
        return GOLD_LIGHT if shade > 0.3 else GOLD
    return GOLD_LIGHT if shade > 0.75 else GOLD


def sample(x, y):
    """Colour at a point, painted back to front; None is transparent."""
    colour = None
    # Stand and foot.
    if in_rect(x, y, 52, 96, 76, 110):
        colour = CASE_DARK if x < 54 or x >= 74 else CASE
    if in_round_rect(x, y, 34, 108, 94, 120, 4):
        colour = CASE_LIGHT if y < 110.5 else CASE
    # Monitor case with a light bevel at the top and a dark one at the bottom.
    if in_round_rect(x, y, 6, 9, 122, 100, 11):
        if not in_round_rect(x, y, 8, 11, 120, 98, 9):
            colour = CASE_LIGHT if y < 50 else CASE_DARK
        else:
            colour = CASE
        # Power light.
        if (x - 108) ** 2 + (y - 92) ** 2 <= 4:
            colour = (90, 230, 110)
    # Screen glass and the desktop on it.
    if in_round_rect(x, y, SX0 - 3, SY0 - 3, SX1 + 3, SY1 + 3, 5):
        colour = NAVY
    if in_rect(x, y, SX0, SY0, SX1, SY1):
        colour = desktop(x, y)
    g = gear(x, y)
    if g is not None:
        colour = g
    return colour


def render():
    pixels = []
    for py in range(SIZE):
        for px in range(SIZE):
            r = g = b = a = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    c = sample(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            if a == 0:
                pixels.append((0, 0, 0, 0))
            else:
                pixels.append((r // a, g // a, b // a, (a * 255 + (SUB * SUB) // 2) // (SUB * SUB)))
    return pixels


def write_cpp(path, pixels):
    lines = [
        "// Generated by tools/icongen/icongen.py: the setup program's 128 x 128 window icon.",
        "// Do not edit; change the tool and run it again.",
        '#include "assets/icon.h"',
        "",
        "const uint32_t fenlow_icon_pixels[FENLOW_ICON_WIDTH * FENLOW_ICON_HEIGHT] = {",
    ]
    words = ["0x%02x%02x%02x%02xu" % p for p in pixels]
    for i in range(0, len(words), 7):  # seven to a line keeps within the 100-column limit
        lines.append("    " + ", ".join(words[i:i + 7]) + ",")
    lines.append("};")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def png_bytes(pixels, size=SIZE):
    raw = bytearray()
    for row in range(size):
        raw.append(0)
        for p in pixels[row * size:(row + 1) * size]:
            raw.extend(p)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    return png


def write_png(path, pixels):
    with open(path, "wb") as f:
        f.write(png_bytes(pixels))


def scaled(pixels, size):
    """The image at size x size: each pixel the alpha-weighted average of the area it covers.

    Measured in 1/size of a source pixel, output pixel x covers [x * SIZE, (x + 1) * SIZE) and
    source pixel s covers [s * size, (s + 1) * size); a source pixel counts by its overlap, so a
    size that does not divide SIZE (48) still covers the whole image, and an exact one gives the
    plain block average.
    """

    def spans(x):
        lo, hi = x * SIZE, (x + 1) * SIZE
        return [(s, min(hi, (s + 1) * size) - max(lo, s * size))
                for s in range(lo // size, (hi + size - 1) // size)]

    out = []
    for y in range(size):
        rows = spans(y)
        for x in range(size):
            r = g = b = a = 0
            for sy, wy in rows:
                for sx, wx in spans(x):
                    p = pixels[sy * SIZE + sx]
                    w = wy * wx * p[3]
                    r += p[0] * w
                    g += p[1] * w
                    b += p[2] * w
                    a += w
            if a == 0:
                out.append((0, 0, 0, 0))
            else:
                out.append((r // a, g // a, b // a, a // (SIZE * SIZE)))
    return out


def bmp_entry(pixels, size):
    """An icon image as the icon format's bitmap: header, BGRA rows bottom-up, an AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(range(size)):
        for r, g, b, a in pixels[row * size:(row + 1) * size]:
            colour.extend((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    return header + bytes(colour) + bytes(mask_row * size)


def write_ico(path, pixels):
    images = [(n, bmp_entry(scaled(pixels, n), n)) for n in (16, 32, 48)]
    images.append((SIZE, png_bytes(pixels)))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, body in images:
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    for _, body in images:
        data += body
    with open(path, "wb") as f:
        f.write(data)


# Sizes of the desktop icon theme's copies: the image itself and exact halvings of it.
HICOLOR_SIZES = (128, 64, 32)


def write_hicolor(folder, pixels):
    """The icon in the desktop icon theme's layout: folder/NxN/apps/fenlow-setup.png."""
    import os
    for size in HICOLOR_SIZES:
        apps = os.path.join(folder, "%dx%d" % (size, size), "apps")
        os.makedirs(apps, exist_ok=True)
        image = pixels if size == SIZE else scaled(pixels, size)
        with open(os.path.join(apps, "fenlow-setup.png"), "wb") as f:
            f.write(png_bytes(image, size))


def take_option(args, name):
    """Removes "name VALUE" from args: the value, None when absent, False when it has none."""
    if name not in args:
        return None
    at = args.index(name)
    if at + 1 >= len(args):
        return False
    value = args[at + 1]
    del args[at:at + 2]
    return value


def main(argv):
    args = list(argv[1:])
    hicolor = take_option(args, "--hicolor")
    ico = take_option(args, "--ico")
    if hicolor is False or ico is False:
        sys.stderr.write(__doc__)
        return 2
    if len(args) not in (1, 2):
        sys.stderr.write(__doc__)
        return 2
    pixels = render()
    write_cpp(args[0], pixels)
    if len(args) == 2:
        write_png(args[1], pixels)
    if ico is not None:
        write_ico(ico, pixels)
    if hicolor is not None:
        write_hicolor(hicolor, pixels)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
