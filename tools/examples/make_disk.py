#!/usr/bin/env python3
"""make_disk.py OUTDIR: writes a small disk image of every drive lumbo lists, each with a BAM, a
header sector and a directory: disk.d64 and disk.x64 (1541, more than eight files, so that the
directory chain runs over two sectors), disk.d71 (1571, a file on the second side), disk.d81 (1581,
with a partition), disk.d80 (8050), disk.d82 (8250, a file on the second side), disk.d67 (2040,
DOS 1, a file on the tracks of 20 sectors), disk.g64 (the GCR tracks of a 1541 disk, its blocks off
the byte boundaries and a sector over each track's end) and disk.g71 (those of a 1571 disk, a file
on each side). Deterministic."""
import os
import sys

from cbm_disk import (D1571, D1581, D2040, D8050, D8250, LOCKED, SECTOR, TYPES, Disk, d1541,
                      g64_of_d64)

TRACKS = 35


def noise(seed, length):
    """Deterministic filler bytes from a small linear congruential generator."""
    out = bytearray()
    state = seed
    for _ in range(length):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(state >> 16 & 0xFF)
    return bytes(out)


def program(seed, length):
    """A program file: the BASIC start address, then filler."""
    return b"\x01\x08" + noise(seed, length - 2)


def text(lines):
    return "\r".join(lines).upper().encode("ascii") + b"\r"


D64_FILES = [
    ("HELLO", TYPES["PRG"], program(1, 120)),
    ("LOADER", TYPES["PRG"], program(2, 607)),
    ("GAME", TYPES["PRG"] | LOCKED, program(3, 20000)),
    ("README", TYPES["SEQ"], text(["a small example disk", "made by make_disk.py"])),
    ("HISCORES", TYPES["SEQ"], noise(4, 254)),
    ("LEVEL 1", TYPES["USR"], noise(5, 1000)),
    ("LEVEL 2", TYPES["USR"], noise(6, 1500)),
    ("MUSIC", TYPES["PRG"], program(7, 4096)),
    ("CHARSET", TYPES["PRG"], program(8, 2050)),
    ("SPRITES", TYPES["PRG"], program(9, 3074)),
    ("NOTES", TYPES["SEQ"], text(["line one", "line two", "line three"])),
]

X64_FILES = [
    ("BOOT", TYPES["PRG"], program(11, 300)),
    ("INTRO", TYPES["PRG"], program(12, 5000)),
    ("MAIN", TYPES["PRG"] | LOCKED, program(13, 30000)),
    ("TITLE PIC", TYPES["PRG"], program(14, 10003)),
    ("MAP DATA", TYPES["SEQ"], noise(15, 2540)),
    ("TILES", TYPES["USR"], noise(16, 800)),
    ("SOUND FX", TYPES["PRG"], program(17, 1200)),
    ("CREDITS", TYPES["SEQ"], text(["code and graphics", "by the example team"])),
    ("SAVE SLOT 1", TYPES["SEQ"], noise(18, 64)),
    ("SAVE SLOT 2", TYPES["SEQ"], noise(19, 64)),
]


def x64_header():
    header = bytearray(64)
    header[0:4] = b"\x43\x15\x41\x64"
    header[4], header[5] = 1, 2     # version 1.2
    header[6] = 0                   # device type: 1541
    header[7] = TRACKS
    return bytes(header)


D71_FILES = [
    ("SIDE ONE", TYPES["PRG"], program(21, 3000)),
    ("SIDE TWO", TYPES["PRG"], program(22, 9000), 40),
    ("README", TYPES["SEQ"], text(["a 1571 disk", "with a file on each side"])),
]

D81_FILES = [
    ("PARTITION", TYPES["CBM"], bytes(80 * SECTOR), 75),
    ("MENU", TYPES["PRG"], program(31, 2000)),
    ("DEMO", TYPES["PRG"], program(32, 25000)),
    ("NOTES", TYPES["SEQ"], text(["a 1581 disk", "forty sectors a track"])),
]

D80_FILES = [
    ("LEDGER", TYPES["SEQ"], noise(41, 6000)),
    ("REPORT", TYPES["PRG"], program(42, 1200)),
    ("ARCHIVE", TYPES["USR"], noise(43, 8000), 70),
]

D82_FILES = [
    ("FRONT", TYPES["PRG"], program(51, 4000)),
    ("BACK", TYPES["PRG"], program(52, 7000), 120),
    ("INDEX", TYPES["SEQ"], text(["an 8250 disk", "two sides of 77 tracks"])),
]

G64_FILES = [
    ("GCR LOADER", TYPES["PRG"], program(61, 700)),
    ("GCR DEMO", TYPES["PRG"], program(62, 12000)),
    ("GCR NOTES", TYPES["SEQ"], text(["a 1541 disk", "as the head reads it"])),
]

D67_FILES = [
    ("DOS ONE", TYPES["PRG"], program(71, 900)),
    ("TRACK 24", TYPES["SEQ"], noise(72, 5000), 24),
    ("NOTES", TYPES["SEQ"], text(["a 2040 disk", "twenty sectors on track 18"])),
]

G71_FILES = [
    ("FRONT SIDE", TYPES["PRG"], program(81, 2500)),
    ("BACK SIDE", TYPES["PRG"], program(82, 7000), 45),
    ("GCR 1571", TYPES["SEQ"], text(["a 1571 disk", "both sides as the heads read them"])),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    images = [
        ("disk.d64", Disk(d1541()).format("EXAMPLE DISK", "EX", D64_FILES)),
        ("disk.x64", x64_header() + Disk(d1541()).format("X64 EXAMPLE", "X6", X64_FILES)),
        ("disk.d71", Disk(D1571).format("1571 EXAMPLE", "71", D71_FILES)),
        ("disk.d81", Disk(D1581).format("1581 EXAMPLE", "81", D81_FILES)),
        ("disk.d80", Disk(D8050).format("8050 EXAMPLE", "80", D80_FILES)),
        ("disk.d82", Disk(D8250).format("8250 EXAMPLE", "82", D82_FILES)),
        ("disk.d67", Disk(D2040).format("2040 EXAMPLE", "67", D67_FILES)),
        ("disk.g64", g64_of_d64(Disk(d1541()).format("G64 EXAMPLE", "G6", G64_FILES), d1541(),
                                b"G6", shifted=True)),
        ("disk.g71", g64_of_d64(Disk(D1571).format("G71 EXAMPLE", "G7", G71_FILES), D1571,
                                b"G7", shifted=True)),
    ]
    for name, data in images:
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
