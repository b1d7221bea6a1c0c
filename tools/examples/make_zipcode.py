#!/usr/bin/env python3
"""make_zipcode.py OUTDIR: writes 1!zipdemo to 4!zipdemo, a Zipcode four-pack
of a small 35-track disk. Deterministic.

Part k holds the sectors of its tracks (1-8, 9-16, 17-25, 26-35) behind a
2-byte load address (0x03FE for part 1, which then carries the 2-byte disk
ID; 0x0400 for the others). Each sector is one record: its track, with the
packing in bits 6-7, and its number, then
  00  the 256 bytes as they are,
  01  one byte that fills the sector,
  10  a length L, a marker byte M and L bytes in which M, a count and a
      value stand for that many copies of the value.
The records come in the order the C64 packer reads them, every other
sector of a track first."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_disk  # noqa: E402

PART_TRACKS = [(1, 8), (9, 16), (17, 25), (26, 35)]
DISK_ID = b"ZD"
MIN_RUN = 4

FILES = [
    ("ZIPPED INTRO", make_disk.TYPES["PRG"], make_disk.program(21, 1500)),
    ("ZIPPED GAME", make_disk.TYPES["PRG"], make_disk.program(22, 9000)),
    ("EMPTY LEVEL", make_disk.TYPES["SEQ"], bytes(2000)),
    ("CREDITS", make_disk.TYPES["SEQ"], make_disk.text(["packed by make_zipcode.py"])),
]


def packed_runs(sector):
    """The run-length record body, or None when it is no shorter."""
    free = [v for v in range(256) if v not in sector]
    if not free:
        return None
    marker = free[0]
    body = bytearray()
    i = 0
    while i < len(sector):
        run = 1
        while i + run < len(sector) and sector[i + run] == sector[i]:
            run += 1
        if run >= MIN_RUN:
            body += bytes([marker, run, sector[i]])
        else:
            body += sector[i:i + run]
        i += run
    if len(body) + 2 >= len(sector):
        return None
    return bytes([len(body), marker]) + bytes(body)


def record(track, number, sector):
    if sector.count(sector[0]) == len(sector):
        return bytes([0x40 | track, number, sector[0]])
    runs = packed_runs(sector)
    if runs is not None:
        return bytes([0x80 | track, number]) + runs
    return bytes([track, number]) + sector


def sector_order(count):
    half = (count + 1) // 2
    return [k // 2 if k % 2 == 0 else half + k // 2 for k in range(count)]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    disk = make_disk.Disk().format("ZIPCODE DEMO", DISK_ID.decode(), FILES)
    for k, (first, last) in enumerate(PART_TRACKS, 1):
        part = bytearray(b"\xfe\x03" + DISK_ID if k == 1 else b"\x00\x04")
        for track in range(first, last + 1):
            for number in sector_order(make_disk.sectors_on(track)):
                start = make_disk.offset(track, number)
                part += record(track, number, disk[start:start + make_disk.SECTOR])
        with open(os.path.join(out, "%d!zipdemo" % k), "wb") as f:
            f.write(part)


if __name__ == "__main__":
    main()
