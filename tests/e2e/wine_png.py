#!/usr/bin/env python3
"""carrelune.exe under Wine on PNG pictures: the same cells as everywhere.

Usage: wine_png.py WINDOWS_EXE LINUX_PROGRAM PNGSUITE_FOLDER OUTPUT_FOLDER

Every file of the PNG Suite and the test's own pictures (written by Pillow in
the modes people save in, and a table of damaged files) is given to
carrelune.exe on its command line, in a folder of its own, with every box
answered by Return (OK, or Yes to a question). The boxes are read from
Wine's relay trace of MessageBoxW, as wine_e2e reads them.

- A picture that must be read: the sheets must be byte-identical to those
  the Linux program writes, with the same answers, for the same cells saved
  as a 1-bit BMP. The cells come from the test itself: for the test's own
  pictures from the values it wrote, for the PNG Suite from libspng's
  decoding (16-bit RGBA, tRNS applied, no gamma) and the rule of light
  pixels written again here. When the Linux program reads PNG pictures
  itself, its sheets for the PNG file must be the same bytes too.
- A picture that must be refused: exactly one box, with the expected text,
  and nothing written but out.html.
"""

import ctypes
import ctypes.util
import io
import os
import shutil
import struct
import subprocess
import queue
import sys
import time
import zlib
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import desktop_harness as h
import wine_e2e as w

NOT_A_PNG = b"Ce fichier n'est pas une image PNG valide."
NOT_A_BMP = b"Ce fichier n'est pas une image BMP valide."
TOO_LARGE = b"Image trop grande : 999 x 999 pixels au plus."
# Runs side by side, each in a Wine prefix and on an X server of its own.
PARALLEL_RUNS = 4
# Suite files whose first four bytes are not those of a PNG.
NOT_EVEN_PNG = {"xs1n0g01.png", "xs2n0g01.png", "xs4n0g01.png"}


class NoBox(h.Failure):
    """carrelune.exe ended without showing any box."""


# --- The rule, written again ------------------------------------------------

def is_light(channels, alpha, maximum):
    """Each of red, green, blue laid on white above 128 of 255."""
    return all(255 * (c * alpha + maximum * (maximum - alpha)) > 128 * maximum * maximum for c in channels)


def cells_of_rgba(width, height, pixels, maximum):
    """pixels: (r, g, b, a) rows, top first; 1 for a filled cell."""
    return [[0 if is_light(p[:3], p[3], maximum) else 1 for p in row] for row in pixels]


class Spng:
    """libspng through ctypes: the reference decoder of the PNG Suite."""

    FMT_RGBA16 = 2
    DECODE_TRNS = 1

    def __init__(self):
        name = ctypes.util.find_library("spng")
        if name is None:
            raise h.Skip("libspng not found (Debian: libspng0)")
        self.lib = ctypes.CDLL(name)
        self.lib.spng_ctx_new.restype = ctypes.c_void_p
        self.lib.spng_ctx_new.argtypes = [ctypes.c_int]
        self.lib.spng_ctx_free.argtypes = [ctypes.c_void_p]
        self.lib.spng_set_png_buffer.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        self.lib.spng_get_ihdr.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.lib.spng_decoded_image_size.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_size_t)]
        self.lib.spng_decode_chunks.argtypes = [ctypes.c_void_p]
        self.lib.spng_decode_image.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int,
                                               ctypes.c_int]

    def cells(self, data):
        """The cells of a PNG, or None when libspng refuses it."""
        ctx = self.lib.spng_ctx_new(0)
        try:
            self.lib.spng_set_png_buffer(ctx, data, len(data))
            ihdr = (ctypes.c_uint32 * 4)()   # width, height, then five bytes not needed here
            if self.lib.spng_get_ihdr(ctx, ihdr) != 0:
                return None
            width, height = ihdr[0], ihdr[1]
            size = ctypes.c_size_t()
            if self.lib.spng_decoded_image_size(ctx, self.FMT_RGBA16, ctypes.byref(size)) != 0:
                return None
            out = ctypes.create_string_buffer(size.value)
            if self.lib.spng_decode_image(ctx, out, size.value, self.FMT_RGBA16, self.DECODE_TRNS) != 0:
                return None
            # The chunks after the image, up to IEND, with their CRCs.
            if self.lib.spng_decode_chunks(ctx) != 0:
                return None
        finally:
            self.lib.spng_ctx_free(ctx)
        samples = struct.unpack(f"={width * height * 4}H", out.raw)
        rows = [[samples[(y * width + x) * 4:(y * width + x) * 4 + 4] for x in range(width)] for y in range(height)]
        return cells_of_rgba(width, height, rows, 65535)


def mono_bmp(cells):
    """cells as a 1-bit BMP: index 0 black (filled), 1 white."""
    rows = []
    for row in reversed(cells):
        bits = "".join("0" if cell else "1" for cell in row)
        bits += "0" * (-len(bits) % 8)
        rows.append(h._pad(bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))))
    return h._bmp(len(cells[0]), len(cells), 1, b"\0\0\0\0\xff\xff\xff\0", rows)


# --- The test's own pictures --------------------------------------------------

def own_pictures():
    """name -> (PNG bytes, cells), written by Pillow from values whose cells
    the rule gives directly."""
    from PIL import Image

    def save(image, **options):
        out = io.BytesIO()
        image.save(out, "PNG", **options)
        return out.getvalue()

    pictures = {}
    size = 17   # neither a multiple of 8 nor of 5
    values = [[(x * 37 + y * 11) % 256 for x in range(size)] for y in range(size)]
    values[0][:4] = [127, 128, 129, 130]   # the threshold
    grey_cells = [[0 if v > 128 else 1 for v in row] for row in values]

    one = Image.new("1", (size, size))
    one.putdata([255 if v > 128 else 0 for row in values for v in row])
    pictures["pillow_1"] = (save(one), grey_cells)

    grey = Image.new("L", (size, size))
    grey.putdata([v for row in values for v in row])
    pictures["pillow_L"] = (save(grey), grey_cells)

    # Grey and alpha: dark grey made light by transparency and the opposite.
    alphas = [[(x * 53 + y * 29) % 256 for x in range(size)] for y in range(size)]
    alphas[1][:6] = [0, 1, 254, 255, 128, 127]
    la = Image.new("LA", (size, size))
    la.putdata([(values[y][x], alphas[y][x]) for y in range(size) for x in range(size)])
    pictures["pillow_LA"] = (save(la), [[0 if is_light([values[y][x]], alphas[y][x], 255) else 1
                                         for x in range(size)] for y in range(size)])

    rgb_values = [[(values[y][x], (values[y][x] + 60) % 256, (values[y][x] * 3) % 256) for x in range(size)]
                  for y in range(size)]
    rgb_values[2][:3] = [(129, 129, 129), (129, 128, 129), (255, 255, 128)]
    rgb = Image.new("RGB", (size, size))
    rgb.putdata([p for row in rgb_values for p in row])
    rgb_cells = [[0 if is_light(p, 255, 255) else 1 for p in row] for row in rgb_values]
    pictures["pillow_RGB"] = (save(rgb), rgb_cells)

    rgba = Image.new("RGBA", (size, size))
    rgba.putdata([rgb_values[y][x] + (alphas[y][x],) for y in range(size) for x in range(size)])
    pictures["pillow_RGBA"] = (save(rgba), [[0 if is_light(rgb_values[y][x], alphas[y][x], 255) else 1
                                             for x in range(size)] for y in range(size)])

    # A palette with a transparent index: a black entry that is light.
    palette_colours = [(0, 0, 0), (0, 0, 0), (200, 200, 200), (129, 255, 128)]
    indices = [[(x + 2 * y) % 4 for x in range(size)] for y in range(size)]
    p = Image.new("P", (size, size))
    p.putpalette([c for colour in palette_colours for c in colour])
    p.putdata([i for row in indices for i in row])
    pictures["pillow_P_transparent"] = (save(p, transparency=1),
                                        [[0 if i in (1, 2) else 1 for i in row] for row in indices])

    # 16 bits, around the threshold: 128/255 of 65535 is 32896.5.
    wide = [[32880 + (x + y * size) % 40 for x in range(size)] for y in range(size)]
    wide[3][:4] = [0, 32896, 32897, 65535]
    i16 = Image.new("I;16", (size, size))
    i16.putdata([v for row in wide for v in row])
    pictures["pillow_I16"] = (save(i16), [[0 if v * 255 > 128 * 65535 else 1 for v in row] for row in wide])
    return pictures


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def large_text_chunk():
    """A 1 x 1 black picture with 4 MiB of compressed text before its image:
    read, the text skipped (libspng skips a chunk over its limit)."""
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0)) +
            chunk(b"zTXt", b"k\0\0" + bytes(4 << 20)) + chunk(b"IDAT", zlib.compress(b"\0\0")) +
            chunk(b"IEND", b""))
    return data, [[1]]


def damaged_pictures(suite):
    """name -> (bytes, the one box). From basn0g08 (32 x 32, 8-bit grey) and
    files built here."""
    good = (suite / "basn0g08.png").read_bytes()
    signature, ihdr_end = good[:8], 8 + 25
    iend = chunk(b"IEND", b"")
    pixels = zlib.compress(b"\0\0")   # one filter byte and a grey pixel

    def header(width, height):
        return signature + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))

    cases = {
        "damaged_line_ends": (good[:4] + b"\r\n\n\x1a" + good[8:], NOT_A_PNG),
        "cut_in_ihdr": (good[:20], NOT_A_PNG),
        "cut_in_idat": (good[:len(good) // 2], NOT_A_PNG),
        "ihdr_crc_flipped": (good[:ihdr_end - 1] + bytes([good[ihdr_end - 1] ^ 1]) + good[ihdr_end:], NOT_A_PNG),
        "idat_crc_flipped": (good[:-13] + bytes([good[-13] ^ 0x80]) + good[-12:], NOT_A_PNG),
        "zero_width": (header(0, 1) + chunk(b"IDAT", pixels) + iend, NOT_A_PNG),
        "huge_size": (header(0x7FFFFFFF, 0x7FFFFFFF) + chunk(b"IDAT", pixels) + iend, TOO_LARGE),
        "width_1000": (header(1000, 1) + chunk(b"IDAT", pixels) + iend, TOO_LARGE),
        "height_1000": (header(1, 1000) + chunk(b"IDAT", pixels) + iend, TOO_LARGE),
        "huge_chunk_length": (header(1, 1) + struct.pack(">I", 0xFFFFFFF0) + b"IDAT" + pixels + iend, NOT_A_PNG),
        "no_idat": (header(1, 1) + iend, NOT_A_PNG),
        "too_little_data": (header(2, 2) + chunk(b"IDAT", pixels) + iend, NOT_A_PNG),
        "no_iend": (good[:-12], NOT_A_PNG),
        "cut_in_iend": (good[:-6], NOT_A_PNG),
    }
    return cases


def trns_crc_flipped():
    """A grey picture whose tRNS chunk has a wrong CRC: the chunk is skipped
    (as libspng skips an ancillary chunk whose CRC is wrong), so the pixels
    of the transparent value stay dark."""
    rows = b"".join(b"\0" + bytes([0, 0, 255, 0]) for _ in range(2))
    trns = chunk(b"tRNS", b"\0\0")
    trns = trns[:-1] + bytes([trns[-1] ^ 1])
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 2, 8, 0, 0, 0, 0)) + trns +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    return data, [[1, 1, 0, 1], [1, 1, 0, 1]]


# --- Runs -------------------------------------------------------------------

class WindowsRunner:
    """Runs carrelune.exe, one run at a time in each of its Wine prefixes,
    each with an X server of its own, so that a run's boxes are the only
    windows on its display: Return goes to the right one whatever the other
    runs show."""

    def __init__(self, exe, places, output):
        self.exe, self.output = exe, output
        self.free = queue.Queue()
        for place in places:
            self.free.put(place)

    def run(self, name, folder, picture):
        wine, xserver = self.free.get()
        try:
            try:
                return self.run_on(wine, xserver, name, folder, picture)
            except NoBox as failure:
                # Seen now and then on a heavily loaded machine, the process
                # ending before the program's first box: the run is made once
                # more, and a program that really ends without a word fails
                # both times.
                if outputs(folder):
                    raise
                print(f"wine_png: run again: {failure}", file=sys.stderr)
                return self.run_on(wine, xserver, name, folder, picture)
        finally:
            self.free.put((wine, xserver))

    def run_on(self, wine, xserver, name, folder, picture):
        """Runs carrelune.exe on picture (in folder), pressing Return in
        every box (OK, or Yes to a question). Returns the boxes as (text
        bytes, yes_no) in order."""
        trace_path = self.output / f"{name}-relay.log"
        env = dict(wine.env, WINEDEBUG="+relay")

        def trace():
            return trace_path.read_text(encoding="utf-8", errors="replace")

        with open(trace_path, "wb") as trace_file:
            program = wine.processes.start(["wine", str(self.exe), picture.name], cwd=folder, env=env,
                                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                                stderr=trace_file)
        answered = 0
        deadline = time.monotonic() + 120
        while True:
            ended = program.poll() is not None
            calls = w.MESSAGE_BOX_CALL.findall(trace())
            if len(calls) > answered:
                window = (xserver.visible_windows("--name", "^Quenholt's Carrelune$") or [None])[0]
                if window is not None:
                    try:
                        xserver.key(window, "Return")
                    except (h.Failure, subprocess.SubprocessError):
                        pass   # gone between the look and the key: looked at again below
                    else:
                        h.wait_until(lambda: len(w.MESSAGE_BOX_RETURN.findall(trace())) > answered, 30,
                                     f"{name}: box {answered + 1} to return")
                        answered += 1
                        continue
            elif ended:
                break
            if time.monotonic() > deadline:
                raise h.TimedOut(f"{name}: carrelune.exe did not end within 120 s; boxes so far: {calls}")
            time.sleep(0.05)
        if not calls:
            # Every run shows at least one box (the success, a question or
            # a refusal): one that shows none did not run as the program;
            # Wine's errors and the end of its trace say why.
            lines = trace().splitlines()
            errors = [line[:300] for line in lines if "err:" in line or "xception" in line][:10]
            tail = errors + [line[:300] for line in lines[-6:]]
            raise NoBox(f"{name}: carrelune.exe ended with status {program.returncode} and showed no box; "
                            f"the trace ends: {tail}")
        trace_path.unlink()
        return [(w.unescape(text).encode("cp1252"), int(style, 16) == w.MB_YESNO)
                for owner, text, _cut, caption, _caption_cut, style in calls]


def outputs(folder):
    return {name: (folder / name).read_bytes() for name in h.OUTPUT_NAMES if (folder / name).exists()}


def linux_run(program, folder, picture, boxes):
    h.run_terminal_program(program, folder, str(picture), ["o" if yes_no else "" for _, yes_no in boxes])
    return outputs(folder)


def check_read(name, work, runner, linux, data, cells, linux_reads_png):
    folder = work / name
    folder.mkdir()
    picture = folder / "picture.png"
    picture.write_bytes(data)
    boxes = runner.run(name, folder, picture)
    sheets = outputs(folder)
    if set(sheets) != set(h.OUTPUT_NAMES):
        raise h.Failure(f"{name}: carrelune.exe wrote {sorted(sheets)}; boxes {boxes}")
    reference = work / f"{name}-bmp"
    reference.mkdir()
    (reference / "picture.bmp").write_bytes(mono_bmp(cells))
    expected = linux_run(linux, reference, reference / "picture.bmp", boxes)
    for sheet in ("out.bmp", "solution.bmp"):
        if sheets[sheet] != expected[sheet]:
            raise h.Failure(f"{name}: {sheet} differs from the sheet of the same cells as a 1-bit BMP")
    if linux_reads_png:
        same = work / f"{name}-linux"
        same.mkdir()
        shutil.copy(picture, same / "picture.png")
        theirs = linux_run(linux, same, same / "picture.png", boxes)
        for sheet in ("out.bmp", "solution.bmp"):
            if sheets[sheet] != theirs.get(sheet):
                raise h.Failure(f"{name}: {sheet} differs from the Linux program's for the same PNG")


def check_refused(name, work, runner, data, message):
    folder = work / name
    folder.mkdir()
    picture = folder / "picture.png"
    picture.write_bytes(data)
    (folder / "out.bmp").write_bytes(b"earlier")
    boxes = runner.run(name, folder, picture)
    if boxes != [(message, False)]:
        raise h.Failure(f"{name}: boxes {boxes}, expected one: {message!r}")
    written = sorted(path.name for path in folder.iterdir())
    if written != ["out.bmp", "out.html", "picture.png"] or (folder / "out.bmp").read_bytes() != b"earlier":
        raise h.Failure(f"{name}: the folder holds {written} after a refusal")


def main():
    exe, linux, suite, output = (Path(argument).resolve() for argument in sys.argv[1:5])
    h.require_tools([("wine", "wine, wine64"), ("wineboot", "wine"), ("wineserver", "wine"),
                     ("Xvfb", "xvfb"), ("xdotool", "xdotool")])
    if not exe.is_file():
        raise h.Skip(f"{exe} was not built: configure found no MinGW-w64 cross compiler (Debian package "
                     "g++-mingw-w64-x86-64), or CARRELUNE_WINDOWS is OFF; reconfigure after installing it")
    if not (suite / "basn0g01.png").is_file():
        raise h.Skip(f"the PNG Suite is not in {suite}")
    try:
        import PIL  # noqa: F401
    except ImportError:
        raise h.Skip(f"Pillow is not installed for {sys.executable} (Debian: python3-pil)")
    spng = Spng()
    h.prepare_output(output)

    work = h.new_work_folder("carrelune-wine-png-")
    processes = h.Processes()
    places = []
    try:
        for number in range(PARALLEL_RUNS):
            xserver = h.XServer(processes)
            places.append((w.WinePrefix(processes, xserver, work / f"prefix-{number}"), xserver))
        with ThreadPoolExecutor(max_workers=PARALLEL_RUNS) as pool:
            list(pool.map(lambda place: place[0].create(), places))
        runner = WindowsRunner(exe, places, output)
        runs = work / "runs"
        runs.mkdir()

        # Whether the Linux program decodes PNG pictures in this build.
        probe = runs / "linux-probe"
        probe.mkdir()
        shutil.copy(suite / "basn0g01.png", probe / "picture.png")
        linux_reads_png = "out.bmp" in linux_run(linux, probe, probe / "picture.png", [(b"", False)] * 4)
        if not linux_reads_png:
            print("the Linux program does not decode PNG pictures in this build: "
                  "sheets compared with the 1-bit BMP ones only", flush=True)

        cases = []
        for path in sorted(suite.glob("*.png")):
            data = path.read_bytes()
            if not path.name.startswith("x"):
                cells = spng.cells(data)
                if cells is None:
                    raise h.Failure(f"libspng refuses {path.name}")
                cases.append((f"suite-{path.stem}", data, cells, None))
            else:
                cases.append((f"suite-{path.stem}", data, None,
                              NOT_A_BMP if path.name in NOT_EVEN_PNG else NOT_A_PNG))
        for name, (data, cells) in own_pictures().items():
            cases.append((name, data, cells, None))
        # The damaged files are refused by libspng too (with its default
        # checks; the chunk limit is the Linux program's own setting), and it
        # skips the tRNS chunk whose CRC is wrong: what the Linux program does.
        data, cells = trns_crc_flipped()
        if spng.cells(data) != cells:
            raise h.Failure("libspng does not skip a tRNS chunk whose CRC is wrong")
        cases.append(("trns_crc_flipped", data, cells, None))
        data, cells = large_text_chunk()
        cases.append(("large_text_chunk", data, cells, None))
        for name, (data, message) in damaged_pictures(suite).items():
            if message == NOT_A_PNG and spng.cells(data) is not None:
                raise h.Failure(f"{name}: libspng reads what carrelune.exe must refuse")
            cases.append((name, data, None, message))
        only = os.environ.get("CARRELUNE_E2E_CASES")
        if only:
            cases = [case for case in cases if case[0] in only.split(",")]

        def check(case):
            name, data, cells, message = case
            if message is None:
                check_read(name, runs, runner, linux, data, cells, linux_reads_png)
            else:
                check_refused(name, runs, runner, data, message)

        with ThreadPoolExecutor(max_workers=PARALLEL_RUNS) as pool:
            failures = [str(error) for error in (future.exception() for future in
                                                 [pool.submit(check, case) for case in cases]) if error]
        if failures:
            raise h.Failure(f"{len(failures)} of {len(cases)} pictures: " + "; ".join(failures))
        print(f"{len(cases)} pictures: ok", flush=True)
    except h.Failure:
        if places:
            places[0][1].failure_screenshot(output)
        raise
    finally:
        for wine, _ in places:
            wine.kill_server()
        processes.stop_all()
        h.remove_work_folder(work)


if __name__ == "__main__":
    sys.exit(h.main("wine_png", main, budget=int(os.environ.get("CARRELUNE_E2E_BUDGET", "800"))))
