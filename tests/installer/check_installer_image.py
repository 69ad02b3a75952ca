#!/usr/bin/env python3
"""Checks a built quorbell-setup.exe: PE32 or PE32+ GUI program, hardened
(ASLR with relocations kept, DEP, no link time stamp), importing from
kernel32 and user32 only (no C runtime, no comctl32, which is loaded from the
system directory at run time), the configuration block whole and findable
exactly once in initialized data, the progress dialog 1010, the single
32 x 32 16-colour icon 1020 and the manifest asking for administrator rights
and naming the supported Windows versions. Its size is reported by
bench/stub_size.py, not judged here. With --same-as, the image must also
equal OTHER byte for byte (a second build of the same sources). The block's
facts come from FACTS, the JSON that the build writes from package_format.h.

usage: check_installer_image.py --format FACTS [--same-as OTHER] EXE (pe32|pe32+)
Exits 77 (skipped) when a file is missing: its Windows build is not there."""
import argparse
import json
import os
import struct
import sys

RT_ICON, RT_DIALOG, RT_GROUP_ICON, RT_MANIFEST = 3, 5, 14, 24
DYNAMIC_BASE, NX_COMPAT = 0x0040, 0x0100
RELOCS_STRIPPED = 0x0001
ALLOWED_IMPORTS = {"kernel32.dll", "user32.dll"}


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


class PeImage:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            fail("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            fail("no PE signature")
        (self.machine, sections, self.time_stamp, _, _, optional_size,
         self.file_flags) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem, self.dll_flags = struct.unpack_from("<HH", data, optional + 68)
        directories = optional + (96 if self.magic == 0x10B else 112)
        self.import_rva = struct.unpack_from("<I", data, directories + 1 * 8)[0]
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.reloc_rva, self.reloc_size = struct.unpack_from("<II", data, directories + 5 * 8)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, vsize, rva, raw_size, raw_ptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
            flags = struct.unpack_from("<I", data, table + 40 * i + 36)[0]
            self.sections.append((name.rstrip(b"\0").decode(), rva, vsize, raw_ptr, raw_size, flags))

    def section_of_offset(self, offset):
        for section in self.sections:
            if section[3] <= offset < section[3] + section[4]:
                return section
        return None

    def offset_of_rva(self, rva):
        for _, start, vsize, raw_ptr, raw_size, _ in self.sections:
            if start <= rva < start + max(vsize, raw_size):
                return raw_ptr + rva - start
        fail("rva %#x outside every section" % rva)

    def c_string(self, rva):
        start = self.offset_of_rva(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imported_dlls(self):
        """Lower-case names of the DLLs in the import directory."""
        names = []
        entry = self.offset_of_rva(self.import_rva)
        while True:
            name_rva = struct.unpack_from("<5I", self.data, entry)[3]
            if name_rva == 0:
                return names
            names.append(self.c_string(name_rva).lower())
            entry += 20

    def resources(self):
        """{(type, id): bytes} for every resource, first language."""
        base = self.offset_of_rva(self.resource_rva)
        found = {}

        def entries(offset):
            named, ids = struct.unpack_from("<HH", self.data, base + offset + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, base + offset + 16 + 8 * i)

        for type_id, type_dir in entries(0):
            for res_id, res_dir in entries(type_dir & 0x7FFFFFFF):
                _, leaf = next(entries(res_dir & 0x7FFFFFFF))
                rva, size = struct.unpack_from("<II", self.data, base + leaf)[:2]
                start = self.offset_of_rva(rva)
                found[(type_id, res_id)] = self.data[start:start + size]
        return found


def check_block(image, facts):
    key = facts["config_key"]
    size = facts["config_bytes"]
    fields = facts["fields"]
    scrambled = bytes(b ^ key for b in bytes.fromhex(facts["signature_hex"]))
    hits = []
    start = image.data.find(scrambled)
    while start >= 0:
        hits.append(start)
        start = image.data.find(scrambled, start + 1)
    if len(hits) != 1:
        fail("configuration signature found %d times" % len(hits))
    block_start = hits[0] - facts["signature_offset"]
    section = image.section_of_offset(block_start)
    if section is None or section[0] != ".data":
        fail("block not in .data but in %s" % (section and section[0]))
    if block_start + size > section[3] + min(section[2], section[4]):
        fail("block not whole within .data's initialized bytes")
    block = bytes(b ^ key for b in image.data[block_start:block_start + size])
    payload_offset = struct.unpack_from("<i", block, fields["payloadOffset"]["offset"])[0]
    saver_size = struct.unpack_from("<I", block, fields["saverSize"]["offset"])[0]
    if payload_offset != 0 or saver_size != 0 or block[fields["saverName"]["offset"]] != 0:
        fail("stub block does not unscramble to an empty package")


def check_dialog(template):
    style, _, controls, x, y, cx, cy = struct.unpack_from("<IIHhhhh", template, 0)
    if style != 0x800000C0 or controls != 3 or (x, y, cx, cy) != (0, 0, 140, 33):
        fail("dialog 1010 header: style %#x, %d controls, %s" % (style, controls, (x, y, cx, cy)))
    offset = 18
    if template[offset:offset + 6] != b"\0\0\0\0\0\0":
        fail("dialog 1010 has a menu, class or caption")
    offset += 6
    points = struct.unpack_from("<H", template, offset)[0]
    font = template[offset + 2:].decode("utf-16-le").split("\0")[0]
    if (points, font) != (8, "MS Sans Serif"):
        fail("dialog font %d %s" % (points, font))
    return True


def check_icon(resources):
    icons = [key for key in resources if key[0] == RT_GROUP_ICON]
    if icons != [(RT_GROUP_ICON, 1020)]:
        fail("icon groups %s, expected only 1020" % icons)
    group = resources[(RT_GROUP_ICON, 1020)]
    count = struct.unpack_from("<H", group, 4)[0]
    width, height, colours, _, _, bits = struct.unpack_from("<BBBBHH", group, 6)
    if count != 1 or (width, height) != (32, 32) or not (colours == 16 or bits == 4):
        fail("icon 1020: %d images, %dx%d, %d colours, %d bits" % (count, width, height, colours, bits))


def check_hardening(image):
    if image.dll_flags & (DYNAMIC_BASE | NX_COMPAT) != DYNAMIC_BASE | NX_COMPAT:
        fail("DllCharacteristics %#x lack DYNAMIC_BASE or NX_COMPAT" % image.dll_flags)
    if image.file_flags & RELOCS_STRIPPED or image.reloc_size == 0:
        fail("relocations stripped: the image cannot move (no ASLR)")
    if image.time_stamp != 0:
        fail("link time stamp %#x: two builds would differ" % image.time_stamp)
    dlls = image.imported_dlls()
    if not set(dlls) <= ALLOWED_IMPORTS:
        fail("imports from %s; only %s allowed" % (sorted(set(dlls) - ALLOWED_IMPORTS), sorted(ALLOWED_IMPORTS)))


def check_manifest(manifest):
    if b'level="requireAdministrator"' not in manifest:
        fail("manifest does not ask for administrator rights")
    if b"<supportedOS " not in manifest:
        fail("manifest names no supported Windows version")


def skip_if_missing(path):
    if not os.path.isfile(path):
        print("SKIP: %s is missing: configure and build its Windows preset "
              "(cmake --preset win32 / win64, or scripts/build-all.sh)" % path)
        sys.exit(77)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--format", required=True, metavar="FACTS")
    parser.add_argument("--same-as", metavar="OTHER")
    parser.add_argument("exe")
    parser.add_argument("kind", choices=["pe32", "pe32+"])
    args = parser.parse_args()
    try:
        with open(args.format) as f:
            facts = json.load(f)
    except (OSError, ValueError) as error:
        fail("cannot read the package's facts (build the host tree first): %s" % error)
    path, kind, other = args.exe, args.kind, args.same_as
    skip_if_missing(path)
    if other is not None:
        skip_if_missing(other)
        with open(path, "rb") as a, open(other, "rb") as b:
            if a.read() != b.read():
                fail("%s and %s differ: the build is not reproducible" % (path, other))
    with open(path, "rb") as f:
        image = PeImage(f.read())
    expected_magic = 0x10B if kind == "pe32" else 0x20B
    if image.magic != expected_magic:
        fail("optional header magic %#x" % image.magic)
    if image.subsystem != 2:
        fail("subsystem %d, not Windows GUI" % image.subsystem)
    check_hardening(image)
    check_block(image, facts)
    resources = image.resources()
    if (RT_DIALOG, 1010) not in resources:
        fail("no dialog 1010")
    check_dialog(resources[(RT_DIALOG, 1010)])
    check_icon(resources)
    check_manifest(resources.get((RT_MANIFEST, 1), b""))
    print("%s: %s GUI, hardened, imports %s, block, dialog 1010, icon 1020, manifest ok"
          % (path, kind, ", ".join(image.imported_dlls())))


if __name__ == "__main__":
    main()
