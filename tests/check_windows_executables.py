#!/usr/bin/env python3
"""Checks the linked Windows programs as Windows sees them:
quarnelAdjuster.exe is a GUI-subsystem program whose icon group IDI_ICON1
(US English) holds, byte for byte, the images of the ICO file, and whose
version record says what the project's version says; quarnel-adjust.exe is a
console program. Both carry an application manifest, keep the linker's ASLR and DEP marks and carry the
stack protector, and the portable zip holds the license and the notices of
everything linked in.

    check_windows_executables.py GUI.exe CONSOLE.exe ICON.ico VERSION ZIP
"""
import functools
import struct
import subprocess
import sys
import zipfile
from xml.etree import ElementTree

US_ENGLISH = 1033
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


@functools.lru_cache(maxsize=None)
def private_headers(exe):
    return subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe], check=True,
                          capture_output=True, text=True).stdout


def header_field(exe, name):
    for line in private_headers(exe).splitlines():
        if line.startswith(name):
            return int(line.split()[1], 16)
    return None


def subsystem(exe):
    return header_field(exe, "Subsystem")


# IMAGE_DLLCHARACTERISTICS_*: 64-bit ASLR, ASLR, DEP.
HARDENING_FLAGS = {"HIGH_ENTROPY_VA": 0x0020, "DYNAMIC_BASE": 0x0040, "NX_COMPAT": 0x0100}


def check_hardening(exe):
    characteristics = header_field(exe, "DllCharacteristics") or 0
    for name, flag in HARDENING_FLAGS.items():
        check(characteristics & flag, f"{exe} lacks {name}")
    # The stack protector's failure handler is linked in only when a
    # protected function calls it.
    symbols = subprocess.run(["x86_64-w64-mingw32-nm", exe], check=True,
                             capture_output=True, text=True).stdout
    check(" __stack_chk_fail" in symbols, f"{exe} has no stack protector")


MANIFEST_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def check_manifest(exe):
    """The application manifest: Windows 7 to 11, long paths, per-monitor v2
    DPI awareness, run as the invoker, and no UTF-8 code page."""
    raw = resource(exe, 24, 1)
    if raw is None:
        failures.append(f"{exe} has no application manifest")
        return
    root = ElementTree.fromstring(raw)
    supported = {element.get("Id") for element in root.iter("{urn:schemas-microsoft-com:compatibility.v1}supportedOS")}
    for guid, name in MANIFEST_OS.items():
        check(guid in supported, f"{exe}: the manifest does not name {name}")
    settings = {element.tag.split("}")[1]: (element.text or "").strip() for element in root.iter()
                if "WindowsSettings" in element.tag}
    check(settings.get("longPathAware") == "true", f"{exe}: not long-path aware: {settings}")
    check(settings.get("dpiAwareness") == "PerMonitorV2", f"{exe}: DPI awareness {settings}")
    check("activeCodePage" not in settings, f"{exe}: the manifest sets a code page")
    levels = [element.get("level") for element in root.iter("{urn:schemas-microsoft-com:asm.v3}requestedExecutionLevel")]
    check(levels == ["asInvoker"], f"{exe}: execution level {levels}")


def check_zip(path, version):
    folder = f"quarneladjuster-{version}-win64/"
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        for name in ("quarnelAdjuster.exe", "quarnel-adjust.exe", "README.txt", "LICENSE.txt",
                     "THIRD-PARTY-NOTICES.txt"):
            check(folder + name in names, f"the zip lacks {name}")
        if folder + "THIRD-PARTY-NOTICES.txt" not in names:
            return
        notices = archive.read(folder + "THIRD-PARTY-NOTICES.txt").decode("utf-8", "replace")
    for needle in ("Permission is hereby granted", "Qt 5.", "LGPL-3.0-only",
                   "GNU LESSER GENERAL PUBLIC LICENSE", "qtbase-opensource-src",
                   "Configure options: -xplatform win32-g++", "(zlib)", "LibPNG", "Freetype",
                   "HarfBuzz", "PCRE2", "mingw-w64", "GCC RUNTIME LIBRARY EXCEPTION"):
        check(needle in notices, f"the notices do not mention {needle!r}")
    check("\r\n" in notices, "the notices do not have Windows line endings")


def resource(exe, kind, name):
    """A resource's raw bytes, or None; its language must be US English."""
    listing = subprocess.run(["wrestool", "-l", f"--type={kind}", f"--name={name}", exe],
                             capture_output=True, text=True).stdout
    check(f"--language={US_ENGLISH}" in listing, f"resource {kind}/{name} is not US English: {listing!r}")
    raw = subprocess.run(["wrestool", "-x", "--raw", f"--type={kind}", f"--name={name}", exe],
                         capture_output=True).stdout
    return raw or None


def check_icon_group(exe, ico_path):
    with open(ico_path, "rb") as f:
        ico = f.read()
    _, _, count = struct.unpack_from("<HHH", ico, 0)
    group = resource(exe, 14, "IDI_ICON1")
    if group is None:
        failures.append("no icon group IDI_ICON1")
        return
    _, kind, group_count = struct.unpack_from("<HHH", group, 0)
    check(kind == 1 and group_count == count, f"the group holds {group_count} images, the ICO {count}")
    for i in range(min(count, group_count)):
        # The ICO's entry ends in the image's offset, the group's in its id.
        entry = ico[6 + 16 * i: 6 + 16 * i + 12]
        size, offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
        group_entry = group[6 + 14 * i: 6 + 14 * i + 12]
        (image_id,) = struct.unpack_from("<H", group, 6 + 14 * i + 12)
        check(entry == group_entry, f"image {i + 1}: directory entry differs")
        image = resource(exe, 3, image_id)
        check(image == ico[offset: offset + size], f"image {i + 1} differs from the ICO's")


def parse_version_block(data, offset):
    """(key, value bytes, children) of one VS_VERSIONINFO block."""
    length, value_length, text = struct.unpack_from("<HHH", data, offset)
    end = offset + 6
    while data[end: end + 2] != b"\0\0":
        end += 2
    key = data[offset + 6: end].decode("utf-16-le")
    position = (end + 2 + 3) & ~3
    value_bytes = value_length * 2 if text else value_length
    value = data[position: position + value_bytes]
    position = (position + value_bytes + 3) & ~3
    children = []
    while position < offset + length:
        child, child_end = parse_version_block(data, position)
        children.append(child)
        position = (child_end + 3) & ~3
    return (key, value, children), offset + length


def check_version(exe, version):
    raw = resource(exe, 16, 1)
    if raw is None:
        failures.append("no version record")
        return
    (key, fixed, children), _ = parse_version_block(raw, 0)
    check(key == "VS_VERSION_INFO", f"version record named {key!r}")
    fields = struct.unpack("<13I", fixed)
    major, minor, patch = (int(part) for part in version.split("."))
    ms, ls = (major << 16) | minor, patch << 16
    check(fields[0] == 0xFEEF04BD, "no fixed file information")
    check(fields[2:6] == (ms, ls, ms, ls), f"file/product version fields {fields[2:6]}")
    check(fields[6:] == (0,) * 7, f"flags, OS, type, subtype or date not zero: {fields[6:]}")
    blocks = {child[0]: child for child in children}
    string_tables = blocks.get("StringFileInfo", (None, None, []))[2]
    check([table[0] for table in string_tables] == ["040904E4"], "string tables: "
          + str([table[0] for table in string_tables]))
    strings = {}
    for table in string_tables:
        for name, value, _ in table[2]:
            strings[name] = value.decode("utf-16-le").rstrip("\0")
    expected = {
        "FileDescription": "quarnelAdjuster",
        "FileVersion": version,
        "InternalName": "quarnelAdjuster",
        "OriginalFilename": "quarnelAdjuster.exe",
        "ProductName": "quarnelAdjuster",
        "ProductVersion": f"{major}.{minor}",
    }
    for name, value in expected.items():
        check(strings.get(name) == value, f"{name} is {strings.get(name)!r}, not {value!r}")
    for name in ("LegalTrademarks1", "LegalTrademarks2"):
        check(bool(strings.get(name)), f"{name} is empty")
    translations = [value for name, value, _ in blocks.get("VarFileInfo", (None, None, []))[2]
                    if name == "Translation"]
    check(translations == [struct.pack("<HH", 0x0409, 0x04E4)], f"translation {translations}")


def main():
    gui, console, ico, version, package = sys.argv[1:6]
    check(subsystem(gui) == 2, f"{gui} is not a GUI-subsystem program")
    check(subsystem(console) == 3, f"{console} is not a console program")
    check_icon_group(gui, ico)
    check_version(gui, version)
    check_hardening(gui)
    check_hardening(console)
    check_manifest(gui)
    check_manifest(console)
    check_zip(package, version)
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("subsystems, icon group, version record, hardening and package contents as expected")


if __name__ == "__main__":
    main()
