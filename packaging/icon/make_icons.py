#!/usr/bin/env python3
"""Draws Carrelune's icon from its grid description, at every size the
desktops use, with nothing but Python's standard library.

Usage: make_icons.py SOURCE OUTPUT_FOLDER

SOURCE is a text file: lines starting with '#' followed by a space or
standing alone are comments, the other lines are the rows of a small picture
('#' a filled cell, '.' an empty one). The icon is a puzzle sheet: a blue
tile, a white sheet, the grid with the picture's cells filled in, and the
clues of each row and column in the bands to the left and above, as digits
where a cell is large enough for the 3 x 5 font and as dots below that.

Every edge is placed on a whole pixel at each size, so the small icons stay
crisp instead of being a scaled-down blur of the large one. Writes:
  OUTPUT_FOLDER/carrelune.ico                      16, 24, 32, 48, 256 pixels
  OUTPUT_FOLDER/hicolor/NxN/apps/carrelune.png     the same sizes as PNG
  OUTPUT_FOLDER/hicolor/scalable/apps/carrelune.svg
The output depends on nothing but SOURCE: the same bytes on every run.
"""
import struct
import sys
import zlib
from pathlib import Path

SIZES = (16, 24, 32, 48, 256)

TILE = (0x2f, 0x5f, 0xa8, 0xff)
SHEET = (0xff, 0xff, 0xff, 0xff)
LINE = (0x9a, 0xa5, 0xb8, 0xff)
FILLED = (0x17, 0x2a, 0x4d, 0xff)
CLUE = (0x33, 0x33, 0x33, 0xff)

# The program's own 3 x 5 digit shapes, top row first.
DIGITS = {
    0: ("###", "#.#", "#.#", "#.#", "###"), 1: (".#.", "##.", ".#.", ".#.", "###"),
    2: ("###", "..#", "###", "#..", "###"), 3: ("###", "..#", ".##", "..#", "###"),
    4: ("#.#", "#.#", "###", "..#", "..#"), 5: ("###", "#..", "###", "..#", "###"),
    6: ("###", "#..", "###", "#.#", "###"), 7: ("###", "..#", ".#.", ".#.", ".#."),
    8: ("###", "#.#", "###", "#.#", "###"), 9: ("###", "#.#", "###", "..#", "###"),
}


def read_grid(path):
    rows = []
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if line == "#" or line.startswith("# ") or not line.strip():
            continue
        row = line.strip()
        if set(row) - {"#", "."}:
            raise SystemExit(f"{path}: a grid row holds only '#' and '.': {row!r}")
        rows.append([c == "#" for c in row])
    if not rows or any(len(row) != len(rows[0]) for row in rows):
        raise SystemExit(f"{path}: the grid's rows must all have the same length")
    return rows


def runs(cells):
    out, length = [], 0
    for filled in cells + [False]:
        if filled:
            length += 1
        elif length:
            out.append(length)
            length = 0
    return out or [0]


def layout(grid, size):
    """The icon at one size as (x0, y0, x1, y1, colour) rectangles in
    pixels, drawn in order, and the tile's corner radius."""
    rows, cols = len(grid), len(grid[0])
    margin = max(1, size // 16)
    band = round(size * 0.27)
    line = max(1, size // 64)
    # Cells of at least 2 pixels (a line and one pixel of inside); at the
    # smallest sizes the clue bands give up what the grid needs.
    cells = max(rows, cols)
    pitch = max(2, (size - 2 * margin - band - line) // cells)
    band = min(band, size - 2 * margin - line - cells * pitch)
    gx = size - margin - cols * pitch - line
    gy = size - margin - rows * pitch - line
    rects = [(0, 0, size, size, TILE)]
    rects.append((margin, margin, size - margin, size - margin, SHEET))
    for i in range(cols + 1):
        rects.append((gx + i * pitch, gy, gx + i * pitch + line, gy + rows * pitch + line, LINE))
    for j in range(rows + 1):
        rects.append((gx, gy + j * pitch, gx + cols * pitch + line, gy + j * pitch + line, LINE))
    for j, row in enumerate(grid):
        for i, filled in enumerate(row):
            if filled:
                rects.append((gx + i * pitch + line, gy + j * pitch + line,
                              gx + (i + 1) * pitch, gy + (j + 1) * pitch, FILLED))

    inner = pitch - line
    dot = max(1, inner // 2)
    font = inner // 6 if inner >= 12 else 0
    mark_w, mark_h = (3 * font, 5 * font) if font else (dot, dot)
    step = mark_w + (2 * font if font else dot)

    def mark(x, y, value):
        if x < margin or y < margin:
            return  # no room in the band at this size: the grid matters more
        if not font:
            rects.append((x, y, x + dot, y + dot, CLUE))
            return
        for r, bits in enumerate(DIGITS[value]):
            for c, bit in enumerate(bits):
                if bit == "#":
                    rects.append((x + c * font, y + r * font, x + (c + 1) * font, y + (r + 1) * font, CLUE))

    # Row clues right-aligned against the grid, column clues bottom-aligned.
    for j, row in enumerate(grid):
        clues = runs(row)
        y = gy + j * pitch + line + (inner - mark_h) // 2
        for k, value in enumerate(reversed(clues)):
            mark(gx - (k + 1) * step, y, value)
    for i in range(cols):
        clues = runs([grid[j][i] for j in range(rows)])
        x = gx + i * pitch + line + (inner - mark_w) // 2
        for k, value in enumerate(reversed(clues)):
            mark(x, gy - (k + 1) * (mark_h + max(1, font or dot)), value)
    return rects, max(1, size // 8)


def corner_alpha(x, y, size, radius):
    """Coverage of pixel (x, y) by the tile's rounded corners, 0 to 255."""
    cx = radius if x < radius else size - radius if x >= size - radius else None
    cy = radius if y < radius else size - radius if y >= size - radius else None
    if cx is None or cy is None:
        return 255
    inside = 0
    for sy in range(4):
        for sx in range(4):
            dx = x + (sx + 0.5) / 4 - cx
            dy = y + (sy + 0.5) / 4 - cy
            inside += dx * dx + dy * dy <= radius * radius
    return inside * 255 // 16


def render(grid, size):
    """RGBA rows, top row first."""
    rects, radius = layout(grid, size)
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for x0, y0, x1, y1, colour in rects:
        for y in range(max(0, y0), min(size, y1)):
            row = pixels[y]
            for x in range(max(0, x0), min(size, x1)):
                row[x] = colour
    for y in range(size):
        for x in range(size):
            r, g, b, a = pixels[y][x]
            pixels[y][x] = (r, g, b, a * corner_alpha(x, y, size, radius) // 255)
    return pixels, rects, radius


def png(pixels):
    size = len(pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(pixels):
    """An icon image in the BMP form every Windows reads: a 40-byte header
    of twice the height (colour rows, then the transparency mask), BGRA rows
    bottom-up, and a 1-bit AND mask that the alpha channel overrides."""
    size = len(pixels)
    colour = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(pixels) for p in row)
    mask_row = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_row)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + bytes(mask)


def ico(images):
    """images: (size, bytes) pairs; 256 is written as 0 in the directory."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        side = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return out + entries + data


def svg(rects, radius, size):
    def hex_colour(c):
        return "#%02x%02x%02x" % c[:3]

    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
             f'viewBox="0 0 {size} {size}">',
             f'<clipPath id="tile"><rect width="{size}" height="{size}" rx="{radius}"/></clipPath>',
             '<g clip-path="url(#tile)" shape-rendering="crispEdges">']
    for x0, y0, x1, y1, colour in rects:
        parts.append(f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" fill="{hex_colour(colour)}"/>')
    parts.append("</g></svg>\n")
    return "\n".join(parts)


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: make_icons.py SOURCE OUTPUT_FOLDER")
    grid = read_grid(sys.argv[1])
    out = Path(sys.argv[2])
    images = []
    for size in SIZES:
        pixels, rects, radius = render(grid, size)
        data = png(pixels)
        folder = out / "hicolor" / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "carrelune.png").write_bytes(data)
        # PNG inside the icon file only at 256, where Windows expects it.
        images.append((size, data if size >= 256 else dib(pixels)))
        if size == max(SIZES):
            scalable = out / "hicolor" / "scalable" / "apps"
            scalable.mkdir(parents=True, exist_ok=True)
            (scalable / "carrelune.svg").write_text(svg(rects, radius, size), encoding="utf-8")
    (out / "carrelune.ico").write_bytes(ico(images))


if __name__ == "__main__":
    main()
