#!/usr/bin/env python3
"""The Windows packages: the zip's contents, and the installer under Wine.

Usage: windows_packages_test.py ZIP INSTALLER LINUX_PROGRAM OUTPUT_FOLDER

The zip must hold exactly the files the README's Install table lists, and
the installer's folder the same and the uninstaller. The installer runs
silently (/S) in a Wine prefix of the test's own, with its default folder;
then the installed program must be there with its Start-menu entry and its
"Open with" entries for .bmp and .png pictures, the default program of each
type untouched. The installed carrelune.exe runs once with a picture on its
command line, from another folder: no open-file dialog may be called, the
boxes (read from Wine's relay trace) are those of the desktop tests' "mono"
case, and the files land beside the picture, byte for byte those of the
Linux program for the same picture. Given /? it shows the usage box alone
and ends with status 0. Last, the silent uninstaller must leave
no file, no Start-menu entry and no registry key that was not there before
the installation.

The installer is a 32-bit program: Debian's Wine runs it only with wine32
from the i386 architecture. Skips (status 77) when a tool is missing, and
fails instead with CI=true.
"""

import os
import re
import subprocess
import sys
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "e2e"))
import desktop_harness as h  # noqa: E402
import wine_e2e  # noqa: E402

README = HERE.parent.parent / "README.md"
# What the installer puts in its folder: the zip's files and its uninstaller.
INSTALLER_OWN_FILES = {"Uninstall.exe"}
INSTALL_DIR = r"C:\Program Files\Carrelune"
START_MENU = Path("drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Carrelune")
OPEN_WITH_COMMAND = r"HKLM\Software\Classes\Applications\carrelune.exe\shell\open\command"
# The picture types whose "Open with" list holds the program.
PICTURE_TYPES = (".bmp", ".png")


def open_with_list(extension):
    return rf"HKLM\Software\Classes\{extension}\OpenWithList\carrelune.exe"


def type_class(extension):
    return rf"HKLM\Software\Classes\{extension}"
# Keys that Wine itself rewrites whenever a program runs, whatever it is.
WINE_OWN_KEYS = re.compile(r"^(Software\\\\Wine\\\\|Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"
                           r"|System\\\\CurrentControlSet\\\\Control\\\\Session Manager\\\\Environment)")
KEY_LINE = re.compile(r"^\[(.*)\] \d+", re.M)


def readme_zip_files():
    """The files the README's Install table says the zip holds: the names
    in backquotes after "holding exactly" in its row."""
    for line in README.read_text(encoding="utf-8").splitlines():
        if line.startswith("|") and ".zip`" in line and "holding exactly" in line:
            listed = line.split("holding exactly", 1)[1].split("|", 1)[0].split(";", 1)[0]
            return set(re.findall(r"`([^`]+)`", listed))
    raise h.Failure("README.md has no Install row for the zip that says what it is 'holding exactly'")


def check_zip(path, expected):
    with zipfile.ZipFile(path) as archive:
        names = [info.filename for info in archive.infolist() if not info.is_dir()]
    tops = {name.split("/", 1)[0] for name in names}
    if len(tops) != 1:
        raise h.Failure(f"{path.name}: one top folder expected, found {sorted(tops)}")
    files = {name.split("/", 1)[1] for name in names}
    if files != expected or len(names) != len(expected):
        raise h.Failure(f"{path.name} holds {sorted(files)}, the README lists {sorted(expected)}")
    print(f"zip: {path.name} holds {', '.join(sorted(files))} under {tops.pop()}/", flush=True)


def registry_keys(prefix):
    """Every key of the prefix's machine and user registry, as Wine stores
    them once its server has ended."""
    keys = set()
    for hive in ("system.reg", "user.reg"):
        text = (prefix / hive).read_text(encoding="utf-8", errors="replace")
        keys |= {f"{hive}:{key}" for key in KEY_LINE.findall(text)}
    return keys


def query(wine, key, value=None):
    """The data of a registry value ((Default) when value is None), or None
    when the key or the value is not there."""
    command = ["wine", "reg", "query", key] + (["/v", value] if value else ["/ve"])
    result = subprocess.run(command, env=wine.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    if result.returncode != 0:
        return None
    for line in result.stdout.decode("utf-8", errors="replace").splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            data = parts[2] if len(parts) == 3 else ""
            # What reg prints for a key whose default value is unset.
            return None if data == "(value not set)" else data
    return None


def run_wine(wine, command, what, timeout=120):
    """Runs a Windows program and waits for every process it started (an
    NSIS uninstaller goes on from a copy of itself)."""
    result = subprocess.run(["wine", *command], env=wine.env, stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=timeout)
    subprocess.run(["wineserver", "--wait"], env=wine.env, stdin=subprocess.DEVNULL, capture_output=True,
                   timeout=timeout)
    if result.returncode != 0:
        raise h.Failure(f"{what} ended with status {result.returncode}: "
                        f"{result.stderr.decode(errors='replace')[-1500:]}")


def run_installed(wine, xserver, exe, arguments, boxes, start_folder, output, name="installed", status=0):
    """Starts the installed program with the arguments given and answers its
    boxes from the keyboard, checking each against the trace; the program
    must open no file dialog and end with the status given."""
    trace_path = output / f"{name}-relay.log"
    env = dict(wine.env, WINEDEBUG="+relay")
    with open(trace_path, "wb") as trace_file:
        program = wine.processes.start(["wine", exe, *arguments], cwd=start_folder, env=env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=trace_file)

    def trace():
        return trace_path.read_text(encoding="latin-1")

    def no_dialog():
        if wine_e2e.DIALOG_CALL.search(trace()):
            raise h.Failure(f"the installed program opened the file dialog although it was given {arguments}")

    for index, box in enumerate(boxes):
        number = index + 1

        def box_called():
            no_dialog()
            if program.poll() is not None and len(wine_e2e.MESSAGE_BOX_CALL.findall(trace())) < number:
                raise h.Failure(f"the installed program ended (status {program.returncode}) before box {number}")
            return len(wine_e2e.MESSAGE_BOX_CALL.findall(trace())) >= number

        h.wait_until(box_called, 60, f"box {number} of the installed program")
        owner, text, text_cut, caption, _, style = wine_e2e.MESSAGE_BOX_CALL.findall(trace())[index]
        wanted = (0, box.text.decode("cp1252"), h.CAPTION.decode("cp1252"),
                  wine_e2e.MB_YESNO if box.yes_no else wine_e2e.MB_OK)
        seen_text = wine_e2e.unescape(text)
        # Of a text the trace cuts (the usage box), the part it shows.
        if text_cut and wanted[1].startswith(seen_text):
            seen_text = wanted[1]
        seen = (int(owner, 16), seen_text, wine_e2e.unescape(caption), int(style, 16))
        if seen != wanted:
            raise h.Failure(f"box {number} is {seen}, expected {wanted}")
        window = h.wait_until(lambda: (xserver.visible_windows("--name", "^Quenholt's Carrelune$") or [None])[0],
                              30, f"the window of box {number}")
        xserver.screenshot(output / f"{name}-{number}-box.png")
        xserver.key(window, "Return" if not box.yes_no else ("y" if box.answer_yes else "n"))
        h.wait_until(lambda: len(wine_e2e.MESSAGE_BOX_RETURN.findall(trace())) >= number, 30,
                     f"box {number} to return")

    def ended():
        shown = wine_e2e.MESSAGE_BOX_CALL.findall(trace())
        if len(shown) > len(boxes):
            raise h.Failure(f"unexpected box {shown[len(boxes)]}")
        return program.poll() is not None

    h.wait_until(ended, 30, "the installed program to end")
    no_dialog()
    if program.returncode != status:
        raise h.Failure(f"the installed program ended with status {program.returncode}, expected {status}")


def main():
    zip_path, installer, linux_program, output = (Path(argument).resolve() for argument in sys.argv[1:5])
    for path in (zip_path, installer):
        if not path.is_file():
            raise h.Skip(f"{path} was not made: build the target package_windows (needs g++-mingw-w64-x86-64, "
                         "and nsis for the installer)")
    zip_files = readme_zip_files()
    check_zip(zip_path, zip_files)
    h.require_tools([("wine", "wine, wine64"), ("wineboot", "wine"), ("wineserver", "wine"),
                     ("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("import", "imagemagick")])
    h.prepare_output(output)

    work = h.new_work_folder("carrelune-installer-")
    processes = h.Processes()
    wine = None
    xserver = None
    try:
        case = next(case for case in h.CASES if case.name == "mono")
        references = h.reference_folders(linux_program, work, [case])
        xserver = h.XServer(processes)
        prefix = work / "prefix"
        wine = wine_e2e.WinePrefix(processes, xserver, prefix)
        wine.create()
        defaults = {extension: query(wine, type_class(extension)) for extension in PICTURE_TYPES}
        keys_before = registry_keys(prefix)

        run_wine(wine, [str(installer), "/S"], "the installer")
        folder = prefix / "drive_c" / "Program Files" / "Carrelune"
        if not folder.is_dir():
            raise h.Failure(f"the installer installed nothing in {INSTALL_DIR} (a 32-bit installer needs wine32 "
                            "from the i386 architecture: dpkg --add-architecture i386, then wine32:i386)")
        installed = {path.name for path in folder.iterdir()}
        if installed != zip_files | INSTALLER_OWN_FILES:
            raise h.Failure(f"{INSTALL_DIR} holds {sorted(installed)}, expected "
                            f"{sorted(zip_files | INSTALLER_OWN_FILES)}")
        if not (prefix / START_MENU / "Carrelune.lnk").is_file():
            raise h.Failure(f"no Start-menu entry {START_MENU}/Carrelune.lnk")
        command = query(wine, OPEN_WITH_COMMAND)
        if command != f'"{INSTALL_DIR}\\carrelune.exe" "%1"':
            raise h.Failure(f"the 'Open with' command is {command!r}")
        for extension in PICTURE_TYPES:
            if query(wine, open_with_list(extension)) is None:
                raise h.Failure(f"carrelune.exe is not in the 'Open with' list of {extension} files "
                                f"({open_with_list(extension)})")
            if query(wine, type_class(extension)) != defaults[extension]:
                raise h.Failure(f"the installer changed the default program of {extension} files to "
                                f"{query(wine, type_class(extension))!r}")
        print(f"installer: {', '.join(sorted(installed))} in {INSTALL_DIR}, a Start-menu entry, "
              f"'Open with' {command}", flush=True)

        # The picture in a folder of its own, the program started from another.
        pictures = work / "runs" / "pictures"
        pictures.mkdir(parents=True)
        picture = h.place_picture(case.picture, pictures)
        before = h.folder_state(pictures)
        elsewhere = work / "runs" / "elsewhere"
        elsewhere.mkdir()
        # A fault of the run is reported after the uninstaller's checks,
        # which must run all the same.
        run_failure = None
        try:
            exe = f"{INSTALL_DIR}\\carrelune.exe"
            run_installed(wine, xserver, exe, [wine_e2e.windows_path(picture)], case.boxes, elsewhere, output)
            h.check_run_effect(case.name, before, h.folder_state(pictures), case.written)
            if any(elsewhere.iterdir()):
                raise h.Failure(f"files in the folder the program was started from: {sorted(os.listdir(elsewhere))}")
            h.check_same_files(case.name, pictures, references[case.name])
            print("installed program: given a picture, no dialog; boxes and files as the Linux program's", flush=True)
            # "/?", the Windows way of asking for the usage: the usage box,
            # nothing read or written, status 0.
            run_installed(wine, xserver, exe, ["/?"], [h.Box(h.USAGE_WINDOWS)], elsewhere, output, "usage")
            if any(elsewhere.iterdir()):
                raise h.Failure(f"/? left files in its folder: {sorted(os.listdir(elsewhere))}")
            print("installed program: /? shows the usage box and ends with status 0", flush=True)
        except h.Failure as failure:
            xserver.failure_screenshot(output)
            print(f"installed program: FAILED: {failure}", flush=True)
            run_failure = failure
        wine.kill_server()

        run_wine(wine, [f"{INSTALL_DIR}\\Uninstall.exe", "/S"], "the uninstaller")
        left = [str(path) for path in (folder, prefix / START_MENU) if path.exists()]
        if left:
            raise h.Failure(f"the uninstaller left {left}")
        wine.kill_server()
        new_keys = sorted(key for key in registry_keys(prefix) - keys_before
                          if not WINE_OWN_KEYS.match(key.split(":", 1)[1]))
        if new_keys:
            raise h.Failure(f"the uninstaller left registry keys: {new_keys}")
        print("uninstaller: no file, no Start-menu entry and no registry key left", flush=True)
        if run_failure is not None:
            raise h.Failure(f"installed program: {run_failure}")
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
    sys.exit(h.main("windows_packages", main, budget=int(os.environ.get("CARRELUNE_E2E_BUDGET", "400"))))
