#!/usr/bin/env python3
"""The Linux program's terminal prompt in a pseudo-terminal, typed at as a
person types: Tab completes file and folder names, the up arrow brings back
the line typed before, and Tab in an answer is only a character. Then the
same program with a pipe on one side: lines are read as they come, and the
output is byte for byte what it is without a terminal.

Usage: terminal_e2e.py PROGRAM

Every run has no display (the terminal dialogs), a home folder of its own
(no ~/.editrc of the developer's) and TERM=xterm.
"""

import errno
import os
import pty
import select
import signal
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import desktop_harness as h  # noqa: E402

UP = b"\x1b[A"
PROMPT = b"Fichiers Image (*.bmp;*.png) : "
ASK_AGAIN = "R\u00e9pondez o (oui) ou n (non) : ".encode()
SUCCESS = b"[Quenholt's Carrelune] " + h.SUCCESS.decode("cp1252").encode()
NOT_FOUND = b"Fichier introuvable."

# Black in the majority and solved by line logic: the path, then the
# success box and nothing else.
SOLID = ["XXX", "X.X"]
# White in the majority: the question comes first.
SPARSE = ["XXX..", ".....", "....."]
FOLDER = "Mes images"
NAME_IN_FOLDER = "\u00e9l\u00e9phant.bmp"


def environment(folder, locale):
    env = {name: value for name, value in os.environ.items()
           if name not in ("DISPLAY", "WAYLAND_DISPLAY", "EDITRC") and not name.startswith("LC_")}
    env.update(HOME=str(folder / "home"), TERM="xterm", LC_ALL=locale)
    return env


class Terminal:
    """The program on a pseudo-terminal of its own: what it shows, and keys
    typed at it once it shows what the test waits for."""

    def __init__(self, program, folder, locale="C.UTF-8"):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(folder)
                os.execve(program, [program], environment(folder, locale))
            finally:
                os._exit(127)
        self.shown = b""
        self.status = None

    def read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 4096)
        except OSError as error:
            if error.errno != errno.EIO:
                raise
            data = b""
        if not data:
            return None
        self.shown += data
        return True

    def expect(self, text, what, timeout=20):
        """Waits until the terminal has shown text since the start."""
        deadline = time.monotonic() + timeout
        while text not in self.shown:
            left = deadline - time.monotonic()
            if left <= 0 or self.read(left) is None:
                raise h.Failure(f"{what}: never showed {text!r}; it showed {self.shown[-600:]!r}")

    def type(self, keys):
        os.write(self.fd, keys)

    def stop(self):
        """Ends the program, which started nothing of its own."""
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)

    def finish(self, what, timeout=20):
        """Reads to the end and returns the exit status."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.read(deadline - time.monotonic()) is not None:
            pass
        os.close(self.fd)
        _, status = os.waitpid(self.pid, 0)
        if not os.WIFEXITED(status):
            raise h.Failure(f"{what}: the program did not exit normally (wait status {status})")
        return os.WEXITSTATUS(status)


def new_folder(files):
    folder = h.new_work_folder("carrelune-terminal-")
    (folder / "home").mkdir()
    for name, picture in files.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(h.mono_bmp(picture))
    return folder


def check_sheets_written(what, folder):
    for name in h.OUTPUT_NAMES:
        if not (folder / name).is_file():
            raise h.Failure(f"{what}: no {name} in the folder: {sorted(p.name for p in folder.iterdir())}")


def typed_runs(program):
    """Each: a name, the folder's pictures, the locale, and (wait for, type)
    steps up to the success box, which Enter then closes."""
    runs = [
        ("a unique prefix completes a file name", {"picture.bmp": SOLID, "other.bmp": SOLID}, "C.UTF-8",
         [(PROMPT, b"pic\t"), (b"ture.bmp", b"\r")]),
        ("a folder completes with its slash, then a name inside it",
         {f"{FOLDER}/{NAME_IN_FOLDER}": SOLID, "Mes notes.txt": SOLID}, "C.UTF-8",
         [(PROMPT, b"Mes\\ i\t"), (b"mages/", "\u00e9\t".encode()), (b"phant.bmp", b"\r")]),
        # Where the locale names no UTF-8, the line editor still takes the
        # program's UTF-8 prompt and the names' UTF-8 letters.
        ("the same in the C locale", {f"{FOLDER}/{NAME_IN_FOLDER}": SOLID}, "C",
         [(PROMPT, b"Me\t"), (b"images/", "\u00e9\t".encode()), (b"phant.bmp", b"\r")]),
        ("the up arrow brings back the line before",
         {"picture.bmp": SOLID}, "C.UTF-8",
         [(PROMPT, b"picture.bm\r"), (NOT_FOUND + b"\r\n" + PROMPT, UP), (b"picture.bm", b"p\r")]),
        # Tab at the question is a character, which the answer's trimming
        # removes; as a file name completion it would have made "o" the
        # unclear "oui.bmp".
        ("Tab in an answer completes nothing", {"sparse.bmp": SPARSE, "oui.bmp": SOLID}, "C.UTF-8",
         [(PROMPT, b"spa\t"), (b"rse.bmp", b"\r"), (b" [o/n] ", b"o\t\r")]),
    ]
    for name, files, locale, steps in runs:
        folder = new_folder(files)
        terminal = Terminal(program, folder, locale)
        try:
            for wait_for, keys in steps:
                terminal.expect(wait_for, name)
                terminal.type(keys)
            terminal.expect(SUCCESS, name)
            terminal.type(b"\r")
        except h.Failure:
            terminal.stop()
            raise
        status = terminal.finish(name)
        if status != 0:
            raise h.Failure(f"{name}: exit status {status}; it showed {terminal.shown[-600:]!r}")
        if ASK_AGAIN in terminal.shown:
            raise h.Failure(f"{name}: an answer was taken as unclear: {terminal.shown[-600:]!r}")
        check_sheets_written(name, folder)
        print(f"{name}: passed", flush=True)


def piped_runs(program):
    """A pipe on either side: the program reads lines as they come (a Tab is
    part of the name typed) and prints exactly what it prints without a
    terminal, with no sequence of a line editor's."""
    folder = new_folder({"picture.bmp": SOLID})
    lines = b"pic\t\npicture.bmp\n\n"
    printed = PROMPT + NOT_FOUND + b"\n" + PROMPT + SUCCESS + b"\n"

    # Standard input a pipe, standard output the terminal (which turns each
    # line end into CR LF).
    terminal_fd, program_fd = pty.openpty()
    try:
        process = subprocess.Popen([program], cwd=folder, env=environment(folder, "C.UTF-8"),
                                   stdin=subprocess.PIPE, stdout=program_fd, stderr=subprocess.PIPE)
        os.close(program_fd)
        _, errors = process.communicate(lines, timeout=20)
        shown = b""
        while select.select([terminal_fd], [], [], 0.5)[0]:
            try:
                data = os.read(terminal_fd, 4096)
            except OSError:
                break
            if not data:
                break
            shown += data
    finally:
        os.close(terminal_fd)
    what = "piped input, output on a terminal"
    if process.returncode != 0 or errors:
        raise h.Failure(f"{what}: status {process.returncode}, errors {errors!r}")
    if shown != printed.replace(b"\n", b"\r\n"):
        raise h.Failure(f"{what}: showed {shown!r}")
    check_sheets_written(what, folder)
    print(f"{what}: passed", flush=True)

    # Standard input the terminal, standard output a pipe: lines as typed,
    # Tab included, and the captured output as it is without a terminal.
    what = "typed input, output to a pipe"
    folder = new_folder({"picture.bmp": SOLID})
    terminal_fd, program_fd = pty.openpty()
    try:
        process = subprocess.Popen([program], cwd=folder, env=environment(folder, "C.UTF-8"),
                                   stdin=program_fd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.close(program_fd)
        os.write(terminal_fd, lines)
        output, errors = process.communicate(timeout=20)
    finally:
        os.close(terminal_fd)
    if process.returncode != 0 or errors:
        raise h.Failure(f"{what}: status {process.returncode}, errors {errors!r}")
    if output != printed:
        raise h.Failure(f"{what}: printed {output!r}")
    check_sheets_written(what, folder)
    print(f"{what}: passed", flush=True)


def body():
    if len(sys.argv) != 2:
        raise h.Failure("usage: terminal_e2e.py PROGRAM")
    program = os.path.abspath(sys.argv[1])
    typed_runs(program)
    piped_runs(program)


if __name__ == "__main__":
    sys.exit(h.main("terminal_e2e", body, 120))
