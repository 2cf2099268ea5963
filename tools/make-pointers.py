#!/usr/bin/env python3
"""Draws the program's pointer and icon files: the hand cursor, the drag icon and the
application icon. Run from the repository root; writes runtime/HAND-M.CUR,
runtime/drag.ico and src/platform/pictures/rastelle.ico."""
import struct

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


write("runtime/HAND-M.CUR", 2, [(from_art(HAND), 9, 2)])
write("runtime/drag.ico", 1, [(from_art(DRAG, top=6), 0, 0)])
write("src/platform/pictures/rastelle.ico", 1, [(app_icon(32), 0, 0), (app_icon(48), 0, 0)])
