#!/usr/bin/env python3
"""The resources compiled into carrelune.exe, read back with wrestool
(icoutils): the manifest, the icon and the version information.

Usage: windows_resources_test.py CARRELUNE_EXE VERSION

- the manifest parses as XML and asks for common controls 6, asInvoker,
  per-monitor v2 DPI awareness with system-aware as the older setting,
  Windows 7 to 11, and no UTF-8 code page;
- the icon group has every size Windows uses, each in 32 bits;
- the version block says Carrelune, Quenholt, a description in French and
  VERSION, in its fixed part and in its texts.

Skips (status 77) when wrestool or the program is missing, and fails
instead with CI=true.
"""

import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SKIP = 77
RT_ICON_GROUP = 14
RT_VERSION = 16
RT_MANIFEST = 24
ICON_SIZES = {16, 24, 32, 48, 256}
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SETTINGS_2019 = "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}"


class Failure(Exception):
    pass


def skip(reason):
    if os.environ.get("CI", "").lower() in ("true", "1", "yes"):
        print(f"windows_resources: FAILED: could not run in CI: {reason}")
        sys.exit(1)
    print(f"windows_resources: SKIPPED: could not run: {reason}")
    sys.exit(SKIP)


def resource(exe, kind, raw=True):
    """The bytes of the one resource of that type; wrestool rebuilds an
    .ico file from an icon group when raw is False."""
    command = ["wrestool", "-x", f"--type={kind}", str(exe)] + (["--raw"] if raw else [])
    data = subprocess.run(command, check=True, capture_output=True, timeout=60).stdout
    if not data:
        raise Failure(f"carrelune.exe has no resource of type {kind}")
    return data


def check_manifest(data, version):
    root = ElementTree.fromstring(data)
    found = []
    identity = root.find(f"{ASM_V1}assemblyIdentity")
    if identity is None or identity.get("version") != version + ".0":
        raise Failure(f"the manifest's assemblyIdentity is {identity.attrib if identity is not None else None}, "
                      f"expected version {version}.0")
    controls = [a for a in root.iter(f"{ASM_V1}assemblyIdentity")
                if a.get("name") == "Microsoft.Windows.Common-Controls"]
    if len(controls) != 1 or controls[0].get("version") != "6.0.0.0":
        raise Failure("the manifest does not ask for Microsoft.Windows.Common-Controls 6.0.0.0")
    found.append("common controls 6")
    levels = [e.get("level") for e in root.iter(f"{ASM_V3}requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        raise Failure(f"requested execution levels {levels}, expected ['asInvoker']")
    found.append("asInvoker")
    systems = {e.get("Id") for e in root.iter(f"{COMPATIBILITY}supportedOS")}
    if systems != set(SUPPORTED_OS):
        raise Failure(f"supported systems {sorted(systems)}, expected {sorted(SUPPORTED_OS)}")
    found.append("supportedOS " + ", ".join(SUPPORTED_OS.values()))
    aware = [e.text.strip() for e in root.iter(f"{SETTINGS_2005}dpiAware")]
    awareness = [e.text.strip() for e in root.iter(f"{SETTINGS_2016}dpiAwareness")]
    if aware != ["true"]:
        raise Failure(f"dpiAware is {aware}, expected ['true'] (system-aware before Windows 10 1607)")
    if len(awareness) != 1 or [v.strip().lower() for v in awareness[0].split(",")][0] != "permonitorv2":
        raise Failure(f"dpiAwareness is {awareness}, expected PerMonitorV2 first")
    found.append(f"dpiAware {aware[0]}, dpiAwareness {awareness[0]}")
    code_pages = [e.text for e in root.iter(f"{SETTINGS_2019}activeCodePage")]
    if code_pages:
        raise Failure(f"the manifest sets the code page {code_pages}: the texts are Windows-1252 bytes")
    return found


def check_icon(data):
    """data: an .ico file as wrestool rebuilds it from the icon group."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise Failure("the icon group does not read as an icon")
    sizes = set()
    for i in range(count):
        width, height, _, _, _, bits, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        width, height = width or 256, height or 256
        image = data[offset:offset + length]
        if len(image) != length or width != height or bits != 32:
            raise Failure(f"icon image {i}: {width} x {height}, {bits} bits, {len(image)} of {length} bytes")
        # Each image is a PNG or a 40-byte-header bitmap of the same size.
        if image.startswith(b"\x89PNG"):
            inner = struct.unpack_from(">II", image, 16)
        else:
            header, inner_width, inner_height = struct.unpack_from("<Iii", image, 0)
            inner = (inner_width, inner_height // 2) if header == 40 else None
        if inner != (width, width):
            raise Failure(f"icon image {i} says {width} x {width} but holds {inner}")
        sizes.add(width)
    if sizes != ICON_SIZES:
        raise Failure(f"icon sizes {sorted(sizes)}, expected {sorted(ICON_SIZES)}")
    return sorted(sizes)


def version_blocks(data, offset=0, end=None):
    """The VS_VERSIONINFO tree: (key, value bytes, value type, children)
    for each block from offset to end."""
    end = len(data) if end is None else end
    blocks = []
    while offset + 6 <= end:
        length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
        if length == 0:
            break
        key_end = offset + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[offset + 6:key_end].decode("utf-16-le")
        value_start = (key_end + 2 + 3) & ~3
        # A text value's length counts UTF-16 units, a binary one bytes.
        value_bytes = value_length * 2 if value_type == 1 else value_length
        value = data[value_start:value_start + value_bytes]
        children_start = (value_start + value_bytes + 3) & ~3
        children = version_blocks(data, children_start, offset + length) if children_start < offset + length else []
        blocks.append((key, value, value_type, children))
        offset = (offset + length + 3) & ~3
    return blocks


def check_version(data, version):
    (key, fixed, _, children), = version_blocks(data)
    if key != "VS_VERSION_INFO":
        raise Failure(f"the version resource starts with {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed, 0)
    wanted = [int(part) for part in version.split(".")] + [0]
    numbers = [file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF]
    product = [product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF]
    if signature != 0xFEEF04BD or numbers != wanted or product != wanted:
        raise Failure(f"fixed version: file {numbers}, product {product}, expected {wanted}")
    strings = {}
    translations = []
    for name, value, _, blocks in children:
        if name == "StringFileInfo":
            for table, _, _, entries in blocks:
                strings[table] = {k: v.decode("utf-16-le").rstrip("\0") for k, v, _, _ in entries}
        elif name == "VarFileInfo":
            translations = [struct.unpack_from("<HH", v) for _, v, _, _ in blocks]
    if list(strings) != ["040C04E4"] or translations != [(0x040C, 1252)]:
        raise Failure(f"version texts in {list(strings)}, translations {translations}: expected French, 1252")
    texts = strings["040C04E4"]
    expected = {"ProductName": "Carrelune", "CompanyName": "Quenholt", "FileVersion": version,
                "ProductVersion": version, "OriginalFilename": "carrelune.exe"}
    wrong = {k: texts.get(k) for k, v in expected.items() if texts.get(k) != v}
    if wrong:
        raise Failure(f"version texts {wrong}, expected {expected}")
    description = texts.get("FileDescription", "")
    if not any(word in description.split() for word in ("une", "image", "grille", "de")):
        raise Failure(f"the file description {description!r} is not French")
    return texts


def main():
    exe, version = Path(sys.argv[1]), sys.argv[2]
    if shutil.which("wrestool") is None:
        skip("wrestool not found (Debian package icoutils)")
    if not exe.is_file():
        skip(f"{exe} was not built: configure found no MinGW-w64 cross compiler (Debian package g++-mingw-w64-x86-64)")
    try:
        manifest = check_manifest(resource(exe, RT_MANIFEST), version)
        sizes = check_icon(resource(exe, RT_ICON_GROUP, raw=False))
        texts = check_version(resource(exe, RT_VERSION), version)
    except (Failure, ElementTree.ParseError, struct.error, ValueError) as failure:
        print(f"windows_resources: FAILED: {failure}")
        return 1
    print(f"windows_resources: manifest: {'; '.join(manifest)}")
    print(f"windows_resources: icon sizes {sizes}")
    print(f"windows_resources: version {texts['FileVersion']}, {texts['ProductName']}, {texts['CompanyName']}, "
          f"\"{texts['FileDescription']}\"")
    return 0


if __name__ == "__main__":
    sys.exit(main())
