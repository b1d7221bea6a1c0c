#!/usr/bin/env python3
"""Writes into the folder argv[1] a loose program file (a BASIC line `10 SYS2061` before its machine
code, loaded at 0x0801) and a GEOS Convert file of a VLIR application with two records, laid out as
cbmconvert writes one."""
import os
import struct
import sys

BLOCK = 254


def program():
    line = struct.pack("<HH", 0x080B, 10) + b"\x9e2061\0"
    code = bytes([0xA9, 0x00, 0x8D, 0x20, 0xD0, 0x60])  # LDA #0, STA $D020, RTS
    return struct.pack("<H", 0x0801) + line + b"\0\0" + code


def convert_file(name, geos_type, records):
    """A VLIR Convert file: the directory entry and signature, the info block, the record block
    of (blocks, last byte's position) pairs, then each record's blocks, the very last one cut."""
    counts = [(len(r) + BLOCK - 1) // BLOCK for r in records]
    blocks = sum(counts) + 2
    entry = bytes([0x83, 0, 0]) + name.encode("ascii").ljust(16, b"\xa0") + bytes([0, 0, 1, geos_type])
    entry += bytes([90, 5, 17, 12, 30]) + struct.pack("<H", blocks)
    first = (entry + b"PRG formatted GEOS file V1.0").ljust(BLOCK, b"\0")
    info = bytes([0x03, 0x15, 0xBF]).ljust(BLOCK, b"\0")
    pairs = b""
    for r, count in zip(records, counts):
        pairs += bytes([count, len(r) - (count - 1) * BLOCK + 1])
    data = b"".join(r.ljust(count * BLOCK, b"\0") for r, count in zip(records, counts))
    data = data[:len(data) - counts[-1] * BLOCK + len(records[-1])]
    return first + info + pairs.ljust(BLOCK, b"\0") + data


def main():
    out = sys.argv[1]
    files = {
        "hello.prg": program(),
        "geodemo.cvt": convert_file("LUMBO DEMO", 6, [bytes(range(256)) + bytes(44), b"\xea" * 100]),
    }
    for file_name, data in files.items():
        with open(os.path.join(out, file_name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
