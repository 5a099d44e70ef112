#!/usr/bin/env python3
"""The Linux desktop files as the desktop's own tools read them.

Usage: linux_desktop_files_test.py SOURCE_DIR BUILD_PACKAGING_DIR

- desktop-file-validate accepts packaging/linux/carrelune.desktop without
  a word, not even a hint, and the entry opens BMP pictures with the
  program, with the icon, listed once: under one main category of the
  freedesktop menu, Graphics, with the additional categories of raster
  pictures;
- `MANWIDTH=80 man --warnings -l` renders each configured manual page,
  the English one and the French one, without a warning, and lexgrog finds
  its one-line description (what whatis and apropos show); each page names
  the argument, every option, the files, the exit statuses, every message
  box of src/core/texts.h, the box that replaces the offer of givens, PNG
  pictures and the levels of difficulty;
- each hicolor PNG is the size its folder says, and the SVG parses.

Skips (status 77) when desktop-file-validate, man or lexgrog is missing,
and fails instead with CI=true.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SKIP = 77
# The texts of src/core/texts.h that are boxes the page must describe.
BOX_TEXTS = ("caption", "goodbye", "success", "cannot_open", "not_a_bmp", "not_a_png", "too_large", "depth_8",
             "invert_question", "out_of_memory")
# What each page must say besides the boxes of texts.h: its own words for
# the synopsis and the exit statuses, then the texts both pages show as the
# program does.
PAGE_WORDS = {
    "carrelune.1": ("carrelune - turn a black-and-white", "carrelune [PICTURE]", "EXIT STATUS",
                    "0 The run ended", "1 Nobody to ask", "2 A wrong command line", "PNG"),
    "fr/carrelune.1": ("carrelune - faire un nonogramme", "carrelune [IMAGE]", "CODE DE RETOUR",
                       "0 Le lancement est allé au bout", "1 Personne à qui demander",
                       "2 Une ligne de commande fausse", "PNG"),
}
SHOWN_TEXTS = ("--help", "--version", "--check [--invert] [--json]", "--export non|xml|pattern [--invert]", "out.bmp",
               "solution.bmp", "out.html", "Fichiers Image (*.bmp;*.png) :", "Option inconnue :",
               "Impossible d'\u00e9crire le fichier solution.bmp.",
               "Il faudrait noircir d'avance N cases, plus du quart des cases noires de l'image : "
               "mieux vaut simplifier l'image.",
               "facile", "moyen", "difficile", "expert")
ICON_SIZES = (16, 24, 32, 48, 256)
# The main categories of the freedesktop desktop menu: a menu lists an
# entry once under each of those it names.
MAIN_CATEGORIES = {"AudioVideo", "Audio", "Video", "Development", "Education", "Game", "Graphics", "Network",
                   "Office", "Science", "Settings", "System", "Utility"}


def skip(reason):
    if os.environ.get("CI", "").lower() in ("true", "1", "yes"):
        print(f"linux_desktop_files: FAILED: could not run in CI: {reason}")
        sys.exit(1)
    print(f"linux_desktop_files: SKIPPED: could not run: {reason}")
    sys.exit(SKIP)


def fold(text):
    """Text as a reader sees it: one space for each run of white space."""
    return " ".join(text.split())


def source_texts(texts_h):
    """name -> text of the plain string constants of texts.h, with the C
    escapes of Windows-1252 bytes decoded."""
    found = {}
    for name, literal in re.findall(r'std::string_view (\w+) =\s*((?:"(?:[^"\\]|\\.)*"\s*)+);', texts_h):
        raw = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literal))
        data = re.sub(rb"\\x([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), raw.encode("ascii"))
        found[name] = data.decode("cp1252")
    return found


def check_desktop_entry(path):
    result = subprocess.run(["desktop-file-validate", str(path)], capture_output=True, timeout=60)
    report = (result.stdout + result.stderr).decode(errors="replace")
    # Hints too: each one is a menu showing the entry other than as meant.
    if result.returncode != 0 or report.strip():
        return [f"desktop-file-validate: status {result.returncode}: {line}"
                for line in report.splitlines() if line.strip()] or [f"desktop-file-validate: status {result.returncode}"]
    entry = dict(line.split("=", 1) for line in path.read_text(encoding="utf-8").splitlines() if "=" in line)
    wanted = {"Type": "Application", "Name": "Carrelune", "Exec": "carrelune %f", "Icon": "carrelune",
              "MimeType": "image/bmp;image/png;", "Terminal": "false"}
    problems = [f"{path.name}: {key}={entry.get(key)!r}, expected {value!r}"
                for key, value in wanted.items() if entry.get(key) != value]
    categories = set(entry.get("Categories", "").split(";")) - {""}
    if categories & MAIN_CATEGORIES != {"Graphics"} or not {"2DGraphics", "RasterGraphics"} <= categories:
        problems.append(f"{path.name}: Categories={entry.get('Categories')!r}, expected the one main category "
                        "Graphics with 2DGraphics and RasterGraphics")
    return problems


def check_manual(path, name, texts):
    env = dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8")
    result = subprocess.run(["man", "--warnings", "-l", str(path)], env=env, capture_output=True, timeout=60)
    problems = []
    if result.returncode != 0 or result.stderr.strip():
        problems.append(f"{name}: man --warnings: status {result.returncode}: "
                        f"{result.stderr.decode(errors='replace')}")
    whatis = subprocess.run(["lexgrog", str(path)], env=env, capture_output=True, timeout=60)
    if whatis.returncode != 0:
        problems.append(f"{name}: lexgrog finds no description: {(whatis.stdout + whatis.stderr).decode(errors='replace')}")
    # Without a terminal man prints plain text, but strip overstriking in case.
    page = fold(re.sub(r".\x08", "", result.stdout.decode("utf-8", errors="replace")))
    for needed in PAGE_WORDS[name] + SHOWN_TEXTS:
        if fold(needed) not in page:
            problems.append(f"{name} does not say {needed!r}")
    for text_name in BOX_TEXTS:
        if text_name not in texts:
            problems.append(f"src/core/texts.h has no text {text_name}")
        elif fold(texts[text_name]) not in page:
            problems.append(f"{name} does not show the box {texts[text_name]!r}")
    return problems


def check_icons(folder):
    problems = []
    for size in ICON_SIZES:
        path = folder / "hicolor" / f"{size}x{size}" / "apps" / "carrelune.png"
        if not path.is_file():
            problems.append(f"no icon {path}")
            continue
        data = path.read_bytes()
        if not data.startswith(b"\x89PNG\r\n\x1a\n") or data[12:16] != b"IHDR":
            problems.append(f"{path} is not a PNG")
        elif struct.unpack_from(">II", data, 16) != (size, size):
            problems.append(f"{path} is {struct.unpack_from('>II', data, 16)}, not {size} x {size}")
    svg = folder / "hicolor" / "scalable" / "apps" / "carrelune.svg"
    try:
        if not ElementTree.parse(svg).getroot().tag.endswith("svg"):
            problems.append(f"{svg} is not an SVG picture")
    except (OSError, ElementTree.ParseError) as error:
        problems.append(f"{svg}: {error}")
    return problems


def main():
    source, packaging = Path(sys.argv[1]), Path(sys.argv[2])
    for tool, package in (("desktop-file-validate", "desktop-file-utils"), ("man", "man-db"), ("lexgrog", "man-db")):
        if shutil.which(tool) is None:
            skip(f"{tool} not found (Debian package {package})")
    texts = source_texts((source / "src" / "core" / "texts.h").read_text(encoding="ascii"))
    problems = check_desktop_entry(source / "packaging" / "linux" / "carrelune.desktop")
    for name in PAGE_WORDS:
        problems += check_manual(packaging / name, name, texts)
    icons = packaging / "icons"
    if icons.is_dir():
        problems += check_icons(icons)
    else:
        print("linux_desktop_files: no icons drawn in this build (python3 was not found at configure time)")
    for problem in problems:
        print(f"linux_desktop_files: FAILED: {problem}")
    if problems:
        return 1
    print("linux_desktop_files: desktop entry valid, both manual pages without warnings and complete, icons sized")
    return 0


if __name__ == "__main__":
    sys.exit(main())
