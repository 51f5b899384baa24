#!/usr/bin/env python3
"""Builds the screen's three code page 437 bitmap fonts (4 x 8, 8 x 16, 16 x 32) as C++ data.

Glyphs come from the public-domain console fonts of Debian's console-setup-linux package,
picked through each font's Unicode table by the code page table in ui/ts_utf8.cpp. Symbols the
8 x 16 font lacks are drawn by hand (normal_symbols.txt); the 16 x 32 font takes those smoothly
doubled. The block and shade characters are drawn here so that they tile exactly at every size.
The 4 x 8 font starts from the 8 x 8 console font squeezed to half width; its box-drawing
characters are drawn by rule and most other glyphs by hand (small_fixes.txt).

    tools/fontgen/fontgen.py [--fonts DIR] [--out assets] [--preview DIR]

writes assets/font_small.cpp, font_normal.cpp and font_large.cpp; with --preview also one PGM
image per font showing all 256 glyphs on a 16 x 16 grid.
"""

import argparse
import gzip
import os
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


# --- Reading ---------------------------------------------------------------------------------

def code_page_table():
    """The 256 code points of ui/ts_utf8.cpp, so the program and its fonts share one table."""
    with open(os.path.join(ROOT, "ui", "ts_utf8.cpp"), encoding="utf-8") as f:
        src = f.read()
    start = src.index("TS_CODE_PAGE_TABLE[256] = {")
    body = src[start:src.index("};", start)]
    table = [int(x, 16) for x in re.findall(r"0x([0-9A-Fa-f]{4})", body)]
    if len(table) != 256:
        sys.exit("fontgen: code page table has %d entries" % len(table))
    return table


class Glyph:
    """A w x h bitmap as a list of rows, each row a list of 0/1 (index 0 leftmost)."""

    def __init__(self, w, h, rows=None):
        self.w, self.h = w, h
        self.rows = rows if rows is not None else [[0] * w for _ in range(h)]

    def copy(self):
        return Glyph(self.w, self.h, [r[:] for r in self.rows])


def bytes_to_glyph(data, w, h):
    stride = (w + 7) // 8
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            byte = data[y * stride + x // 8]
            row.append((byte >> (7 - x % 8)) & 1)
        rows.append(row)
    return Glyph(w, h, rows)


def load_console_font(path):
    """Returns (w, h, glyphs, {code point: glyph}) of a PSF1 or PSF2 file (gzip allowed)."""
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        d = f.read()
    uni = {}
    if d[:2] == b"\x36\x04":
        mode, h = d[2], d[3]
        w, count, size, header = 8, (512 if mode & 1 else 256), h, 4
        glyphs = [bytes_to_glyph(d[header + i * size:], w, h) for i in range(count)]
        if mode & 2:
            p = header + count * size
            for i in range(count):
                while True:
                    (u,) = struct.unpack_from("<H", d, p)
                    p += 2
                    if u == 0xFFFF:
                        break
                    if u != 0xFFFE:
                        uni.setdefault(u, glyphs[i])
    elif d[:4] == b"\x72\xb5\x4a\x86":
        _, _, header, flags, count, size, h, w = struct.unpack_from("<8I", d, 0)
        glyphs = [bytes_to_glyph(d[header + i * size:], w, h) for i in range(count)]
        if flags & 1:
            p = header + count * size
            for i in range(count):
                end = d.index(b"\xff", p)
                singles = d[p:end].split(b"\xfe")[0]
                p = end + 1
                for ch in singles.decode("utf-8"):
                    uni.setdefault(ord(ch), glyphs[i])
    else:
        sys.exit("fontgen: %s is not a console font" % path)
    return w, h, glyphs, uni


# --- Resizing ----------------------------------------------------------------------------------

def double_rows(g):
    return Glyph(g.w, g.h * 2, [r[:] for r in g.rows for _ in range(2)])


def halve_rows(g):
    return Glyph(g.w, g.h // 2,
                 [[a | b for a, b in zip(g.rows[2 * y], g.rows[2 * y + 1])]
                  for y in range(g.h // 2)])


def scale2x(g):
    """Doubles both sides; where two neighbours agree the corner follows them, which keeps
    diagonals from turning into stairs of 2 x 2 blocks."""
    def px(x, y):
        if 0 <= x < g.w and 0 <= y < g.h:
            return g.rows[y][x]
        return 0

    out = Glyph(g.w * 2, g.h * 2)
    for y in range(g.h):
        for x in range(g.w):
            p = px(x, y)
            a, b, c, d = px(x, y - 1), px(x + 1, y), px(x - 1, y), px(x, y + 1)
            e = [p, p, p, p]
            if c == a and c != d and a != b:
                e[0] = a
            if a == b and a != c and b != d:
                e[1] = b
            if d == c and d != b and c != a:
                e[2] = c
            if b == d and b != a and d != c:
                e[3] = d
            out.rows[2 * y][2 * x] = e[0]
            out.rows[2 * y][2 * x + 1] = e[1]
            out.rows[2 * y + 1][2 * x] = e[2]
            out.rows[2 * y + 1][2 * x + 1] = e[3]
    return out


def squeeze(g):
    """8 columns to 4: console glyphs use columns 0-6 with column 7 as spacing, so columns
    0-1, 2-3 and 4-6 become three ink columns (any set pixel wins) and column 7 becomes the
    fourth, so that shapes reaching the right edge keep touching the next cell. Most glyphs are
    then replaced by hand (small_fixes.txt); this is the starting point for the rest."""
    out = Glyph(4, g.h)
    for y in range(g.h):
        r = g.rows[y]
        out.rows[y] = [r[0] | r[1], r[2] | r[3], r[4] | r[5] | r[6], r[7]]
    return out


# --- Drawn characters -------------------------------------------------------------------------

def shade(w, h, level):
    """Light, medium and dark shade: every fourth, every second, three of four pixels set."""
    g = Glyph(w, h)
    for y in range(h):
        for x in range(w):
            if level == 1:
                on = y % 2 == 0 and (x + (y // 2) * 2) % 4 == 0
            elif level == 2:
                on = (x + y) % 2 == 0
            else:
                on = not (y % 2 == 0 and (x + (y // 2) * 2) % 4 == 0)
            g.rows[y][x] = 1 if on else 0
    return g


def block(w, h, x0, x1, y0, y1):
    g = Glyph(w, h)
    for y in range(y0, y1):
        for x in range(x0, x1):
            g.rows[y][x] = 1
    return g


def drawn_glyphs(w, h):
    """Characters that must fill their cell exactly at any size."""
    return {
        0x0000: Glyph(w, h),
        0x00A0: Glyph(w, h),
        0x2591: shade(w, h, 1),
        0x2592: shade(w, h, 2),
        0x2593: shade(w, h, 3),
        0x2588: block(w, h, 0, w, 0, h),
        0x2580: block(w, h, 0, w, 0, h // 2),
        0x2584: block(w, h, 0, w, h // 2, h),
        0x258C: block(w, h, 0, w // 2, 0, h),
        0x2590: block(w, h, w // 2, w, 0, h),
    }


# Box-drawing characters by their arms: up, down, left, right; 1 single line, 2 double.
BOX_ARMS = {
    0x2500: (0, 0, 1, 1), 0x2502: (1, 1, 0, 0), 0x250C: (0, 1, 0, 1), 0x2510: (0, 1, 1, 0),
    0x2514: (1, 0, 0, 1), 0x2518: (1, 0, 1, 0), 0x251C: (1, 1, 0, 1), 0x2524: (1, 1, 1, 0),
    0x252C: (0, 1, 1, 1), 0x2534: (1, 0, 1, 1), 0x253C: (1, 1, 1, 1), 0x2550: (0, 0, 2, 2),
    0x2551: (2, 2, 0, 0), 0x2552: (0, 1, 0, 2), 0x2553: (0, 2, 0, 1), 0x2554: (0, 2, 0, 2),
    0x2555: (0, 1, 2, 0), 0x2556: (0, 2, 1, 0), 0x2557: (0, 2, 2, 0), 0x2558: (1, 0, 0, 2),
    0x2559: (2, 0, 0, 1), 0x255A: (2, 0, 0, 2), 0x255B: (1, 0, 2, 0), 0x255C: (2, 0, 1, 0),
    0x255D: (2, 0, 2, 0), 0x255E: (1, 1, 0, 2), 0x255F: (2, 2, 0, 1), 0x2560: (2, 2, 0, 2),
    0x2561: (1, 1, 2, 0), 0x2562: (2, 2, 1, 0), 0x2563: (2, 2, 2, 0), 0x2564: (0, 1, 2, 2),
    0x2565: (0, 2, 1, 1), 0x2566: (0, 2, 2, 2), 0x2567: (1, 0, 2, 2), 0x2568: (2, 0, 1, 1),
    0x2569: (2, 0, 2, 2), 0x256A: (1, 1, 2, 2), 0x256B: (2, 2, 1, 1), 0x256C: (2, 2, 2, 2),
}


class BoxGeometry:
    """Where box lines lie in a cell. Each range is (first, last) pixel, inclusive: the single
    line, the outer extent of a double pair and the gap between its two lines; columns for
    vertical lines, rows for horizontal ones."""

    def __init__(self, v_single, v_double, v_gap, h_single, h_double, h_gap):
        self.vs, self.vd, self.vg = v_single, v_double, v_gap
        self.hs, self.hd, self.hg = h_single, h_double, h_gap


# Thin lines through column 1 and row 3 of the 4 x 8 cell; the console fonts' own line
# positions for the larger cells, with double pairs around them.
SMALL_BOXES = BoxGeometry((1, 1), (0, 2), (1, 1), (3, 3), (2, 4), (3, 3))
NORMAL_BOXES = BoxGeometry((3, 4), (2, 6), (4, 4), (7, 7), (6, 8), (7, 7))
LARGE_BOXES = BoxGeometry((6, 9), (4, 13), (8, 9), (14, 15), (12, 17), (14, 15))


def box_glyph(w, h, arms, geo):
    """Lines from the centre to the edges. A double line is a bar with its middle taken out,
    so that crossings and corners of double lines open up; a single line crossing a double
    pair runs through it only when it continues on the other side, else it stops at the pair's
    nearer line."""
    up, down, left, right = arms
    g = Glyph(w, h)

    def paint(cols, rows, v):
        for y in range(rows[0], rows[1] + 1):
            for x in range(cols[0], cols[1] + 1):
                if 0 <= x < w and 0 <= y < h:
                    g.rows[y][x] = v

    double_v = up == 2 or down == 2
    double_h = left == 2 or right == 2
    vs, vd, vg, hs, hd, hg = geo.vs, geo.vd, geo.vg, geo.hs, geo.hd, geo.hg
    if up == 2:
        paint(vd, (0, hd[1] if double_h else hs[1]), 1)
    if down == 2:
        paint(vd, (hd[0] if double_h else hs[0], h - 1), 1)
    if left == 2:
        paint((0, vd[1] if double_v else vs[1]), hd, 1)
    if right == 2:
        paint((vd[0] if double_v else vs[0], w - 1), hd, 1)
    if up == 2:
        paint(vg, (0, hg[1]), 0)
    if down == 2:
        paint(vg, (hg[0], h - 1), 0)
    if left == 2:
        paint((0, vg[1]), hg, 0)
    if right == 2:
        paint((vg[0], w - 1), hg, 0)
    stop_v = double_h and not (up == 1 and down == 1)
    stop_h = double_v and not (left == 1 and right == 1)
    if up == 1:
        paint(vs, (0, hd[0] if stop_v else hs[1]), 1)
    if down == 1:
        paint(vs, (hd[1] if stop_v else hs[0], h - 1), 1)
    if left == 1:
        paint((0, vd[0] if stop_h else vs[1]), hs, 1)
    if right == 1:
        paint((vd[1] if stop_h else vs[0], w - 1), hs, 1)
    return g


def double_boxes(w, h, geo):
    """The box characters with a double line; the console fonts lack them."""
    return {cp: box_glyph(w, h, arms, geo) for cp, arms in BOX_ARMS.items() if 2 in arms}


# --- Corrections by eye ------------------------------------------------------------------------

def load_fixes(path, w, h):
    """Glyph overrides: a line "@ NN" (code page position, hex) followed by h rows of w
    characters, '#' for a set pixel and '.' for a clear one."""
    fixes = {}
    if not os.path.exists(path):
        return fixes
    with open(path, encoding="utf-8") as f:
        lines = [ln.rstrip("\n") for ln in f if not ln.startswith(";")]
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        if not line.startswith("@"):
            continue
        pos = int(line[1:].split()[0], 16)
        rows = []
        for _ in range(h):
            text = lines[i].strip()
            i += 1
            if len(text) != w or set(text) - set("#."):
                sys.exit("fontgen: bad row %r for %02X in %s" % (text, pos, path))
            rows.append([1 if ch == "#" else 0 for ch in text])
        fixes[pos] = Glyph(w, h, rows)
    return fixes


# --- Building ----------------------------------------------------------------------------------

def build(table, primary, fallbacks, w, h, fixes, extra=None):
    """256 glyphs of w x h, each from the first that has it: fixes (by position), drawn
    characters (and extra ones), the primary font, then each fallback (a function from a code
    point to a glyph of this size, or None)."""
    drawn = drawn_glyphs(w, h)
    drawn.update(extra or {})
    out = []
    for pos, cp in enumerate(table):
        g = fixes.get(pos) or drawn.get(cp) or primary.get(cp)
        for fallback in fallbacks:
            if g is None:
                g = fallback(cp)
        if g is None:
            sys.exit("fontgen: no glyph for U+%04X (position %d) at %d x %d" % (cp, pos, w, h))
        if (g.w, g.h) != (w, h):
            sys.exit("fontgen: glyph %d is %d x %d" % (pos, g.w, g.h))
        out.append(g)
    return out


def pack(glyphs):
    """Bits run through each glyph's rows with no padding; least significant bit leftmost."""
    data = bytearray()
    for g in glyphs:
        bits = [b for row in g.rows for b in row]
        for i in range(0, len(bits), 8):
            data.append(sum(bit << k for k, bit in enumerate(bits[i:i + 8])))
    return bytes(data)


def write_cpp(path, symbol, w, h, data):
    lines = [
        "// Generated by tools/fontgen/fontgen.py; do not edit. %d x %d code page 437 glyphs." % (w, h),
        '#include "ui/ts_fonts.h"',
        "",
        "// clang-format off",
        "const unsigned char %s[%d] = {" % (symbol, len(data)),
    ]
    per_glyph = w * h // 8
    for pos in range(256):
        chunk = data[pos * per_glyph:(pos + 1) * per_glyph]
        for i in range(0, len(chunk), 16):
            text = ",".join("0x%02x" % b for b in chunk[i:i + 16])
            lines.append("    %s,%s" % (text, "  // %d" % pos if i == 0 else ""))
    lines += ["};", "// clang-format on", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def write_preview(path, glyphs, w, h, zoom):
    """All 256 glyphs on a 16 x 16 grid with a one-pixel grey gap, as a binary PGM."""
    cw, ch = w * zoom + 1, h * zoom + 1
    iw, ih = cw * 16 + 1, ch * 16 + 1
    img = bytearray([96]) * (iw * ih)
    for pos, g in enumerate(glyphs):
        ox, oy = 1 + (pos % 16) * cw, 1 + (pos // 16) * ch
        for y in range(h * zoom):
            for x in range(w * zoom):
                img[(oy + y) * iw + ox + x] = 255 if g.rows[y // zoom][x // zoom] else 0
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (iw, ih))
        f.write(img)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--fonts", default="/usr/share/consolefonts")
    ap.add_argument("--out", default=os.path.join(ROOT, "assets"))
    ap.add_argument("--preview")
    args = ap.parse_args()

    table = code_page_table()
    _, _, _, uni8 = load_console_font(os.path.join(args.fonts, "Uni2-VGA8.psf.gz"))
    _, _, _, uni16 = load_console_font(os.path.join(args.fonts, "Uni2-VGA16.psf.gz"))
    _, _, _, uni32 = load_console_font(os.path.join(args.fonts, "Uni2-VGA32x16.psf.gz"))
    # Symbols the console fonts lack, or show only by a look-alike (the triangles as arrows).
    hand16 = load_fixes(os.path.join(HERE, "normal_symbols.txt"), 8, 16)

    def from8_tall(cp):
        return double_rows(uni8[cp]) if cp in uni8 else None

    # 8 x 16: the console font; symbols drawn by hand, else the 8 x 8 one doubled.
    normal = build(table, uni16, [from8_tall], 8, 16, hand16, double_boxes(8, 16, NORMAL_BOXES))
    normal_by_cp = {cp: g for cp, g in zip(table, normal)}

    # 16 x 32: the console font; missing symbols are the 8 x 16 ones smoothly doubled.
    large = build(table, uni32, [lambda cp: scale2x(normal_by_cp[cp])], 16, 32,
                  {pos: scale2x(g) for pos, g in hand16.items()},
                  double_boxes(16, 32, LARGE_BOXES))

    # 4 x 8: squeezed from the 8 x 8 console font (or the 8 x 16 glyph with rows halved), then
    # corrected by hand.
    def small_from(cp):
        src = uni8.get(cp) or halve_rows(normal_by_cp[cp])
        return squeeze(src)

    small_boxes = {cp: box_glyph(4, 8, arms, SMALL_BOXES) for cp, arms in BOX_ARMS.items()}
    small = build(table, {}, [small_from], 4, 8,
                  load_fixes(os.path.join(HERE, "small_fixes.txt"), 4, 8), small_boxes)

    for name, symbol, glyphs, w, h, zoom in (
            ("small", "TS_FONT_SMALL_DATA", small, 4, 8, 4),
            ("normal", "TS_FONT_NORMAL_DATA", normal, 8, 16, 2),
            ("large", "TS_FONT_LARGE_DATA", large, 16, 32, 1)):
        write_cpp(os.path.join(args.out, "font_%s.cpp" % name), symbol, w, h, pack(glyphs))
        if args.preview:
            write_preview(os.path.join(args.preview, "font_%s.pgm" % name), glyphs, w, h, zoom)


if __name__ == "__main__":
    main()
