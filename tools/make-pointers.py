#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the program's pointer and icon files: the hand cursor, the drag icon and the
application icon. Run from the repository root; writes runtime/HAND-M.CUR,
runtime/drag.ico, src/platform/pictures/rastelle.ico (the window's icon) and the same icon
for the desktop: data/icons/<size>/com.example.rastellestudio.png and, drawn with the same
shapes, data/icons/scalable/com.example.rastellestudio.svg."""
import os
import struct
import zlib

HAND = """
         XX
        X..X
        X..X
        X..X
        X..X
        X..XXX
        X..X..XXX
        X..X..X..XX
     XX X..X..X..X.X
    X..XX..X..X..X..X
    X...X...........X
     X..............X
      X.............X
      X............X
       X...........X
       X..........X
        X.........X
        X.........X
        XXXXXXXXXXX
"""

DRAG = """
               X
              X.X
             X...X
            X.....X
           XXXX.XXXX
              X.X
       XXXXXXXX.XXXXXXXX
       X...............X
       XXXXXXXXXXXXXXXXX
       X...............X
       XXXXXXXXXXXXXXXXX
       X...............X
       XXXXXXXX.XXXXXXXX
              X.X
           XXXX.XXXX
            X.....X
             X...X
              X.X
               X
"""

BLACK, WHITE, CLEAR = 0xFF000000, 0xFFFFFFFF, 0x00000000


def from_art(art, size=32, top=2):
    rows = [r for r in art.split("\n")[1:-1]]
    px = [[CLEAR] * size for _ in range(size)]
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch == "X":
                px[y + top][x] = BLACK
            elif ch == ".":
                px[y + top][x] = WHITE
    return px


def app_icon(size):
    """A white page with a folded corner and a colour picture on it."""
    px = [[CLEAR] * size for _ in range(size)]
    s = size / 32.0
    left, right, top, bottom, fold = int(5 * s), int(27 * s), int(2 * s), int(30 * s), int(7 * s)
    for y in range(top, bottom):
        for x in range(left, right):
            if x - (right - fold) > y - top:  # the cut corner
                continue
            edge = x in (left, right - 1) or y in (top, bottom - 1) or x - (right - fold) == y - top
            px[y][x] = 0xFF303A48 if edge else 0xFFFFFFFF
    # picture: sky gradient, sun, hill
    pl, pr, pt, pb = int(8 * s), int(24 * s), int(12 * s), int(26 * s)
    for y in range(pt, pb):
        for x in range(pl, pr):
            t = (y - pt) / max(1, pb - pt)
            r, g, b = int(40 + 60 * t), int(110 + 80 * t), int(200 + 40 * t)
            cx, cy = pl + (pr - pl) * 0.72, pt + (pb - pt) * 0.3
            if (x - cx) ** 2 + (y - cy) ** 2 <= (2.6 * s) ** 2:
                r, g, b = 250, 200, 40
            hill = pb - (pb - pt) * 0.45 + ((x - pl) - (pr - pl) * 0.35) ** 2 / (8 * s)
            if y >= hill:
                r, g, b = 60, 150, 70
            px[y][x] = 0xFF000000 | (r << 16) | (g << 8) | b
    # bold red band across the top
    for y in range(int(5 * s), int(9 * s)):
        for x in range(int(8 * s), int(19 * s)):
            px[y][x] = 0xFFC8372D
    return px


def dib(px):
    """A 32-bit DIB with its AND mask, as icon and cursor files hold it."""
    h, w = len(px), len(px[0])
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(struct.pack("<I", px[y][x]) for y in reversed(range(h)) for x in range(w))
    stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(h)):
        row = bytearray(stride)
        for x in range(w):
            if px[y][x] >> 24 == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + xor + bytes(mask)


def write(path, kind, images):
    """kind 1: icon, 2: cursor; images: list of (pixels, hotx, hoty)."""
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for px, hx, hy in images:
        blob = dib(px)
        w, h = len(px[0]), len(px)
        a, b = (hx, hy) if kind == 2 else (1, 32)
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, a, b, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    with open(path, "wb") as f:
        f.write(out + b"".join(blobs))


def png(px):
    """A PNG file of the pixels (0xAARRGGBB)."""
    h, w = len(px), len(px[0])
    raw = b"".join(
        b"\x00" + b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24)) for p in row) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg():
    """The application icon's shapes on a 32-unit square, as app_icon draws them."""
    hill = " ".join("%.2f,%.2f" % (x, min(26, 26 - 14 * 0.45 + (x - 8 - 16 * 0.35) ** 2 / 8))
                    for x in [8 + i * 0.5 for i in range(33)])
    return """<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#286ec8"/>
      <stop offset="1" stop-color="#64bef0"/>
    </linearGradient>
    <clipPath id="picture"><rect x="8" y="12" width="16" height="14"/></clipPath>
  </defs>
  <path d="M5.5 2.5 H20 L26.5 9 V29.5 H5.5 Z" fill="#ffffff" stroke="#303a48"/>
  <path d="M20 2.5 V9 H26.5" fill="none" stroke="#303a48" stroke-width="0.6"/>
  <g clip-path="url(#picture)">
    <rect x="8" y="12" width="16" height="14" fill="url(#sky)"/>
    <circle cx="19.52" cy="16.2" r="2.6" fill="#fac828"/>
    <polygon points="%s 24,26 8,26" fill="#3c9646"/>
  </g>
  <rect x="8" y="5" width="11" height="4" fill="#c8372d"/>
</svg>
""" % hill


write("runtime/HAND-M.CUR", 2, [(from_art(HAND), 9, 2)])
write("runtime/drag.ico", 1, [(from_art(DRAG, top=6), 0, 0)])
write("src/platform/pictures/rastelle.ico", 1, [(app_icon(32), 0, 0), (app_icon(48), 0, 0)])
ICON = "com.example.rastellestudio"
for size in (16, 24, 32, 48, 64, 128, 256):
    os.makedirs("data/icons/%d" % size, exist_ok=True)
    with open("data/icons/%d/%s.png" % (size, ICON), "wb") as f:
        f.write(png(app_icon(size)))
os.makedirs("data/icons/scalable", exist_ok=True)
with open("data/icons/scalable/%s.svg" % ICON, "w") as f:
    f.write(svg())
