#!/usr/bin/env python3
"""Reports the size of a built installer stub, section by section: bytes in
the file (padded to the file alignment) and bytes used, plus the headers.
Run by hand or by scripts/main-job.sh; it judges nothing.

usage: bench/stub_size.py [EXE ...]   (default build/win32/bin/quorbell-setup.exe)"""
import os
import struct
import sys

GOAL_WIN32 = 12288


def sections(data):
    """The machine, the headers' size and (name, file size, size in memory)
    for every section."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    machine, count, _, _, _, optional_size = struct.unpack_from("<HHIIIH", data, pe + 4)
    optional = pe + 24
    headers = struct.unpack_from("<I", data, optional + 60)[0]
    table = optional + optional_size
    rows = []
    for i in range(count):
        name, vsize, _, raw_size = struct.unpack_from("<8sIII", data, table + 40 * i)
        rows.append((name.rstrip(b"\0").decode(), raw_size, vsize))
    return machine, headers, rows


def report(path):
    with open(path, "rb") as f:
        data = f.read()
    machine, headers, rows = sections(data)
    print("%s: %d bytes" % (path, len(data)))
    print("  %-8s %7s %7s" % ("section", "file", "used"))
    print("  %-8s %7d %7s" % ("headers", headers, ""))
    for name, raw_size, vsize in rows:
        # .bss and the like take no file bytes; "used" is their size in memory.
        print("  %-8s %7d %7d" % (name, raw_size, vsize))
    if machine == 0x14C:
        print("  goal for win32: %d bytes (%+d)" % (GOAL_WIN32, len(data) - GOAL_WIN32))


def main():
    paths = sys.argv[1:] or [os.path.join(os.path.dirname(__file__), "..", "build", "win32", "bin",
                                          "quorbell-setup.exe")]
    for path in paths:
        if not os.path.isfile(path):
            print("stub_size: %s is missing (build the win32 preset)" % path, file=sys.stderr)
            sys.exit(2)
        report(os.path.normpath(path))


if __name__ == "__main__":
    main()
