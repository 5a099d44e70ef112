#!/usr/bin/env python3
"""The Linux program with its GTK dialogs, in real windows on Xvfb.

Usage: gtk_e2e.py PROGRAM DIALOGS OUTPUT_FOLDER
DIALOGS is what the build linked into PROGRAM: "gtk" or "terminal".

For every case of desktop_harness.CASES the program runs with the current
folder set to a fresh temporary folder (or the one of the case before). The
test types the picture's path relative to that folder into the file
chooser's location field, which resolves it against the folder the chooser
shows, so the chooser must open in the current folder; or it presses
Escape. A case with a command line passes the picture's path instead, and
no file chooser may appear. Every box is answered with the mnemonics of the
program's French buttons (_OK, _Oui, _Non), which GTK's own labels for the
English locale the test runs in do not have. Each window says
what it is through X properties that the GTK implementation sets: its role
(open-file dialog, OK box or Yes/No box) and, for a box, its text and its
buttons' labels; the title is the caption. Every box must also be modal and have no parent. The
files must be those the same program writes with its terminal dialogs for
the same picture and answers, run without a display (which also proves
that the GTK build falls back to the terminal). Screenshots of the dialog
and of each box are kept in OUTPUT_FOLDER.
"""

import os
import subprocess
import sys
import time
from pathlib import Path

import desktop_harness as h

ROLE_DIALOG = b"carrelune-open-file"
ROLE_OK = b"carrelune-message-ok"
ROLE_YES_NO = b"carrelune-message-yes-no"


class Program:
    def __init__(self, processes, xserver, path, work, case, folder, output, picture):
        home = work / "home"
        env = xserver.env()
        env.update(
            # An English locale: the buttons must be French all the same.
            LC_ALL="C.UTF-8", LANGUAGE="C",
            # Nothing of the developer's desktop is read or written.
            HOME=str(home), XDG_CONFIG_HOME=str(home / "config"), XDG_DATA_HOME=str(home / "data"),
            XDG_CACHE_HOME=str(home / "cache"), GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1",
            GDK_BACKEND="x11")
        self.log = output / f"{case.name}-program.log"
        with open(self.log, "wb") as log:
            self.process = processes.start([str(path), *case.command_line(picture)], cwd=folder, env=env,
                                           stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        self.xserver = xserver
        self.case = case

    def window_with_role(self, roles):
        """The visible window of the program whose role is one of roles."""
        for window in self.xserver.visible_windows("--classname", "^carrelune$"):
            role = self.xserver.property_bytes(window, "WM_WINDOW_ROLE")
            if role in roles:
                return window, role
        return None

    def await_window(self, roles, what):
        def check():
            ended = self.process.poll() is not None
            found = self.window_with_role(roles)
            if not found and ended:
                raise h.Failure(f"{self.case.name}: the program ended (status {self.process.returncode}) "
                                f"before {what}; its output: {self.log.read_bytes()[-1500:]!r}")
            return found
        return h.wait_until(check, 30, f"{self.case.name}: {what}")

    def await_closed(self, window, what):
        h.wait_until(lambda: not self.xserver.visible_windows("--classname", "^carrelune$")
                     or window not in self.xserver.visible_windows("--classname", "^carrelune$"),
                     30, f"{self.case.name}: {what} to close")


def check_box(program, window, role, box, number, case):
    xserver = program.xserver
    seen = (role, xserver.property_bytes(window, "_CARRELUNE_MESSAGE"), xserver.property_bytes(window, "_NET_WM_NAME"),
            xserver.property_bytes(window, "_CARRELUNE_BUTTONS"))
    wanted = (ROLE_YES_NO if box.yes_no else ROLE_OK, box.text.decode("cp1252").encode(),
              h.CAPTION.decode("cp1252").encode(), b"_Non\n_Oui" if box.yes_no else b"_OK")
    if seen != wanted:
        raise h.Failure(f"{case.name}: box {number} is (role, text, title, buttons) {seen}, expected {wanted}")
    if "not found" not in xserver.property_text(window, "WM_TRANSIENT_FOR"):
        raise h.Failure(f"{case.name}: box {number} has a parent window")
    if "_NET_WM_STATE_MODAL" not in xserver.property_text(window, "_NET_WM_STATE"):
        raise h.Failure(f"{case.name}: box {number} is not modal")


def run_case(case, path, xserver, processes, work, folder, output):
    picture = h.place_picture(case.picture, folder)
    before = h.folder_state(folder)
    program = Program(processes, xserver, path, work, case, folder, output, picture)

    if case.arguments is None:
        dialog, _ = program.await_window({ROLE_DIALOG}, "the file chooser")
        xserver.screenshot(output / f"{case.name}-0-dialog.png")
        if picture is None:
            xserver.key(dialog, "Escape")
        else:
            # Ctrl+L opens the location field. The field completes names
            # while they are typed and drops a Return that comes before it
            # has caught up.
            xserver.key(dialog, "ctrl+l")
            xserver.type(None, str(picture.relative_to(folder)))
            time.sleep(1)
            xserver.key(None, "Return")
        program.await_closed(dialog, "the file chooser")

    states = {}
    for index, box in enumerate(case.boxes):
        number = index + 1
        window, role = program.await_window({ROLE_OK, ROLE_YES_NO}, f"box {number}")
        check_box(program, window, role, box, number, case)
        states[index] = h.check_added_while_shown(case.name, number, box, before, folder)
        xserver.screenshot(output / f"{case.name}-{number}-box.png")
        # The mnemonics of the program's own labels: _OK, _Oui, _Non.
        xserver.key(window, "alt+o" if not box.yes_no or box.answer_yes else "alt+n")
        program.await_closed(window, f"box {number}")

    def ended_or_extra_box():
        ended = program.process.poll() is not None
        extra = program.window_with_role({ROLE_OK, ROLE_YES_NO, ROLE_DIALOG})
        if extra:
            text = xserver.property_bytes(extra[0], "_CARRELUNE_MESSAGE")
            raise h.Failure(f"{case.name}: unexpected window {extra[1]!r} {text!r}")
        return ended

    h.wait_until(ended_or_extra_box, 30, f"{case.name}: the program to end")
    if program.process.returncode != case.status:
        raise h.Failure(f"{case.name}: exit status {program.process.returncode}, expected {case.status}")
    h.check_run_effect(case.name, before, h.folder_state(folder), case.written)
    h.check_after_boxes(case, states, folder)


def main():
    program, dialogs, output = Path(sys.argv[1]).resolve(), sys.argv[2], Path(sys.argv[3]).resolve()
    h.require_tools([("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("xprop", "x11-utils"), ("import", "imagemagick")])
    if dialogs != "gtk":
        raise h.Skip(f"{program.name} was built without GTK: pkg-config found no gtk+-3.0 "
                     "(Debian package libgtk-3-dev); reconfigure after installing it")
    h.prepare_output(output)

    work = h.new_work_folder("carrelune-gtk-")
    processes = h.Processes()
    xserver = None
    try:
        cases = h.selected_cases(wine=False)
        references = h.reference_folders(program, work, cases)
        xserver = h.XServer(processes)
        h.run_cases(cases, work, references, lambda case, folder: run_case(case, program, xserver, processes, work, folder, output))
    except h.Failure:
        if xserver is not None:
            xserver.failure_screenshot(output)
        raise
    finally:
        processes.stop_all()
        h.remove_work_folder(work)


if __name__ == "__main__":
    sys.exit(h.main("gtk_e2e", main, budget=int(os.environ.get("CARRELUNE_E2E_BUDGET", "240"))))
