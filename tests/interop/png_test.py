#!/usr/bin/env python3
"""PNG pictures through the whole program, checked against cells worked out
here, without the program's code.

  png_test.py suite PROGRAM SUITE_FOLDER
      Every file of the PNG Suite whose name does not start with x is read,
      and gives the same two sheets as a 1-bit BMP holding the cells that
      the light rule gives on its samples, decoded here by pypng (raw
      samples at their own depth, 16 bits kept whole; the rule is written
      again below). Every x file is refused with its message, leaving the
      earlier sheets as they were and writing out.html alone.

  png_test.py programs PROGRAM
      One drawing saved by Pillow (modes 1, L, LA, P with a transparent
      index, RGB, RGBA, I;16), by ImageMagick (16-bit, interlaced) and by
      netpbm's pnmtopng gives the same sheets as the drawing saved as a
      1-bit BMP. The files lean on the rule's edges: transparent pixels of
      a dark colour, 16-bit values one step either side of the threshold.
      Each path is typed at the terminal's prompt.

Exits 77 (skipped) when a tool or the suite is missing, unless CI=true,
where that is a failure.
"""
import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

SKIP = 77
NOT_A_PNG = "Ce fichier n'est pas une image PNG valide."
NOT_A_BMP = "Ce fichier n'est pas une image BMP valide."
SUCCESS = "Fichiers cr\u00e9\u00e9s avec succ\u00e8s ! :)"
# Their first four bytes are not those of a PNG: the BMP reader refuses them.
NOT_PNG_AT_ALL = {"xs1n0g01.png", "xs2n0g01.png", "xs4n0g01.png"}


def skip(name, reason):
    print(f"{name}: SKIPPED: could not run: {reason}")
    sys.exit(1 if os.environ.get("CI") == "true" else SKIP)


def is_light_channel(c, a, m):
    """A channel of maximum m with alpha a, laid on white, above 128 of 255."""
    return 255 * (c * a + m * (m - a)) > 128 * m * m


def reference_cells(path):
    """Rows of cells (1 filled, 0 empty) of the PNG at path, from its raw samples."""
    import png  # pypng

    width, height, rows, info = png.Reader(filename=str(path)).read()
    depth = info["bitdepth"]
    m = (1 << depth) - 1
    planes = info["planes"]
    palette = info.get("palette")
    transparent = info.get("transparent")
    if isinstance(transparent, int):
        transparent = (transparent,)
    cells = []
    for row in rows:
        row = list(row)
        line = []
        for x in range(width):
            sample = tuple(row[x * planes:(x + 1) * planes])
            if palette is not None and planes == 1 and not info["greyscale"]:
                entry = palette[sample[0]]
                rgb, alpha, top = entry[:3], entry[3] if len(entry) == 4 else 255, 255
            else:
                top = m
                colour = sample[:-1] if info["alpha"] else sample
                if info["alpha"]:
                    alpha = sample[-1]
                elif transparent is not None and tuple(colour) == tuple(transparent):
                    alpha = 0
                else:
                    alpha = m
                rgb = colour * 3 if len(colour) == 1 else colour
            light = all(is_light_channel(c, alpha, top) for c in rgb)
            line.append(0 if light else 1)
        cells.append(line)
    assert len(cells) == height
    return cells


def mono_bmp(cells):
    """A 1-bit BMP of the cells, black (index 0) for filled ones."""
    height, width = len(cells), len(cells[0])
    row_length = (width + 31) // 32 * 4
    pixels = bytearray()
    for line in reversed(cells):
        packed = bytearray(row_length)
        for x, cell in enumerate(line):
            if not cell:
                packed[x // 8] |= 0x80 >> (x % 8)
        pixels += packed
    offset = 14 + 40 + 8
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(pixels), 2835, 2835, 2, 2)
    return header + info + bytes([0, 0, 0, 0, 255, 255, 255, 0]) + bytes(pixels)


EARLIER = {"solution.bmp": b"earlier solution", "out.bmp": b"earlier puzzle"}


PROMPT = "Fichiers Image (*.bmp;*.png) : "


def run_program(program, picture, folder, typed=False):
    """Runs the program on picture in a new folder holding earlier sheets,
    the picture given on the command line or typed at the terminal's
    prompt; returns what it printed and the files the folder holds
    afterwards."""
    folder.mkdir()
    for name, data in EARLIER.items():
        (folder / name).write_bytes(data)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    # "n" should the swap be offered, then one line per box and question.
    answers = b"n\n\n\n\n\n\n"
    command = [str(program)] if typed else [str(program), str(picture)]
    typed_path = f"{picture}\n".encode() if typed else b""
    result = subprocess.run(command, cwd=folder, env=env, input=typed_path + answers, capture_output=True,
                            timeout=120)
    if typed and not result.stdout.decode("utf-8").startswith(PROMPT):
        raise AssertionError(f"{picture.name}: no prompt {PROMPT!r} in {result.stdout[:80]!r}")
    if result.returncode != 0:
        raise AssertionError(f"{picture.name}: exit status {result.returncode}")
    files = {p.name: p.read_bytes() for p in folder.iterdir()}
    return result.stdout.decode("utf-8"), files


def sheets(program, picture, folder, typed=False):
    printed, files = run_program(program, picture, folder, typed)
    if SUCCESS not in printed:
        raise AssertionError(f"{picture.name}: no success message in {printed!r}")
    return files["solution.bmp"], files["out.bmp"]


def suite(program, folder):
    try:
        import png  # noqa: F401
    except ImportError:
        skip("png_suite", "pypng not found (Debian package python3-png)")
    files = sorted(folder.glob("*.png"))
    if not files:
        skip("png_suite", f"no PNG Suite in {folder}")
    failures = []
    read = refused = 0
    with tempfile.TemporaryDirectory(prefix="carrelune-pngsuite-") as work:
        work = Path(work)
        for path in files:
            try:
                if path.name.startswith("x"):
                    printed, left = run_program(program, path, work / path.stem)
                    message = NOT_A_BMP if path.name in NOT_PNG_AT_ALL else NOT_A_PNG
                    if message not in printed:
                        raise AssertionError(f"not refused with {message!r}: {printed!r}")
                    if set(left) != {"solution.bmp", "out.bmp", "out.html"} or any(
                            left[name] != data for name, data in EARLIER.items()):
                        raise AssertionError(f"the folder holds {sorted(left)} afterwards, earlier sheets "
                                             "changed or out.html missing")
                    refused += 1
                else:
                    bmp = work / f"{path.stem}.bmp"
                    bmp.write_bytes(mono_bmp(reference_cells(path)))
                    expected = sheets(program, bmp, work / f"{path.stem}-bmp")
                    if sheets(program, path, work / path.stem) != expected:
                        raise AssertionError("other sheets than the cells of the rule")
                    read += 1
            except AssertionError as error:
                failures.append(f"{path.name}: {error}")
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print(f"png_suite: {read} files read as the rule says, {refused} refused with their message")


DRAWING_WIDTH, DRAWING_HEIGHT = 37, 23


def drawing():
    """Cells of a drawing with sides that are not multiples of 5 or 8, runs
    reaching each edge, and more empty than filled cells."""
    cells = [[0] * DRAWING_WIDTH for _ in range(DRAWING_HEIGHT)]
    for y in range(DRAWING_HEIGHT):
        for x in range(DRAWING_WIDTH):
            if (x < 10 and y < 6) or (x >= 30 and y >= 17) or (x - 20) ** 2 + (y - 11) ** 2 <= 16 \
                    or x + y == 22:
                cells[y][x] = 1
    return cells


def programs(program):
    missing = []
    try:
        from PIL import Image
    except ImportError:
        missing.append("Pillow (Debian package python3-pil)")
    convert = next((shutil.which(c) for c in ("magick", "convert") if shutil.which(c)), None)
    if convert is None:
        missing.append("ImageMagick (Debian package imagemagick)")
    pnmtopng = shutil.which("pnmtopng")
    if pnmtopng is None:
        missing.append("pnmtopng (Debian package netpbm)")
    if missing:
        skip("png_programs", "not found: " + ", ".join(missing))

    cells = drawing()
    at = [(x, y) for y in range(DRAWING_HEIGHT) for x in range(DRAWING_WIDTH)]

    def image(mode, filled, empty):
        picture = Image.new(mode, (DRAWING_WIDTH, DRAWING_HEIGHT))
        picture.putdata([filled if cells[y][x] else empty for x, y in at])
        return picture

    with tempfile.TemporaryDirectory(prefix="carrelune-pngprograms-") as work:
        work = Path(work)
        (work / "drawing.bmp").write_bytes(mono_bmp(cells))
        pictures = {}

        def pillow(name, picture, **options):
            pictures[name] = work / f"{name}.png"
            picture.save(pictures[name], **options)

        pillow("pillow-1", image("1", 0, 1))
        pillow("pillow-L", image("L", 128, 129))
        # Empty cells are black but fully transparent: light on white paper.
        pillow("pillow-LA", image("LA", (0, 255), (0, 0)))
        palette = image("P", 1, 0)
        palette.putpalette([0, 0, 0, 0, 0, 0])
        pillow("pillow-P", palette, transparency=0)
        pillow("pillow-RGB", image("RGB", (255, 255, 128), (129, 129, 129)))
        # Black at alpha 127 is 128 on white (filled), at 126 it is 129 (empty).
        pillow("pillow-RGBA", image("RGBA", (0, 0, 0, 127), (0, 0, 0, 126)))
        # One step either side of 128.5 of 255 on the 16-bit scale.
        pillow("pillow-I16", image("I;16", 32896, 32897))

        def run(*args):
            subprocess.run([convert, *map(str, args)], check=True, timeout=60)

        pictures["imagemagick-16"] = work / "imagemagick-16.png"
        run(work / "drawing.bmp", "-depth", "16", f"PNG48:{pictures['imagemagick-16']}")
        pictures["imagemagick-interlaced"] = work / "imagemagick-interlaced.png"
        run(work / "drawing.bmp", "-interlace", "PNG", f"PNG24:{pictures['imagemagick-interlaced']}")
        pbm = b"P1\n%d %d\n" % (DRAWING_WIDTH, DRAWING_HEIGHT) + b"\n".join(
            b" ".join(b"1" if c else b"0" for c in line) for line in cells) + b"\n"
        pictures["pnmtopng"] = work / "pnmtopng.png"
        pictures["pnmtopng"].write_bytes(subprocess.run([pnmtopng], input=pbm, capture_output=True, check=True,
                                                        timeout=60).stdout)

        # Each picture must be what its program was asked for.
        checks = {"pillow-I16": (16, 0), "imagemagick-16": (16, 0), "imagemagick-interlaced": (8, 1)}
        for name, (depth, interlace) in checks.items():
            ihdr = pictures[name].read_bytes()[16:29]
            if (ihdr[8], ihdr[12]) != (depth, interlace):
                raise AssertionError(f"{name}: depth {ihdr[8]}, interlace {ihdr[12]}, "
                                     f"not {depth} and {interlace}")

        expected = sheets(program, work / "drawing.bmp", work / "run-bmp")
        # Each path typed at the terminal's prompt, as the open-file dialog
        # of a terminal session takes it.
        failures = [name for name, path in pictures.items()
                    if sheets(program, path, work / f"run-{name}", typed=True) != expected]
    if failures:
        print("other sheets than the 1-bit BMP: " + ", ".join(failures))
        sys.exit(1)
    print(f"png_programs: {len(pictures)} pictures give the sheets of the 1-bit BMP")


def main():
    which, program = sys.argv[1], Path(sys.argv[2]).resolve()
    if not program.exists():
        skip(f"png_{which}", f"{program} was not built")
    if which == "suite":
        suite(program, Path(sys.argv[3]).resolve())
    else:
        programs(program)


if __name__ == "__main__":
    main()
