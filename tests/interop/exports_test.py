#!/usr/bin/env python3
"""The exports of --export read by the programs that read those formats.

Usage: exports_test.py pbnsolve CARRELUNE PBNSOLVE_SOURCE WORK_FOLDER
       exports_test.py pattern CARRELUNE WORK_FOLDER

pbnsolve: built from its source (with libxml2) in WORK_FOLDER, it reads
every non and xml export, finds the program's clues in each (every solution
it prints has them), reads the picture as the goal, and for a puzzle that
line logic solves finds that one solution by line logic; for one that needs
guessing, that one solution; for one with several, another.

pattern: Simon Tatham's Pattern (sgt-pattern, under Xvfb) accepts every
pattern export and draws it; the cells it shows filled are the givens the
program reports, and no others.

Exits 77 (skipped) when a tool is missing, unless CI=true, where that fails.
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
from pathlib import Path

# Pictures as rows of 'X' (filled) and '.', named as the files are.
PICTURES = {
    "logic": ["XX", "X."],
    "several": ["X.", ".X"],
    "guessing": ["..XX.", "..X.X", "XXXX.", ".X.XX", "X...."],
    "empty lines": ["X.X.", "....", "X.X.", "...."],
    "four that trade places": ["X.....", ".X....", "......", "......", "....X.", ".....X"],
    "\u00e9t\u00e9 \u00e0 la mer": ["XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
                                  "X............................X",
                                  "X..XXXXXXXXXXXX..............X",
                                  "X............................X",
                                  "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"],
    "one cell": ["X"],
    "all empty": ["...", "..."],
}


def random_picture(width, height, seed):
    state = seed * 2654435761 + 1
    rows = []
    for _ in range(height):
        row = ""
        for _ in range(width):
            state = (state * 1664525 + 1013904223) % 2**32
            row += "X" if (state >> 8) % 100 < 50 else "."
        rows.append(row)
    return rows


PICTURES["random 20 x 15"] = random_picture(20, 15, 7)
PICTURES["random 12 x 25"] = random_picture(12, 25, 11)


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


def fail(message):
    print(f"FAILED: {message}")
    sys.exit(1)


def bmp_24(rows):
    """A 24-bit BMP of rows, black for 'X' and white for '.'."""
    width, height = len(rows[0]), len(rows)
    stride = (width * 3 + 3) // 4 * 4
    data = b""
    for row in reversed(rows):
        line = b"".join(b"\0\0\0" if c == "X" else b"\xff\xff\xff" for c in row)
        data += line + b"\0" * (stride - len(line))
    header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 0, 0, 0, 0)
    return header + data


def runs(line):
    return [len(run) for run in re.findall("X+", line)]


def clues(rows):
    columns = ["".join(row[x] for row in rows) for x in range(len(rows[0]))]
    return [runs(c) for c in columns], [runs(r) for r in rows]


def write_pictures(folder):
    folder.mkdir(parents=True, exist_ok=True)
    paths = {}
    for name, rows in PICTURES.items():
        path = folder / f"{name}.bmp"
        path.write_bytes(bmp_24(rows))
        paths[name] = path
    return paths


def carrelune(program, *arguments, cwd):
    result = subprocess.run([program, *map(str, arguments)], cwd=cwd, capture_output=True, timeout=120)
    return result.returncode, result.stdout, result.stderr


def reports(program, paths, cwd):
    status, out, _ = carrelune(program, "--check", "--json", *paths.values(), cwd=cwd)
    if status not in (0, 1):
        fail(f"--check said {status}")
    lines = [json.loads(line) for line in out.decode("utf-8").splitlines()]
    return dict(zip(paths, lines))


def build_pbnsolve(source, folder):
    if shutil.which("cc") is None:
        skip("no C compiler (cc) to build pbnsolve")
    if not (source / "src" / "Makefile").is_file():
        skip(f"pbnsolve's source not found in {source}")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "libxml-2.0"], capture_output=True, text=True)
    if flags.returncode != 0:
        skip("libxml2's development files not found by pkg-config (Debian: libxml2-dev)")
    makefile = (source / "src" / "Makefile").read_text()
    objects = re.search(r"^OBJ=((?:.*\\\n)*.*)$", makefile, re.M).group(1)
    sources = [str(source / "src" / (o[:-2] + ".c")) for o in objects.replace("\\", " ").split()]
    folder.mkdir(parents=True, exist_ok=True)
    program = folder / "pbnsolve"
    built = subprocess.run(["cc", "-O2", "-w", "-o", str(program), *sources, *flags.stdout.split(), "-lm"],
                           capture_output=True, text=True)
    if built.returncode != 0:
        fail(f"pbnsolve does not build:\n{built.stderr}")
    return program


def grids_of(output, width):
    """The grids pbnsolve prints: runs of lines of width 'X' and '.'."""
    grids, grid = [], []
    for line in output.splitlines() + [""]:
        if len(line) == width and set(line) <= {"X", "."}:
            grid.append(line)
        elif grid:
            grids.append(grid)
            grid = []
    return grids


def test_pbnsolve(program, source, work):
    pbnsolve = build_pbnsolve(source, work / "pbnsolve")
    paths = write_pictures(work / "pictures")
    found = reports(program, paths, work)
    exports = work / "exports"
    exports.mkdir(exist_ok=True)
    # What pbnsolve says first about each verdict of the program.
    expected_words = {"logic": "UNIQUE LINE SOLUTION", "guessing": "UNIQUE SOLUTION",
                      "several": "FOUND NON-GOAL SOLUTION"}
    checked = 0
    for name, rows in PICTURES.items():
        verdict = found[name]["verdict"]
        for suffix in ("non", "xml"):
            status, text, error = carrelune(program, "--export", suffix, paths[name], cwd=work)
            if status != 0 or error:
                fail(f"{name}: --export {suffix} said {status}: {error!r}")
            export = exports / f"{name}.{suffix}"
            export.write_bytes(text)
            # -c: the goal is read and another solution looked for.
            result = subprocess.run([str(pbnsolve), "-c", str(export)], capture_output=True, timeout=120)
            output = result.stdout.decode("utf-8", "replace")
            where = f"{name}.{suffix}: pbnsolve said {result.returncode}:\n{output}{result.stderr.decode()}"
            if result.returncode != 0:
                fail(where)
            if output.splitlines()[0] != name:
                fail(f"{where}\nthe title is not the picture's name")
            grids = grids_of(output, len(rows[0]))
            if not grids or any(clues(grid) != clues(rows) for grid in grids):
                fail(f"{where}\nthe solutions do not have the clues of the picture")
            if output.splitlines()[1].rstrip(":") != expected_words[verdict]:
                fail(f"{where}\nnot what the program's verdict ({verdict}) leads to expect")
            if verdict == "several" and grids[0] == rows:
                fail(f"{where}\nthe other solution is the picture")
            if verdict != "several" and grids != [rows]:
                fail(f"{where}\nnot the picture as its one solution")
            checked += 1
    print(f"pbnsolve read {checked} exports")


def pixels(png, folder):
    """The screenshot's width, height and RGB bytes, through ImageMagick."""
    ppm = subprocess.run(["convert", str(png), "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    return int(match.group(1)), int(match.group(2)), ppm[match.end():]


def tile_size(width, height, columns, rows):
    """The tile size Pattern drew at, from the size of its window: each side
    is two borders of 3/4 tile, a gutter of 1/2, the clues' room of
    side/5 + 2 tiles and the grid."""
    def side(tile, cells):
        return 2 * (3 * tile // 4) + tile // 2 + tile * (cells // 5 + 2 + cells)
    for tile in range(2, 200):
        if side(tile, columns) == width and side(tile, rows) == height:
            return tile
    fail(f"no tile size draws {columns} x {rows} cells in {width} x {height} pixels")


def test_pattern(program, work):
    pattern = shutil.which("sgt-pattern") or ("/usr/games/sgt-pattern" if os.path.exists("/usr/games/sgt-pattern")
                                              else None)
    if pattern is None:
        skip("sgt-pattern not installed (Debian: sgt-puzzles)")
    for tool, package in (("xvfb-run", "xvfb"), ("xauth", "xauth"), ("convert", "imagemagick")):
        if shutil.which(tool) is None:
            skip(f"{tool} not installed (Debian: {package})")
    paths = write_pictures(work / "pictures")
    found = reports(program, paths, work)
    checked = 0
    for name, rows in PICTURES.items():
        status, text, error = carrelune(program, "--export", "pattern", paths[name], cwd=work)
        width, height = len(rows[0]), len(rows)
        if width * height == 1:
            if status != 2 or text:
                fail(f"{name}: a 1 x 1 grid was not refused: {status} {text!r}")
            continue
        if status != 0 or error:
            fail(f"{name}: --export pattern said {status}: {error!r}")
        game_id = text.decode("ascii").rstrip("\n")
        shot = work / f"{name}.png"
        result = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1600x1200x24", pattern, "--screenshot",
                                 str(shot), game_id], capture_output=True, text=True, timeout=120)
        if result.returncode != 0 or not shot.is_file():
            fail(f"{name}: Pattern refused {game_id}: {result.returncode} {result.stderr}")
        image_width, image_height, rgb = pixels(shot, work)
        tile = tile_size(image_width, image_height, width, height)
        givens = {(row - 1, column - 1) for row, column in found[name]["givens"]}
        for y in range(height):
            for x in range(width):
                # The middle of the cell, as Pattern places the grid.
                px = 3 * tile // 4 + tile // 2 + tile * (width // 5 + 2 + x) + tile // 2
                py = 3 * tile // 4 + tile // 2 + tile * (height // 5 + 2 + y) + tile // 2
                at = 3 * (py * image_width + px)
                filled = max(rgb[at:at + 3]) < 64
                if filled != ((y, x) in givens):
                    fail(f"{name}: {game_id}: the cell of row {y + 1}, column {x + 1} is "
                         f"{'filled' if filled else 'not filled'} in Pattern; the givens are {sorted(givens)}")
        checked += 1
    print(f"Pattern opened {checked} exports")


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "pbnsolve":
        test_pbnsolve(sys.argv[2], Path(sys.argv[3]), Path(sys.argv[4]))
    elif len(sys.argv) == 4 and sys.argv[1] == "pattern":
        test_pattern(sys.argv[2], Path(sys.argv[3]))
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
