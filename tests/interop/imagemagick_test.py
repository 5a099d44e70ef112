#!/usr/bin/env python3
"""Pictures written by ImageMagick in every BMP flavour it has, read by the
program, and the program's sheets read back by ImageMagick.

One drawing is saved as 1-bit and 24-bit BMP with the core header (BMP2),
the 40-byte header (BMP3) and the 124-byte header (BMP); every one must give
the same sheets. Then ImageMagick decodes both sheets, and its pixels must
be those the sheet's bytes say.

Usage: imagemagick_test.py PROGRAM. ImageMagick is `magick` (version 7) or
`convert` (version 6), whichever says it is ImageMagick when asked for its
version: other programs are named `convert` too (Windows' disk tool,
GraphicsMagick's compatibility link). Exits 77 (skipped) when ImageMagick
or the program is missing, unless CI=true, where that is a failure.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

SKIP = 77

FLAVOURS = [
    ("mono-core", ["-monochrome"], "BMP2"),
    ("mono-v3", ["-monochrome", "-type", "bilevel"], "BMP3"),
    ("mono-v5", ["-monochrome"], "BMP"),
    ("rgb-core", ["-type", "truecolor"], "BMP2"),
    ("rgb-v3", ["-type", "truecolor"], "BMP3"),
    ("rgb-v5", ["-type", "truecolor"], "BMP"),
]


def skip(reason):
    print(f"imagemagick_interop: SKIPPED: could not run: {reason}")
    sys.exit(1 if os.environ.get("CI") == "true" else SKIP)


IMAGEMAGICK = []


def find_imagemagick():
    """The command that runs ImageMagick's converter, or a reason why there
    is none: each candidate's -version output must begin as ImageMagick's
    does ("Version: ImageMagick"); a stand-in that merely names it is not it."""
    seen = []
    for command in ("magick", "convert"):
        path = shutil.which(command)
        if path is None:
            continue
        try:
            result = subprocess.run([path, "-version"], capture_output=True, timeout=30)
            said = (result.stdout + result.stderr).decode(errors="replace")
        except (OSError, subprocess.SubprocessError) as error:
            said = str(error)
        if said.startswith("Version: ImageMagick"):
            return [path], None
        first = said.strip().splitlines()[0] if said.strip() else "nothing"
        seen.append(f"{path} is not ImageMagick (its -version says {first!r})")
    if not seen:
        return None, "ImageMagick not found: neither magick nor convert (Debian package imagemagick)"
    return None, "; ".join(seen) + " (Debian package imagemagick)"


def convert(*args):
    subprocess.run([*IMAGEMAGICK, *map(str, args)], check=True, timeout=60)


def sheet_pixels(bmp):
    """Rows of 0 (black) and 1 (white), top row first, from a 1-bit BMP."""
    width, height = struct.unpack_from("<ii", bmp, 18)
    offset = struct.unpack_from("<I", bmp, 10)[0]
    row_length = (width + 31) // 32 * 4
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * row_length
        row = bmp[start:start + row_length]
        rows.append([(row[x // 8] >> (7 - x % 8)) & 1 for x in range(width)])
    return width, height, rows


def imagemagick_pixels(path):
    """ImageMagick's reading of path, as rows of 0 (black) and 1 (white)."""
    text = subprocess.run([*IMAGEMAGICK, str(path), "-compress", "none", "pgm:-"], check=True, timeout=60,
                          capture_output=True).stdout.split()
    assert text[0] == b"P2", text[:4]
    width, height, maximum = int(text[1]), int(text[2]), int(text[3])
    values = [int(v) for v in text[4:]]
    assert len(values) == width * height
    return width, height, [[1 if values[y * width + x] > maximum // 2 else 0 for x in range(width)]
                           for y in range(height)]


def run_program(program, picture, folder):
    folder.mkdir()
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    # The path, then "n" should the swap be offered, then one line per box.
    result = subprocess.run([str(program)], cwd=folder, env=env, input=f"{picture}\nn\n\n\n".encode(),
                            capture_output=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError(f"{picture.name}: exit status {result.returncode}")
    printed = result.stdout.decode("utf-8")
    if "Fichiers cr\u00e9\u00e9s avec succ\u00e8s ! :)" not in printed:
        raise AssertionError(f"{picture.name}: no success message in {printed!r}")
    return (folder / "solution.bmp").read_bytes(), (folder / "out.bmp").read_bytes()


def main():
    program = Path(sys.argv[1]).resolve()
    if not program.exists():
        skip(f"{program} was not built")
    command, reason = find_imagemagick()
    if command is None:
        skip(reason)
    IMAGEMAGICK[:] = command

    with tempfile.TemporaryDirectory(prefix="carrelune-interop-") as work:
        work = Path(work)
        # Sides that are not multiples of 5 or 8, a run reaching each edge,
        # and enough white for the swap question.
        drawing = work / "drawing.png"
        convert("-size", "37x23", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 9,5",
                "-draw", "rectangle 30,17 36,22", "-draw", "circle 20,11 24,14", "-draw", "line 0,22 12,10",
                drawing)

        sheets = {}
        for name, options, coder in FLAVOURS:
            picture = work / f"{name}.bmp"
            convert(drawing, *options, f"{coder}:{picture}")
            sheets[name] = run_program(program, picture, work / f"run-{name}")
        first = FLAVOURS[0][0]
        for name, pair in sheets.items():
            if pair != sheets[first]:
                raise AssertionError(f"{name}.bmp gives other sheets than {first}.bmp")

        for which, data in zip(("solution.bmp", "out.bmp"), sheets[first]):
            path = work / which
            path.write_bytes(data)
            ours = sheet_pixels(data)
            theirs = imagemagick_pixels(path)
            if ours[:2] != theirs[:2]:
                raise AssertionError(f"{which}: ImageMagick reads {theirs[:2]}, the header says {ours[:2]}")
            if ours[2] != theirs[2]:
                raise AssertionError(f"{which}: ImageMagick reads other pixels than the file holds")
        print(f"imagemagick_interop: {len(FLAVOURS)} flavours give the same sheets; "
              f"ImageMagick reads both sheets as written ({ours[0]} x {ours[1]})")


if __name__ == "__main__":
    main()
