"""Shared pieces of the desktop end-to-end tests.

Each test starts its own X server (Xvfb picks a free display itself), runs
the program in real windows there, drives it from the keyboard with xdotool
and takes screenshots. Every process a test starts is recorded and stopped
by its process id when the test ends, however it ends; every wait has a
deadline, and the whole test has a budget below CTest's timeout.

A test that cannot run here (a tool or the program is missing) exits with
SKIP_STATUS and says why, so that ctest lists it as skipped; in CI
(CI=true) the same situation fails the test instead.
"""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

SKIP_STATUS = 77

CAPTION = b"Quenholt's Carrelune"
GOODBYE = b"Bye ! :)"
SUCCESS = b"Fichiers cr\xe9\xe9s avec succ\xe8s ! :)"
INVERT_QUESTION = b"Cette image contient plus de blanc que de noir, inverser les couleurs ?"
DEPTH_8 = b"Image BMP 8 bits  : pas support\xe9 : essayez en noir et blanc."


def several_solutions(row, column):
    """The puzzle check's box for clues that another grid also satisfies."""
    return (f"Attention : ce puzzle a plusieurs solutions. La case de la ligne {row}, colonne {column} "
            "peut \xeatre noire ou blanche.").encode("cp1252")


def givens_offer(count):
    """What the verdict box adds, one space after the verdict, when line
    logic does not reach the picture: the offer of count givens."""
    if count == 1:
        return (b"Carrelune peut noircir d'avance 1 case de la grille pour que la logique seule suffise. "
                b"Refaire out.bmp avec cette case noircie ?")
    return (b"Carrelune peut noircir d'avance %d cases de la grille pour que la logique seule suffise. "
            b"Refaire out.bmp avec ces cases noircies ?" % count)


USAGE_WINDOWS = (b'Usage : carrelune.exe [IMAGE]\n'
                 b'        carrelune.exe --check [--invert] [--json] IMAGE...\n'
                 b'        carrelune.exe --export non|xml|pattern [--invert] IMAGE\n'
                 b'\n'
                 b"Fait d'une image noir et blanc (BMP ou PNG) un nonogramme : la grille out.bmp, sa solution "
                 b"solution.bmp et la page out.html, \xe9crits dans le dossier de l'image.\n"
                 b'\n'
                 b"Sans IMAGE, le programme demande l'image \xe0 ouvrir.\n"
                 b'\n'
                 b'--check dit de chaque image si la logique seule r\xe9sout son puzzle, et sinon combien de cases '
                 b"noircies d'avance y suffiraient (--json : une ligne JSON par image) ; sortie 0 si la logique "
                 b'seule les r\xe9sout toutes, 1 sinon, 2 pour une image illisible. --export \xe9crit le puzzle sur '
                 b'la sortie standard : non (format .non), xml (XML de webpbn) ou pattern (identifiant de Pattern, '
                 b'des Puzzles de Simon Tatham). --invert \xe9change les cases noires et blanches. Ces deux modes '
                 b"\xe9crivent dans la console qui les lance, et n'\xe9crivent aucun fichier.\n"
                 b'\n'
                 b'Exemples : carrelune.exe --check --json dessins\\chat.bmp dessins\\chien.bmp\n'
                 b'                 carrelune.exe --export pattern chat.bmp > chat.txt')
# Letters of Polish, Czech and Greek that Windows-1252 does not have.
UNICODE_FOLDER = "\u017c\u00f3\u0142w \u010d\u03b1"
UNICODE_NAME = "\u017c\u00f3\u0142w.bmp"
OUTPUT_NAMES = ("solution.bmp", "out.bmp", "out.html")


class Skip(Exception):
    """The test cannot run on this machine; the message says why."""


class Failure(Exception):
    """The program did not do what the test expects."""


class TimedOut(Failure):
    pass


def in_ci():
    return os.environ.get("CI", "").lower() in ("true", "1", "yes")


def require_tools(tools):
    """tools: (command, Debian package) pairs; skips naming the missing ones."""
    missing = [(command, package) for command, package in tools if shutil.which(command) is None]
    if missing:
        names = ", ".join(f"{command} (Debian package {package})" for command, package in missing)
        raise Skip(f"not installed: {names}")


def wait_until(predicate, timeout, what, interval=0.1):
    """Polls predicate until it returns something true; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimedOut(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Processes:
    """Processes started by a test, each in its own process group so that
    stopping it by its id also stops what it started in turn."""

    def __init__(self):
        self.started = []

    def start(self, command, **options):
        process = subprocess.Popen(command, start_new_session=True, **options)
        self.started.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.started):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait(timeout=5)
        self.started.clear()


class XServer:
    """An Xvfb of the test's own, on a display number it chooses itself."""

    def __init__(self, processes, size="1280x1024x24"):
        read_end, write_end = os.pipe()
        self.process = processes.start(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            os.set_blocking(pipe.fileno(), False)
            while not number.endswith(b"\n"):
                if self.process.poll() is not None:
                    raise Failure("Xvfb ended before it opened a display")
                if time.monotonic() > deadline:
                    raise TimedOut("timed out waiting for Xvfb to open a display")
                try:
                    number += pipe.read(16) or b""
                except BlockingIOError:
                    time.sleep(0.05)
        self.display = ":" + number.decode().strip()

    def env(self, base=None):
        env = dict(os.environ if base is None else base)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def run(self, command, timeout=10, check=True):
        result = subprocess.run(command, env=self.env(), stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {result.stderr.decode(errors='replace').strip()}")
        return result

    def visible_windows(self, *search):
        """Ids of the visible windows that `xdotool search` finds."""
        result = self.run(["xdotool", "search", "--onlyvisible", *search], check=False)
        return [int(line) for line in result.stdout.split()]

    def window_exists(self, window):
        return self.run(["xdotool", "getwindowname", str(window)], check=False).returncode == 0

    def window_name(self, window):
        return self.run(["xdotool", "getwindowname", str(window)]).stdout.rstrip(b"\n")

    def property_bytes(self, window, name):
        """The raw bytes of an 8-bit window property, or None when unset."""
        result = self.run(["xprop", "-id", str(window), "-notype", "-f", name, "8x", "=$0+\\n", name])
        line = result.stdout.decode().strip()
        if not line.startswith(name + "="):
            return None
        return bytes(int(value, 16) for value in line[len(name) + 1:].split(",") if value.strip())

    def property_text(self, window, name):
        """xprop's own rendering of a property (for atoms and lists)."""
        return self.run(["xprop", "-id", str(window), name]).stdout.decode(errors="replace").strip()

    def focus(self, window):
        self.run(["xdotool", "windowfocus", "--sync", str(window)], timeout=10)

    def key(self, window, *keys):
        """Presses keys in window, or where the focus is for None."""
        if window is not None:
            self.focus(window)
        self.run(["xdotool", "key", "--delay", "60", *keys])

    def type(self, window, text):
        if window is not None:
            self.focus(window)
        # xdotool types a character missing from the keyboard map by binding
        # it to a spare key for a moment; a program that reads the key after
        # the binding is undone sees another character or none. Such
        # characters go one at a time, slowly.
        for run in re.findall(r"[\x00-\x7f]+|[^\x00-\x7f]", text):
            if run.isascii():
                self.run(["xdotool", "type", "--delay", "15", run], timeout=60)
            else:
                self.run(["xdotool", "type", "--delay", "400", run], timeout=60)
                time.sleep(0.4)

    def failure_screenshot(self, folder):
        """What the screen showed when a test failed, if it can be had."""
        try:
            self.screenshot(Path(folder) / "failure.png", settle=0)
        except (Failure, OSError, subprocess.SubprocessError):
            pass

    def screenshot(self, path, settle=0.7):
        # A window that has just been mapped may not be painted yet.
        time.sleep(settle)
        self.run(["import", "-window", "root", str(path)], timeout=30)


# --- Pictures ------------------------------------------------------------

def _bmp(width, height, bit_count, palette, rows):
    """A BMP with a 40-byte info header; rows are the packed pixel rows,
    bottom row first, each already padded to a multiple of 4 bytes."""
    pixels = b"".join(rows)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bit_count, 0, len(pixels), 2835, 2835,
                       len(palette) // 4, 0)
    return header + info + palette + pixels


def _pad(row):
    return row + b"\0" * (-len(row) % 4)


def mono_bmp(picture):
    """picture: rows top first, 'X' a black pixel; palette 0 black, 1 white."""
    width, height = len(picture[0]), len(picture)
    rows = []
    for line in reversed(picture):
        bits = "".join("0" if c == "X" else "1" for c in line)
        bits += "0" * (-len(bits) % 8)
        rows.append(_pad(bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))))
    return _bmp(width, height, 1, b"\0\0\0\0\xff\xff\xff\0", rows)


def rgb_bmp(picture):
    """picture: rows top first, 'X' black, anything else light grey-white."""
    width, height = len(picture[0]), len(picture)
    rows = [_pad(b"".join(b"\x10\x20\x30" if c == "X" else b"\xf0\xe8\xff" for c in line))
            for line in reversed(picture)]
    return _bmp(width, height, 24, b"", rows)


def gray8_bmp(picture):
    """An 8-bit paletted picture (a depth the program refuses)."""
    width, height = len(picture[0]), len(picture)
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    rows = [_pad(bytes(0 if c == "X" else 255 for c in line)) for line in reversed(picture)]
    return _bmp(width, height, 8, palette, rows)


def _png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def rgba_png(picture):
    """picture as a drawing program exports it: an 8-bit RGBA PNG, 'X' opaque
    near-black, every other pixel fully transparent black (light on white)."""
    width, height = len(picture[0]), len(picture)
    rows = b"".join(b"\0" + b"".join(b"\x10\x20\x30\xff" if c == "X" else b"\0\0\0\0" for c in line)
                    for line in picture)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            _png_chunk(b"IDAT", zlib.compress(rows)) + _png_chunk(b"IEND", b""))


# Black in the majority: no question.
MONO_PICTURE = [
    "XXXXXXXXXXXX",
    "XX..XXXX..XX",
    "XX..XXXX..XX",
    "XXXXX..XXXXX",
    "X.XXXXXXXX.X",
    "XX.XXXXXX.XX",
    "XXX......XXX",
    "XXXXXXXXXXXX",
]

# White in the majority: the program offers to invert it.
SPARSE_PICTURE = [
    "..........",
    ".XX....XX.",
    ".X.X..X.X.",
    "....XX....",
    "....XX....",
    ".X.X..X.X.",
    ".XX....XX.",
]


# --- Folders and the reference program -----------------------------------

def folder_state(folder):
    """name -> (inode, bytes) of every entry of folder."""
    state = {}
    for entry in sorted(Path(folder).iterdir()):
        state[entry.name] = (entry.stat().st_ino, entry.read_bytes() if entry.is_file() else None)
    return state


def check_run_effect(case_name, before, after, written):
    """The run created or replaced exactly the files in written (a file
    replaced through a rename has a new inode) and left all others alone."""
    expected_names = set(before) | set(written)
    if set(after) != expected_names:
        raise Failure(f"{case_name}: folder holds {sorted(after)}, expected {sorted(expected_names)}")
    for name in after:
        if name in written:
            if name in before and before[name][0] == after[name][0]:
                raise Failure(f"{case_name}: {name} was not replaced (inode {after[name][0]}, "
                              f"{'same' if before[name][1] == after[name][1] else 'new'} contents)")
        elif before[name] != after[name]:
            raise Failure(f"{case_name}: {name} was changed although the run must leave it alone")


def check_same_files(case_name, folder, reference):
    """Both folders hold the same names with byte-identical contents."""
    ours = {name: content for name, (_, content) in folder_state(folder).items()}
    theirs = {name: content for name, (_, content) in folder_state(reference).items()}
    if ours.keys() != theirs.keys():
        raise Failure(f"{case_name}: files {sorted(ours)} differ from the Linux program's {sorted(theirs)}")
    for name in ours:
        if ours[name] != theirs[name]:
            raise Failure(f"{case_name}: {name} differs from what the Linux program wrote "
                          f"({len(ours[name])} bytes against {len(theirs[name])})")


def run_terminal_program(program, folder, path, answers, timeout=30):
    """Runs the Linux program with the terminal dialogs (no display) in
    folder: the path on the first line, then one line per box ('' for OK,
    'o' or 'n' for the question)."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    lines = [path or ""] + list(answers)
    result = subprocess.run([str(program)], cwd=folder, env=env, input=("\n".join(lines) + "\n").encode(),
                            capture_output=True, timeout=timeout)
    if result.returncode != 0:
        raise Failure(f"the Linux program ended with status {result.returncode}: {result.stderr!r}")


def new_work_folder(prefix):
    return Path(tempfile.mkdtemp(prefix=prefix))


def main(test_name, body, budget):
    """Runs body() with an overall budget in seconds and turns its outcome
    into the exit status CTest reads."""

    def out_of_time(signum, frame):
        raise TimedOut(f"{test_name} took longer than its budget of {budget} s")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(f"{test_name}: terminated"))
    signal.alarm(budget)
    try:
        body()
    except Skip as skip:
        signal.alarm(0)
        if in_ci():
            print(f"{test_name}: FAILED: could not run in CI: {skip}", flush=True)
            return 1
        print(f"{test_name}: SKIPPED: could not run: {skip}", flush=True)
        return SKIP_STATUS
    except Failure as failure:
        signal.alarm(0)
        print(f"{test_name}: FAILED: {failure}", flush=True)
        return 1
    signal.alarm(0)
    print(f"{test_name}: passed", flush=True)
    return 0


# --- The runs both desktop tests make ------------------------------------

class Box:
    """A message box the program must show, and how the test answers it."""

    def __init__(self, text, yes_no=False, answer_yes=None, present=None, givens_of=None):
        self.text = text
        self.yes_no = yes_no
        self.answer_yes = answer_yes
        # The names, exactly, that the run has added to its folder by the
        # time the box is up.
        self.present = present
        # For the offer of givens answered Yes: the picture as the program
        # reads it (after any swap). The sheets are taken as the box shows
        # them, and once the run ends out.bmp must be that puzzle sheet with
        # valid givens blacked in, as many as the box offers.
        self.givens_of = givens_of

    def terminal_answer(self):
        return ("o" if self.answer_yes else "n") if self.yes_no else ""


# Stands for the picture's path in Case.arguments.
PICTURE = object()


class Case:
    """One start of the program. picture: a key of the pictures of
    place_picture, or None to cancel the dialog. previous_folder: run in the
    folder of the case before, over its files, instead of a fresh one.
    written: the files the run creates or replaces. folder: the name of the
    fresh folder, the case's name by default. arguments: the command line
    (PICTURE for the picture's path), None for none: the dialog is shown
    only without one. pick_from_list: in Wine's dialog the test picks the
    picture, the only file of the folder the dialog opens in, from the list
    rather than typing its name. status: the exit status. reference: whether
    the Linux program with its terminal dialogs, given the picture at its
    prompt, makes the files this case must make; otherwise the case must
    leave its folder as it found it. reference_picture: the picture the
    Linux program is given instead, the same cells in another format (the
    case's own picture then takes its place in the reference folder)."""

    def __init__(self, name, picture, boxes, written, previous_folder=False, under_wine=True, under_gtk=True,
                 folder=None, arguments=None, status=0, reference=True, pick_from_list=False,
                 reference_picture=None):
        self.name = name
        self.under_wine = under_wine
        self.under_gtk = under_gtk
        self.picture = picture
        self.boxes = boxes
        self.written = set(written)
        self.previous_folder = previous_folder
        self.folder = folder or name
        self.arguments = arguments
        self.status = status
        self.reference = reference
        self.pick_from_list = pick_from_list
        self.reference_picture = reference_picture

    def command_line(self, picture, convert=str):
        """The arguments, with convert(picture) for PICTURE."""
        return [convert(picture) if argument is PICTURE else argument for argument in self.arguments or []]


CASES = [
    Case("cancel", None, [Box(GOODBYE)], written=()),
    # The sheets are in place, the page not yet, while success is shown.
    Case("mono", "mono", [Box(SUCCESS, present={"solution.bmp", "out.bmp"})], written=OUTPUT_NAMES),
    # A second run in the same folder replaces all three files.
    Case("rgb_yes_over_mono", "rgb", [Box(INVERT_QUESTION, yes_no=True, answer_yes=True), Box(SUCCESS)],
         written=OUTPUT_NAMES, previous_folder=True),
    # Not inverted, the drawing's two diagonal pairs can swap: the puzzle
    # check's box comes once every file is in place, and offers two givens,
    # one for each pair; Yes draws out.bmp again with them.
    Case("rgb_no", "rgb", [Box(INVERT_QUESTION, yes_no=True, answer_yes=False), Box(SUCCESS),
                           Box(several_solutions(2, 2) + b" " + givens_offer(2), yes_no=True, answer_yes=True,
                               present=set(OUTPUT_NAMES), givens_of=SPARSE_PICTURE)],
         written=OUTPUT_NAMES),
    # A refused picture: no sheets (the earlier ones stay), no success, the page.
    Case("depth8_over_rgb_no", "gray8", [Box(DEPTH_8)], written={"out.html"}, previous_folder=True),
    # A picture whose name and folder hold characters outside Windows-1252.
    # Wine's dialog may drop characters xdotool types outside the keyboard
    # map; picked from the list, the name comes from the dialog itself.
    Case("unicode_names", "unicode", [Box(SUCCESS)], written=OUTPUT_NAMES, folder=UNICODE_FOLDER,
         pick_from_list=True),
    # The picture on the command line: no dialog, then the same boxes and
    # files as after choosing it there. Under Wine the program starts in
    # another folder and the files land beside the picture.
    Case("argument", "sparse_unicode", [Box(INVERT_QUESTION, yes_no=True, answer_yes=True), Box(SUCCESS)],
         written=OUTPUT_NAMES, folder="argument " + UNICODE_FOLDER, arguments=[PICTURE]),
    # Windows: a second argument shows the usage in a box; nothing is read
    # or written. (The Linux program prints it on standard error.)
    Case("two_arguments", "mono", [Box(USAGE_WINDOWS)], written=(), arguments=[PICTURE, PICTURE], status=2,
         reference=False, under_gtk=False),
    # A wrong option is named at the top of the usage box.
    Case("unknown_option", "mono", [Box(b"Option inconnue : --bogus\n\n" + USAGE_WINDOWS)], written=(),
         arguments=["--bogus"], status=2, reference=False, under_gtk=False),
    # A path that does not fit the Windows dialog's 260-character buffer,
    # which the GTK dialog takes as any other. Wine's own dialog (8.0)
    # crashes on such a path instead of failing, so only the GTK test makes
    # this run.
    Case("long_path", "long", [Box(SUCCESS)], written=OUTPUT_NAMES, under_wine=False),
    # A PNG picked in the dialog, its light cells transparent black: the
    # same boxes and files as the terminal program makes of it.
    Case("png_picked", "png", [Box(INVERT_QUESTION, yes_no=True, answer_yes=True), Box(SUCCESS)],
         written=OUTPUT_NAMES),
    # A PNG picked in the dialog: the files of the same cells as a 1-bit BMP.
    Case("png_mono", "png_mono", [Box(SUCCESS)], written=OUTPUT_NAMES, under_gtk=False, reference_picture="mono"),
]


def selected_cases(wine):
    """The cases of one test, or those named in CARRELUNE_E2E_CASES
    (comma-separated), for a look at one case while working on it."""
    cases = [case for case in CASES if (case.under_wine if wine else case.under_gtk)]
    names = os.environ.get("CARRELUNE_E2E_CASES")
    if names:
        cases = [case for case in cases if case.name in names.split(",")]
    return cases


def place_picture(key, folder):
    """Writes the picture of a case into the folder the program runs in and
    returns its path, or None for a case that cancels. The picture sits in
    the program's current folder because Windows' dialog may make the
    chosen file's folder, or the one it opened last, the current one, and
    the sheets land in the current folder: this way both are the same."""
    if key is None:
        return None
    folder = Path(folder)
    pictures = {
        "mono": ("mono.bmp", lambda: mono_bmp(MONO_PICTURE)),
        "rgb": ("sparse24.bmp", lambda: rgb_bmp(SPARSE_PICTURE)),
        "gray8": ("gray8.bmp", lambda: gray8_bmp(SPARSE_PICTURE)),
        "png": ("sparse.png", lambda: rgba_png(SPARSE_PICTURE)),
        "unicode": (UNICODE_NAME, lambda: mono_bmp(MONO_PICTURE)),
        "png_mono": ("drawing.png", lambda: rgba_png(MONO_PICTURE)),
        "sparse_unicode": (UNICODE_NAME, lambda: rgb_bmp(SPARSE_PICTURE)),
        # Nested folders that push the full path past 259 bytes.
        "long": ("/".join(letter * 60 for letter in "pqrst") + "/mono.bmp", lambda: mono_bmp(MONO_PICTURE)),
    }
    name, make = pictures[key]
    path = folder / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(make())
    return path


def check_added_while_shown(case_name, number, box, before, folder):
    """Checks what the run has added to its folder while box number is up;
    returns the folder's state then for a box that needs it afterwards."""
    state = folder_state(folder)
    if box.present is not None:
        added = set(state) - set(before)
        if added != box.present:
            raise Failure(f"{case_name}: while box {number} is up the run has added {sorted(added)} to its "
                          f"folder, expected {sorted(box.present)}")
    return state if box.givens_of is not None else None


def check_after_boxes(case, states, folder):
    """Checks what each box that took the folder's state asks of the files
    the run left; states holds those states by box index."""
    after = folder_state(folder)
    for index, box in enumerate(case.boxes):
        if box.givens_of is None:
            continue
        at_box = states[index]
        count = check_givens_sheet(case.name, box.givens_of, at_box["out.bmp"][1], at_box["solution.bmp"][1],
                                   after["out.bmp"][1])
        if givens_offer(count) not in box.text:
            raise Failure(f"{case.name}: out.bmp has {count} givens, but the box offered otherwise")
        for name in ("solution.bmp", "out.html"):
            if after[name] != at_box[name]:
                raise Failure(f"{case.name}: {name} changed after the offer of givens")


# --- Givens ------------------------------------------------------------------

def decode_sheet(bmp):
    """A sheet file's pixels, rows top first, True for black (palette 0)."""
    offset, = struct.unpack_from("<I", bmp, 10)
    width, height = struct.unpack_from("<ii", bmp, 18)
    stride = (width + 31) // 32 * 4
    rows = []
    for y in range(height):
        row = bmp[offset + (height - 1 - y) * stride:]
        rows.append([not (row[x // 8] >> (7 - x % 8)) & 1 for x in range(width)])
    return rows


def runs_of(cells):
    return [len(run) for run in "".join("X" if cell else "." for cell in cells).split(".") if run]


def line_logic(picture, givens):
    """A plain fixed point of line logic from the picture's clues with the
    cells in givens, (row, column) pairs, known filled: each line keeps the
    values all its arrangements that fit the known cells agree on. Returns
    the grid, None for a cell left open."""
    height, width = len(picture), len(picture[0])
    grid = [[True if (y, x) in givens else None for x in range(width)] for y in range(height)]
    lines = [[(y, x) for x in range(width)] for y in range(height)] + \
            [[(y, x) for y in range(height)] for x in range(width)]
    clues = [runs_of([picture[y][x] == "X" for y, x in line]) for line in lines]
    changed = True
    while changed:
        changed = False
        for line, clue in zip(lines, clues):
            known = [grid[y][x] for y, x in line]
            fits = []
            for bits in range(1 << len(line)):
                cells = [bool(bits >> i & 1) for i in range(len(line))]
                if runs_of(cells) == clue and all(k is None or k == c for k, c in zip(known, cells)):
                    fits.append(cells)
            if not fits:
                raise Failure("line logic met a line that no arrangement fits")
            for i, (y, x) in enumerate(line):
                values = {cells[i] for cells in fits}
                if grid[y][x] is None and len(values) == 1:
                    grid[y][x] = values.pop()
                    changed = True
    return grid


def check_givens_sheet(case_name, picture, puzzle, solution, new_puzzle):
    """new_puzzle must be the puzzle sheet with some filled cells' squares
    blacked in exactly as the solution sheet has them, every other pixel
    unchanged, and those cells must be givens: line logic with them reaches
    the picture, and with any one of them left out it does not. Returns how
    many there are."""
    if new_puzzle[:62] != puzzle[:62] or len(new_puzzle) != len(puzzle):
        raise Failure(f"{case_name}: the new out.bmp is not a sheet of the same size")
    before, full, after = decode_sheet(puzzle), decode_sheet(solution), decode_sheet(new_puzzle)
    height, width = len(before), len(before[0])
    # The solution sheet's squares, one per filled cell: in reading order of
    # their top left pixels they follow the filled cells in reading order.
    square_of = {}
    squares = []
    for y in range(height):
        for x in range(width):
            if full[y][x] and not before[y][x] and (y, x) not in square_of:
                todo, square = [(y, x)], []
                square_of[(y, x)] = len(squares)
                while todo:
                    py, px = todo.pop()
                    square.append((py, px))
                    for ny, nx in ((py + 1, px), (py - 1, px), (py, px + 1), (py, px - 1)):
                        if 0 <= ny < height and 0 <= nx < width and full[ny][nx] and not before[ny][nx] \
                                and (ny, nx) not in square_of:
                            square_of[(ny, nx)] = len(squares)
                            todo.append((ny, nx))
                squares.append(square)
    filled = [(y, x) for y, row in enumerate(picture) for x, c in enumerate(row) if c == "X"]
    if len(squares) != len(filled):
        raise Failure(f"{case_name}: solution.bmp shows {len(squares)} squares for {len(filled)} filled cells")
    blacked = set()
    for y in range(height):
        for x in range(width):
            if after[y][x] == before[y][x]:
                continue
            if (y, x) not in square_of:
                raise Failure(f"{case_name}: the new out.bmp changed pixel ({x}, {y}) outside the squares")
            blacked.add(square_of[(y, x)])
    if not blacked:
        raise Failure(f"{case_name}: out.bmp was not drawn again with givens")
    # Byte for byte: the earlier sheet with those squares as solution.bmp has them.
    expected = bytearray(puzzle)
    offset, = struct.unpack_from("<I", puzzle, 10)
    stride = (width + 31) // 32 * 4
    for index in blacked:
        for y, x in squares[index]:
            at = offset + (height - 1 - y) * stride + x // 8
            bit = 0x80 >> (x % 8)
            expected[at] = (expected[at] & ~bit) | (solution[at] & bit)
    if new_puzzle != bytes(expected):
        raise Failure(f"{case_name}: the new out.bmp is not the puzzle sheet with whole squares of givens")
    givens = {filled[index] for index in blacked}
    solved = line_logic(picture, givens)
    if any(solved[y][x] != (c == "X") for y, row in enumerate(picture) for x, c in enumerate(row)):
        raise Failure(f"{case_name}: line logic with the givens {sorted(givens)} does not reach the picture")
    for given in givens:
        if all(cell is not None for row in line_logic(picture, givens - {given}) for cell in row):
            raise Failure(f"{case_name}: the given {given} can be spared")
    return len(givens)


def stray_outputs(root, run_folders):
    """Output files anywhere under root but in the folders the runs used."""
    return sorted(str(path) for name in OUTPUT_NAMES for path in Path(root).rglob(name)
                  if path.parent not in run_folders)


def reference_folders(program, work, cases):
    """Runs every case with the Linux program and its terminal dialogs, in
    folders arranged as the desktop test arranges its own; returns case name
    -> folder, as it stands right after that case."""
    results = {}
    folder = None
    work = Path(work) / "reference"
    work.mkdir()
    for index, case in enumerate(cases):
        if folder is None or not case.previous_folder:
            folder = work / f"run-{index}-{case.folder}"
            folder.mkdir()
        path = place_picture(case.reference_picture or case.picture, folder)
        if case.reference:
            run_terminal_program(program, folder, str(path) if path else "",
                                 [box.terminal_answer() for box in case.boxes])
        if case.reference_picture:
            path.unlink()
            place_picture(case.picture, folder)
        snapshot = work / f"after-{case.name}"
        shutil.copytree(folder, snapshot)
        results[case.name] = snapshot
    return results


def run_cases(cases, work, references, run_case):
    """Runs the cases in order, each in a fresh folder under work/runs or in
    the folder of the case before, and checks each run's files against the
    Linux program's for the same case. run_case(case, folder) drives one
    run of the program under test."""
    runs = Path(work) / "runs"
    runs.mkdir()
    folder = None
    run_folders = set()
    for index, case in enumerate(cases):
        if folder is None or not case.previous_folder:
            folder = runs / f"{index}-{case.folder}"
            folder.mkdir()
            run_folders.add(folder)
        run_case(case, folder)
        check_same_files(case.name, folder, references[case.name])
        stray = stray_outputs(runs, run_folders)
        if stray:
            raise Failure(f"{case.name}: output files outside the current folder: {stray}")
        print(f"{case.name}: ok", flush=True)


def prepare_output(output):
    """The test's output folder, emptied of an earlier run's pictures and logs."""
    output.mkdir(parents=True, exist_ok=True)
    for old in list(output.glob("*.png")) + list(output.glob("*.log")):
        old.unlink()


def remove_work_folder(work):
    if os.environ.get("CARRELUNE_E2E_KEEP"):
        print(f"work folder kept: {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
