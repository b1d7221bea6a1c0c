#!/usr/bin/env python3
"""Writes c64.lha, a stored LHA archive as C64 archivers write it, and selfextract.sfx, the same kind
of archive behind a 3721-byte self-extractor loader, into the folder argv[1].

Members are level-0 "-lh0-" headers: the name field is the file name, a zero byte and the CBM type
letter; the check value is the CRC-16 of the data and the header checksum the sum of the header bytes
after it, so both are what an archiver would write. The loader is only its BASIC line and zero fill,
not runnable code."""
import os
import struct
import sys

# 1995-01-20 12:00:00 as an MS-DOS time stamp (time word, then date word).
DOS_TIME = (12 << 11)
DOS_DATE = ((1995 - 1980) << 9) | (1 << 5) | 20
LOADER_LENGTH = 3721


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def member(name, letter, data):
    field = name.encode("ascii") + b"\0" + letter.encode("ascii")
    body = (b"-lh0-" + struct.pack("<IIHHBB", len(data), len(data), DOS_TIME, DOS_DATE, 0x20, 0)
            + bytes([len(field)]) + field + struct.pack("<H", crc16(data)))
    return bytes([len(body), sum(body) & 0xFF]) + body + data


def basic_program(lines, start=0x0801):
    out = b""
    address = start
    for number, tokens in lines:
        line = struct.pack("<H", number) + tokens + b"\0"
        address += 2 + len(line)
        out += struct.pack("<H", address) + line
    return struct.pack("<H", start) + out + b"\0\0"


def archive(files):
    return b"".join(member(*f) for f in files) + b"\0"


def main():
    out = sys.argv[1]
    hello = basic_program([(10, b'\x99"HELLO, WORLD"'), (20, b"\x89 10")])
    c64_files = [
        ("HELLO", "P", hello),
        ("README", "S", b"LUMBO EXAMPLE ARCHIVE\rTHREE STORED FILES.\r"),
        ("CHARSET", "P", b"\x00\x30" + bytes((i * 7) & 0xFF for i in range(512))),
    ]
    with open(os.path.join(out, "c64.lha"), "wb") as f:
        f.write(archive(c64_files))

    # POKE 20,0:IF PEEK(20)=0 THEN SYS 2080: the line the self-extractor is known by.
    loader = basic_program([(1, b"\x9720,0:\x8b\xc2(20)=0\xa7\x9e2080")])
    loader = loader.ljust(LOADER_LENGTH, b"\0")
    sfx_files = [
        ("INTRO", "P", bytes((i * 13) & 0xFF for i in range(300))),
        ("SCORES", "S", b"ALICE 1000\rBOB 900\r"),
        ("TOOLS", "U", bytes(range(256)) * 2),
    ]
    with open(os.path.join(out, "selfextract.sfx"), "wb") as f:
        f.write(loader + archive(sfx_files))


if __name__ == "__main__":
    main()
