#!/usr/bin/env python3
"""The makers' modes of carrelune.exe under Wine, their output redirected to
files: the same bytes as the Linux program's (UTF-8), the same statuses, and
nothing written in the current folder.

Usage: modes_check.py CARRELUNE_EXE LINUX_PROGRAM WORK_FOLDER
Exits 77 (skipped) when carrelune.exe or Wine is missing, unless CI=true.
"""
import os
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "interop"))
from exports_test import bmp_24  # noqa: E402


def skip(reason):
    print(f"windows_modes: SKIPPED: {reason}")
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


def main():
    exe, linux, work = Path(sys.argv[1]).resolve(), str(Path(sys.argv[2]).resolve()), Path(sys.argv[3])
    if not exe.is_file():
        skip(f"{exe} not built (install g++-mingw-w64-x86-64)")
    if shutil.which("wine") is None:
        skip("wine not installed (Debian: wine, wine64)")
    shutil.rmtree(work, ignore_errors=True)
    pictures = work / "pictures"
    run = work / "run"
    pictures.mkdir(parents=True)
    run.mkdir()
    (pictures / "logic.bmp").write_bytes(bmp_24(["XX", "X."]))
    (pictures / "\u00e9t\u00e9 \u017c\u00f3\u0142w.bmp").write_bytes(bmp_24(["X.", ".X"]))
    (pictures / "broken.bmp").write_bytes(b"BM")
    names = ["../pictures/logic.bmp", "../pictures/\u00e9t\u00e9 \u017c\u00f3\u0142w.bmp"]
    commands = [
        ["--check", "--json", *names, "../pictures/broken.bmp"],
        ["--check", *names],
        ["--export", "non", names[1]],
        ["--export", "xml", names[1]],
        ["--export", "pattern", "--invert", names[1]],
        ["--export", "pattern", "../pictures/missing.bmp"],
    ]
    env = dict(os.environ, WINEPREFIX=str(work / "prefix"), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    failed = False
    for arguments in commands:
        linux_run = subprocess.run([linux, *arguments], cwd=run, capture_output=True, timeout=120)
        wine_run = subprocess.run(["wine", str(exe.resolve()), *arguments], cwd=run, capture_output=True,
                                  stdin=subprocess.DEVNULL, env=env, timeout=300)
        # Wine may add its own lines to standard error; only the program's
        # are compared.
        wine_errors = b"".join(line for line in wine_run.stderr.splitlines(True)
                               if not line.startswith((b"wine:", b"0")) and b"fixme:" not in line)
        seen = (wine_run.returncode, wine_run.stdout, wine_errors)
        wanted = (linux_run.returncode, linux_run.stdout, linux_run.stderr)
        if seen != wanted:
            print(f"{arguments}:\n  carrelune.exe: {seen}\n  carrelune:     {wanted}")
            failed = True
        if os.listdir(run):
            print(f"{arguments}: wrote {os.listdir(run)} in the current folder")
            failed = True
    subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
    if failed:
        sys.exit(1)
    print(f"windows_modes: {len(commands)} command lines alike")


if __name__ == "__main__":
    main()
