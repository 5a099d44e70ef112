#!/usr/bin/env python3
"""carrelune.exe in real windows under Wine, driven from the keyboard.

Usage: wine_e2e.py WINDOWS_EXE LINUX_PROGRAM OUTPUT_FOLDER

For every case of desktop_harness.CASES the program runs in a fresh Wine
prefix of the test's own, with the current folder set to a fresh temporary
folder (or the one of the case before), on an Xvfb of its own. The test types
the picture's path into the real open-file dialog, or presses Escape, and
answers every box from the keyboard; a case with a command line starts the
program in another folder, with the picture's path relative to it as
argument, and no dialog may appear. What the program asked of Windows is read from Wine's
relay trace, limited to the dialog and box functions: every MessageBoxW's
owner, text, caption and style, in order, and what each call and
GetOpenFileNameW returned; their narrow forms must not be called at all. The texts
must be the program's Windows-1252 texts, read as Windows-1252, whatever the
code page: the wide functions show them alike on every Windows. The files must be those the Linux program writes for the same
picture and answers. Screenshots of the dialog and of each box, and the
traces, are kept in OUTPUT_FOLDER.
"""

import os
import re
import subprocess
import sys
from pathlib import Path

import desktop_harness as h

MB_OK = 0x0
MB_YESNO = 0x4
IDOK = 1
IDYES = 6
IDNO = 7

# Wine prints wide string arguments as L"..." in C notation: \NNNN (four hex
# digits) for a character outside printable ASCII, and \n \r \t \\ \" for
# those characters; a long one is cut, and "..." follows its closing quote.
_STRING = r'L"((?:[^"\\]|\\.)*)"(\.\.\.)?'
MESSAGE_BOX_CALL = re.compile(
    r"^[0-9a-f]+:Call user32\.MessageBoxW\(([0-9a-f]+),[0-9a-f]+ " + _STRING + r",[0-9a-f]+ " + _STRING +
    r",([0-9a-f]+)\)", re.M)
MESSAGE_BOX_RETURN = re.compile(r"^[0-9a-f]+:Ret  user32\.MessageBoxW\(\) retval=([0-9a-f]+)", re.M)
DIALOG_CALL = re.compile(r"^[0-9a-f]+:Call comdlg32\.GetOpenFileNameW\(", re.M)
DIALOG_RETURN = re.compile(r"^[0-9a-f]+:Ret  comdlg32\.GetOpenFileNameW\(\) retval=([0-9a-f]+)", re.M)
# Calls of the narrow forms, which the program must not make.
NARROW_CALL = re.compile(r"^[0-9a-f]+:Call (user32\.MessageBoxA|comdlg32\.GetOpenFileNameA)\(", re.M)


def unescape(text):
    """The characters of a string as Wine's trace prints it."""
    escapes = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}
    out = []
    i = 0
    while i < len(text):
        if text[i] == "\\":
            if text[i + 1] in escapes:
                out.append(escapes[text[i + 1]])
                i += 2
            else:
                out.append(chr(int(text[i + 1:i + 5], 16)))
                i += 5
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


# Where Wine's open-file dialog remembers the folder each program used last.
LAST_VISITED_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32\LastVisitedMRU"


def windows_path(path):
    """Wine's drive Z: is the Unix root."""
    return "Z:" + str(path).replace("/", "\\")


class WinePrefix:
    def __init__(self, processes, xserver, folder):
        self.processes = processes
        self.xserver = xserver
        self.env = xserver.env()
        # A UTF-8 locale: Wine passes file names and the command line between
        # Unix and Windows in the locale's character set, so only a UTF-8
        # one carries names outside Windows-1252. Its language is English.
        self.env.update(WINEPREFIX=str(folder), WINEARCH="win64", WINEDEBUG="-all", LC_ALL="C.UTF-8",
                        LANG="C.UTF-8",
                        # No Mono or Gecko installer prompts while the prefix is
                        # made, and no menu entries for the desktop.
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                        # Nothing of the developer's home is read or written.
                        HOME=str(folder.parent / "home"), XDG_CONFIG_HOME=str(folder.parent / "home" / "config"),
                        XDG_DATA_HOME=str(folder.parent / "home" / "data"),
                        XDG_CACHE_HOME=str(folder.parent / "home" / "cache"))
        self.env.pop("WINESERVER", None)

    def run(self, command, timeout):
        result = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=timeout)
        if result.returncode != 0:
            raise h.Failure(f"{' '.join(command)} failed with status {result.returncode}: "
                            f"{result.stderr.decode(errors='replace')[-2000:]}")

    def create(self):
        self.run(["wineboot", "--init"], timeout=180)
        self.run(["wine", "reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayInclude", "/t", "REG_SZ",
                  "/d", "user32.MessageBoxA;user32.MessageBoxW;comdlg32.GetOpenFileNameA;comdlg32.GetOpenFileNameW", "/f"], timeout=60)
        self.run(["wineserver", "--wait"], timeout=60)

    def forget_last_folder(self):
        subprocess.run(["wine", "reg", "delete", LAST_VISITED_KEY, "/f"], env=self.env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=60)

    def kill_server(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=30)


def run_case(case, exe, wine, xserver, folder, output):
    trace_path = output / f"{case.name}-relay.log"
    picture = h.place_picture(case.picture, folder)
    before = h.folder_state(folder)
    # Each run opens the dialog in its own current folder, not in the one
    # Wine remembers from the run before.
    wine.forget_last_folder()
    env = dict(wine.env, WINEDEBUG="+relay")
    # With a command line the program starts elsewhere: the picture's folder
    # becomes the current one, as the dialog would make it.
    start = folder if case.arguments is None else folder.parent.parent / f"start-{case.name}"
    start.mkdir(exist_ok=True)
    with open(trace_path, "wb") as trace_file:
        # Relative, so that the program must make it absolute before it
        # changes folder.
        arguments = case.command_line(picture, lambda path: os.path.relpath(path, start).replace("/", "\\"))
        program = wine.processes.start(["wine", str(exe), *arguments], cwd=start,
                                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=trace_file)

    def trace():
        return trace_path.read_text(encoding="utf-8", errors="replace")

    def program_window(name):
        return (xserver.visible_windows("--name", name) or [None])[0]

    def must_run():
        if program.poll() is not None:
            raise h.Failure(f"{case.name}: the program ended early with status {program.returncode}; "
                            f"boxes so far: {MESSAGE_BOX_CALL.findall(trace())}")

    def waiting(predicate):
        # The program may write the awaited line and end between the two
        # looks: the line counts when it is there once the program ended.
        def check():
            ended = program.poll() is not None
            value = predicate()
            if not value and ended:
                must_run()
            return value
        return check

    # The open-file dialog, only without a command line.
    if case.arguments is None:
        h.wait_until(waiting(lambda: DIALOG_CALL.search(trace())), 60, f"{case.name}: the open-file dialog call")
        dialog = h.wait_until(waiting(lambda: program_window("^Open$")), 30, f"{case.name}: the dialog window")
        xserver.screenshot(output / f"{case.name}-0-dialog.png")
        if case.picture is None:
            xserver.key(dialog, "Escape")
        elif case.pick_from_list:
            # From the file name field back to the list, its first file, Open.
            xserver.key(dialog, "shift+Tab", "Home", "Return")
        else:
            xserver.type(dialog, windows_path(picture))
            xserver.key(dialog, "Return")
        returned = h.wait_until(waiting(lambda: DIALOG_RETURN.search(trace())), 30,
                                f"{case.name}: the dialog to return")
        if int(returned.group(1), 16) != (0 if case.picture is None else 1):
            raise h.Failure(f"{case.name}: GetOpenFileNameW returned {returned.group(1)}")

    # The boxes, in order.
    states = {}
    for index, box in enumerate(case.boxes):
        number = index + 1
        h.wait_until(waiting(lambda: len(MESSAGE_BOX_CALL.findall(trace())) >= number), 60,
                     f"{case.name}: box {number}")
        owner, text, text_cut, caption, _, style = MESSAGE_BOX_CALL.findall(trace())[index]
        wanted = (0, box.text.decode("cp1252"), h.CAPTION.decode("cp1252"), MB_YESNO if box.yes_no else MB_OK)
        seen_text = unescape(text)
        # Of a text the trace cuts, the part it shows.
        if text_cut and wanted[1].startswith(seen_text):
            seen_text = wanted[1]
        seen = (int(owner, 16), seen_text, unescape(caption), int(style, 16))
        if seen != wanted:
            raise h.Failure(f"{case.name}: box {number} is MessageBoxW{seen}, expected MessageBoxW{wanted}")
        states[index] = h.check_added_while_shown(case.name, number, box, before, folder)
        window = h.wait_until(waiting(lambda: program_window("^Quenholt's Carrelune$")), 30,
                              f"{case.name}: the window of box {number}")
        xserver.screenshot(output / f"{case.name}-{number}-box.png")
        # The buttons' mnemonics: Y and N in an English Wine.
        xserver.key(window, "Return" if not box.yes_no else ("y" if box.answer_yes else "n"))
        returned = h.wait_until(waiting(lambda: len(MESSAGE_BOX_RETURN.findall(trace())) >= number), 30,
                                f"{case.name}: box {number} to return")
        result = int(MESSAGE_BOX_RETURN.findall(trace())[index], 16)
        expected = IDOK if not box.yes_no else (IDYES if box.answer_yes else IDNO)
        if result != expected:
            raise h.Failure(f"{case.name}: box {number} returned {result}, expected {expected}")

    def ended_or_extra_box():
        boxes = MESSAGE_BOX_CALL.findall(trace())
        if len(boxes) > len(case.boxes):
            raise h.Failure(f"{case.name}: unexpected box {boxes[len(case.boxes)]}")
        return program.poll() is not None

    h.wait_until(ended_or_extra_box, 30, f"{case.name}: the program to end")
    if program.returncode != case.status:
        raise h.Failure(f"{case.name}: exit status {program.returncode}, expected {case.status}")
    if case.arguments is not None and DIALOG_CALL.search(trace()):
        raise h.Failure(f"{case.name}: the open-file dialog was shown although the command line named the picture")
    narrow = NARROW_CALL.search(trace())
    if narrow:
        raise h.Failure(f"{case.name}: the program called {narrow.group(1)}")
    if start != folder and any(start.iterdir()):
        raise h.Failure(f"{case.name}: files in the folder the program started in: {sorted(start.iterdir())}")
    h.check_run_effect(case.name, before, h.folder_state(folder), case.written)
    h.check_after_boxes(case, states, folder)


def main():
    exe, linux_program, output = (Path(argument).resolve() for argument in sys.argv[1:4])
    h.require_tools([("wine", "wine, wine64"), ("wineboot", "wine"), ("wineserver", "wine"),
                     ("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("import", "imagemagick")])
    if not exe.is_file():
        raise h.Skip(f"{exe} was not built: configure found no MinGW-w64 cross compiler (Debian package "
                     "g++-mingw-w64-x86-64), or CARRELUNE_WINDOWS is OFF; reconfigure after installing it")
    h.prepare_output(output)

    work = h.new_work_folder("carrelune-wine-")
    processes = h.Processes()
    wine = None
    xserver = None
    try:
        cases = h.selected_cases(wine=True)
        references = h.reference_folders(linux_program, work, cases)
        xserver = h.XServer(processes)
        wine = WinePrefix(processes, xserver, work / "prefix")
        wine.create()
        h.run_cases(cases, work, references, lambda case, folder: run_case(case, exe, wine, xserver, folder, output))
    except h.Failure:
        if xserver is not None:
            xserver.failure_screenshot(output)
        raise
    finally:
        if wine is not None:
            wine.kill_server()
        processes.stop_all()
        h.remove_work_folder(work)


if __name__ == "__main__":
    sys.exit(h.main("wine_e2e", main, budget=int(os.environ.get("CARRELUNE_E2E_BUDGET", "400"))))
