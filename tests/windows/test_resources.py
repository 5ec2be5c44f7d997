#!/usr/bin/env python3
"""What the Windows program carries, read back from the built files with the
toolchain's own readers: a program with a window (no console), needing only
Windows' own DLLs; its manifest (common controls 6, asInvoker, DPI aware,
not long-path aware, Windows Vista to 10, UTF-8); its version; its icon, the
one kolbrix.ico holds: the desktop icon at every size it is drawn at, the
64 px one a 32-bit bitmap with its mask, fully opaque, and each the very
pixels of the PNG drawn for that size; and the zip: the program, its two
sounds and the licence in one folder, the program without the build's
debugging symbols.

usage: test_resources.py KOLBRIX.EXE KOLBRIX.ICO ICONS_DIR ZIP SOUND_DIR OBJDUMP WINDRES VERSION
"""

import io
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

from PIL import Image

exe, ico, icons, zip_path, sound_dir, objdump, windres, version = sys.argv[1:9]
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)


# --- The PE header: a program with a window, Windows' DLLs alone ----------
headers = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, check=True).stdout
sections = subprocess.run([objdump, "-h", exe], capture_output=True, text=True,
                          check=True).stdout
check(".debug_" not in sections, "the player's program carries the build's debugging symbols")
check(re.search(r"^Subsystem\s+00000002\s+\(Windows GUI\)", headers, re.M),
      "not a Windows GUI program (a console would open with it)")
dlls = sorted({d.lower() for d in re.findall(r"DLL Name: (\S+)", headers)})
windows_own = re.compile(
    r"(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|imm32|winmm|ws2_32|"
    r"uxtheme|dwmapi|version|netapi32|userenv|shlwapi|wtsapi32|msvcrt|shcore|authz|"
    r"d3d9|d3d11|dxgi|api-ms-win-[a-z0-9-]+)\.dll$")
check(all(windows_own.match(d) for d in dlls),
      "needs DLLs Windows does not have: %s" % [d for d in dlls if not windows_own.match(d)])


# --- The resources, as windres reads them back into a .res file -------------
def resources(path):
    """{(type, name): data} of a PE file's resources."""
    with tempfile.TemporaryDirectory() as tmp:
        res = os.path.join(tmp, "out.res")
        subprocess.run([windres, "-i", path, "-O", "res", "-o", res], check=True)
        data = open(res, "rb").read()
    found, at = {}, 0

    def ident(at):
        if data[at:at + 2] == b"\xff\xff":
            return struct.unpack_from("<H", data, at + 2)[0], at + 4
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le"), end + 2

    while at + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, at)
        rtype, p = ident(at + 8)
        name, p = ident(p)
        body = at + header
        if size:
            found[(rtype, name)] = data[body:body + size]
        at = (body + size + 3) & ~3
    return found


RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
res = resources(exe)

manifest = res.get((RT_MANIFEST, 1))
check(manifest is not None, "no manifest (resource 24, 1)")
if manifest:
    root = ET.fromstring(manifest)
    ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
          "c": "urn:schemas-microsoft-com:compatibility.v1"}
    controls = [a for a in root.iter("{%s}assemblyIdentity" % ns["v1"])
                if a.get("name") == "Microsoft.Windows.Common-Controls"]
    check(controls and controls[0].get("version") == "6.0.0.0", "no common controls 6.0.0.0")
    level = root.find(".//v3:requestedExecutionLevel", ns)
    check(level is not None and level.get("level") == "asInvoker"
          and level.get("uiAccess") == "false", "execution level not asInvoker")
    settings = {el.tag: (el.text or "").strip()
                for el in root.iterfind(".//v3:application/v3:windowsSettings/*", ns)}
    for key, want in (("{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware", "True"),
                      ("{http://schemas.microsoft.com/SMI/2016/WindowsSettings}longPathAware",
                       "false"),
                      ("{http://schemas.microsoft.com/SMI/2019/WindowsSettings}activeCodePage",
                       "UTF-8")):
        check(settings.get(key) == want, "%s is %r, not %r" % (key, settings.get(key), want))
    supported = {el.get("Id").lower() for el in root.iterfind(".//c:supportedOS", ns)}
    vista_to_10 = {"{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                   "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                   "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}
    check(supported == vista_to_10, "supported systems %s" % sorted(supported))

info = res.get((RT_VERSION, 1))
check(info is not None, "no version information")
if info:
    # VS_FIXEDFILEINFO after its signature: file and product versions.
    fixed = info.index(struct.pack("<I", 0xFEEF04BD))
    ms, ls = struct.unpack_from("<II", info, fixed + 8)
    file_version = "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    check(file_version == version + ".0", "file version %s" % file_version)
    text = info.decode("utf-16-le", errors="replace")
    for key, value in (("ProductName", "Kolbrix"), ("OriginalFilename", "kolbrix.exe"),
                       ("ProductVersion", version), ("FileVersion", version)):
        check(re.search(key + r"\x00+" + re.escape(value) + r"\x00", text),
              "version information has no %s %s" % (key, value))


# --- The icon: kolbrix.ico, and the program's icon is the same ----------------
def png_pixels(size):
    with Image.open(os.path.join(icons, "%dx%d" % (size, size), "apps", "kolbrix.png")) as im:
        return list(im.convert("RGBA").getdata())


def entry_pixels(data, size):
    """The pixels of an icon image (a bitmap with its mask, or a PNG) as RGBA."""
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        with Image.open(io.BytesIO(data)) as im:
            return list(im.convert("RGBA").getdata()), "png", True
    hsize, w, h, planes, bits, compression = struct.unpack_from("<IiiHHI", data)
    check((hsize, w, h, planes, bits, compression) == (40, size, 2 * size, 1, 32, 0),
          "%d px: not an uncompressed 32-bit bitmap with its mask: %s"
          % (size, (hsize, w, h, planes, bits, compression)))
    rows = [data[40 + 4 * size * y:40 + 4 * size * (y + 1)] for y in range(size)][::-1]
    pixels = [(r[x + 2], r[x + 1], r[x], r[x + 3]) for r in rows for x in range(0, 4 * size, 4)]
    mask_row = (size + 31) // 32 * 4
    mask = data[40 + 4 * size * size:40 + 4 * size * size + mask_row * size]
    return pixels, "bitmap", len(mask) == mask_row * size and not any(mask)


with open(ico, "rb") as f:
    ico_data = f.read()
reserved, kind, count = struct.unpack_from("<HHH", ico_data)
check((reserved, kind) == (0, 1), "kolbrix.ico is no icon file")
ico_entries = {}
for i in range(count):
    w, h, colours, _, planes, bits, length, offset = struct.unpack_from("<BBBBHHII", ico_data,
                                                                        6 + 16 * i)
    size = w or 256
    ico_entries[size] = (bits, ico_data[offset:offset + length])
check(sorted(ico_entries) == list(SIZES), "icon sizes %s, not %s" % (sorted(ico_entries), SIZES))
for size, (bits, data) in sorted(ico_entries.items()):
    pixels, kind, masked = entry_pixels(data, size)
    check(bits == 32, "%d px: %d bits" % (size, bits))
    check(kind == ("png" if size == 256 else "bitmap"), "%d px stored as %s" % (size, kind))
    check(masked, "%d px: its mask hides pixels of a fully opaque icon" % size)
    check(all(p[3] == 255 for p in pixels), "%d px: not fully opaque" % size)
    check(pixels == png_pixels(size), "%d px: not the desktop icon's pixels" % size)

group = res.get((RT_GROUP_ICON, 1))
check(group is not None, "the program carries no icon")
if group:
    gcount = struct.unpack_from("<H", group, 4)[0]
    carried = {}
    for i in range(gcount):
        w, h, colours, _, planes, bits, length, ident = struct.unpack_from("<BBBBHHIH", group,
                                                                           6 + 14 * i)
        carried[w or 256] = res.get((RT_ICON, ident))
    check({s: d for s, d in carried.items()} == {s: d for s, (b, d) in ico_entries.items()},
          "the program's icon is not kolbrix.ico")

# --- The zip: one folder, the program and its sounds beside it ---------------
with zipfile.ZipFile(zip_path) as z:
    names = sorted(z.namelist())
    folder = "kolbrix-%s/" % version
    want = sorted(folder + n for n in ("kolbrix.exe", "Sonrotation.wav", "Songain.wav",
                                       "LICENSE.txt"))
    check(names == want, "the zip holds %s" % names)
    if names == want:
        check(z.read(folder + "kolbrix.exe") == open(exe, "rb").read(), "the zip's program")
        for s in ("Sonrotation.wav", "Songain.wav"):
            check(z.read(folder + s) == open(os.path.join(sound_dir, s), "rb").read(),
                  "the zip's " + s)
        check(b"\r\n" in z.read(folder + "LICENSE.txt"), "the licence without Windows' line ends")

if failures:
    sys.exit(1)
print("kolbrix.exe: GUI program, %d DLLs of Windows', manifest, version %s, icon of %d sizes; "
      "the zip" % (len(dlls), version, len(ico_entries)))
