#!/usr/bin/env python3
"""Writes tape.t64, a small T64 tape image of three files, into the folder argv[1]."""
import os
import struct
import sys


def record(name, file_type, start, data, offset):
    end = start + len(data) - 2
    return (bytes([1, file_type]) + struct.pack("<HHHI", start, end, 0, offset) + bytes(4)
            + name.encode("ascii").ljust(16, b"\x20"))


def tape():
    """The bytes of tape.t64."""
    files = [
        ("GAME LOADER", 1, 0x0801, bytes(range(256)) * 3),
        ("HIGH SCORES", 0, 0x0000, b"ALICE 1000\rBOB 900\r"),
        ("MUSIC", 1, 0x1000, bytes(600)),
    ]
    header = b"C64S tape image file".ljust(32, b"\0")
    header += struct.pack("<BBHH", 0, 1, len(files), len(files)) + bytes(2)
    header += b"LUMBO EXAMPLE".ljust(24, b"\x20")
    # Each file's data follows the one before it, the first the directory.
    offset = len(header) + 32 * len(files)
    directory = b""
    for n, t, s, d in files:
        directory += record(n, t, s, d, offset)
        offset += len(d) - 2
    data = b"".join(d[2:] for _, _, _, d in files)
    return header + directory + data


def main():
    out = sys.argv[1]
    with open(os.path.join(out, "tape.t64"), "wb") as f:
        f.write(tape())


if __name__ == "__main__":
    main()
