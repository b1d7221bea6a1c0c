#!/usr/bin/env python3
"""make_zipcode.py OUTDIR: writes the three Zipcode packings of small disks:
1!zipdemo to 4!zipdemo (a four-pack), 1!!sixdemo to 6!!sixdemo (a six-pack)
and x!filedemo with a!filedemo, b!filedemo (a file-pack). Deterministic.

Four-pack:

Part k holds the sectors of its tracks (1-8, 9-16, 17-25, 26-35) behind a
2-byte load address (0x03FE for part 1, which then carries the 2-byte disk
ID; 0x0400 for the others). Each sector is one record: its track, with the
packing in bits 6-7, and its number, then
  00  the 256 bytes as they are,
  01  one byte that fills the sector,
  10  a length L, a marker byte M and L bytes in which M, a count and a
      value stand for that many copies of the value.
The records come in the order the C64 packer reads them, every other
sector of a track first.

Six-pack: part k holds tracks 1-6, 7-12, 13-18, 19-25, 26-32, 33-40 of a
40-track disk behind FF 03 and 0x29 (0x24 for 35 tracks). Per track a
256-byte descriptor (the GCR header blocks of its sectors, 10 bytes each;
byte 255 the sectors stored) and each stored sector's GCR data block, 326
bytes with its last 70 first, in the order the drive reads them: each 8
sectors on from the last, or the next free one. Tracks that hold nothing
are stored without sectors.

File-pack: x!NAME, a BASIC program at 0x0801, holds the part count at
0x1FF, the file count at 0x200 and from 0x201 21-byte entries (name,
type letter | 0x80, blocks, first track and sector). Each part begins with
FF 03 and its count of block records; a record packs a block's 254 data
bytes as the four-pack packs a sector, behind its link: the next track
(0 for a file's last block, with the packing in bits 6-7) and sector (in a
last block, its last used index)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_disk  # noqa: E402
from cbm_disk import GCR_CODES, SECTOR, d1541, Disk  # noqa: E402

PART_TRACKS = [(1, 8), (9, 16), (17, 25), (26, 35)]
DISK_ID = b"ZD"
MIN_RUN = 4

FILES = [
    ("ZIPPED INTRO", make_disk.TYPES["PRG"], make_disk.program(21, 1500)),
    ("ZIPPED GAME", make_disk.TYPES["PRG"], make_disk.program(22, 9000)),
    ("EMPTY LEVEL", make_disk.TYPES["SEQ"], bytes(2000)),
    ("CREDITS", make_disk.TYPES["SEQ"], make_disk.text(["packed by make_zipcode.py"])),
]


def packed_runs(block):
    """The run-length record body, or None when it is no shorter."""
    free = [v for v in range(256) if v not in block]
    if not free:
        return None
    marker = free[0]
    body = bytearray()
    i = 0
    while i < len(block):
        run = 1
        while i + run < len(block) and block[i + run] == block[i]:
            run += 1
        if run >= MIN_RUN:
            body += bytes([marker, run, block[i]])
        else:
            body += block[i:i + run]
        i += run
    if len(body) + 2 >= len(block):
        return None
    return bytes([len(body), marker]) + bytes(body)


def record(track, number, block):
    """A block's record behind its track (or link track) and sector bytes."""
    if block.count(block[0]) == len(block):
        return bytes([0x40 | track, number, block[0]])
    runs = packed_runs(block)
    if runs is not None:
        return bytes([0x80 | track, number]) + runs
    return bytes([track, number]) + block


def sector_order(count):
    half = (count + 1) // 2
    return [k // 2 if k % 2 == 0 else half + k // 2 for k in range(count)]


def write(out, name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def four_pack(out):
    drive = d1541()
    disk = Disk(drive).format("ZIPCODE DEMO", DISK_ID.decode(), FILES)
    for k, (first, last) in enumerate(PART_TRACKS, 1):
        part = bytearray(b"\xfe\x03" + DISK_ID if k == 1 else b"\x00\x04")
        for track in range(first, last + 1):
            for number in sector_order(drive.sectors_on(track)):
                start = drive.offset(track, number)
                part += record(track, number, disk[start:start + SECTOR])
        write(out, "%d!zipdemo" % k, part)


SIX_TRACKS = 40
SIX_PARTS = [(1, 6), (7, 12), (13, 18), (19, 25), (26, 32), (33, SIX_TRACKS)]
SIX_ID = b"SX"
# The files fit on track 17: with the directory's track 18 the only tracks
# stored with their sectors, for the tests list the example once for each
# of its bytes cut or changed.
SIX_FILES = [
    ("SIX INTRO", make_disk.TYPES["PRG"], make_disk.program(31, 700), 17),
    ("SIX GAME", make_disk.TYPES["PRG"], make_disk.program(32, 2000), 17),
    ("SIX NOTES", make_disk.TYPES["SEQ"], make_disk.text(["packed by make_zipcode.py"]), 17),
]


def gcr(data):
    """The GCR bytes of whole groups of four bytes."""
    bits = []
    for byte in data:
        for nibble in (byte >> 4, byte & 15):
            bits += [(GCR_CODES[nibble] >> (4 - k)) & 1 for k in range(5)]
    out = bytearray(len(bits) // 8)
    for i, b in enumerate(bits):
        out[i >> 3] |= b << (7 - (i & 7))
    return bytes(out)


def read_order(count):
    order, taken, s = [], set(), 0
    for _ in range(count):
        while s in taken:
            s = (s + 1) % count
        order.append(s)
        taken.add(s)
        s = (s + 8) % count
    return order


def six_pack(out):
    drive = d1541(SIX_TRACKS)
    disk = Disk(drive).format("SIX-PACK DEMO", SIX_ID.decode(), SIX_FILES)
    for k, (first, last) in enumerate(SIX_PARTS, 1):
        part = bytearray(b"\xff\x03" + bytes([0x29 if SIX_TRACKS == 40 else 0x24]))
        for track in range(first, last + 1):
            n = drive.sectors_on(track)
            sectors = [disk[drive.offset(track, s):drive.offset(track, s) + SECTOR]
                       for s in range(n)]
            stored = n if any(any(s) for s in sectors) else 0
            descriptor = bytearray(256)
            for s in range(n):
                check = s ^ track ^ SIX_ID[1] ^ SIX_ID[0]
                descriptor[10 * s:10 * s + 10] = gcr(
                    bytes([0x08, check, s, track, SIX_ID[1], SIX_ID[0], 0x0F, 0x0F]))
            descriptor[255] = stored
            part += descriptor
            for s in read_order(n)[:stored]:
                data_check = 0
                for byte in sectors[s]:
                    data_check ^= byte
                block = gcr(bytes([0x07]) + sectors[s] + bytes([data_check, 0, 0])) + b"\x55"
                part += block[-70:] + block[:-70]
        write(out, "%d!!sixdemo" % k, part)


FILE_PACK_FILES = [
    ("FILED INTRO", "P", make_disk.program(41, 1200)),
    ("FILED LEVEL", "S", bytes(800)),
    ("FILED TEXT", "S", make_disk.text(["a file-pack", "packed     by     make_zipcode.py"] * 20)),
    ("FILED TUNE", "U", make_disk.noise(42, 254)),
]
RECORDS_PER_PART = 8


def file_pack(out):
    records, entries = [], []
    for index, (name, letter, content) in enumerate(FILE_PACK_FILES):
        blocks = max(1, (len(content) + 253) // 254)
        for b in range(blocks):
            piece = content[254 * b:254 * (b + 1)]
            block = piece + bytes(254 - len(piece))
            if b + 1 < blocks:
                records.append(record(17, b % 21, block))
            else:
                records.append(record(0, len(piece) + 1, block))
        raw = name.encode("ascii")
        entries.append(raw + bytes([0xA0]) * (16 - len(raw)) + bytes([ord(letter) | 0x80])
                       + blocks.to_bytes(2, "little") + bytes([17, index]))
    parts = [records[i:i + RECORDS_PER_PART] for i in range(0, len(records), RECORDS_PER_PART)]
    for k, part in enumerate(parts):
        write(out, "%s!filedemo" % chr(ord("a") + k),
              b"\xff\x03" + bytes([len(part)]) + b"".join(part))
    # A BASIC line (10 SYS2061) in front of the lister's code, which is no
    # concern of a listing.
    lister = bytearray(b"\x01\x08\x0b\x08\x0a\x00\x9e2061\x00\x00\x00")
    lister += bytes([0xEA]) * (0x1FF - len(lister))
    write(out, "x!filedemo", bytes(lister) + bytes([len(parts), len(entries)]) + b"".join(entries))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    four_pack(out)
    six_pack(out)
    file_pack(out)


if __name__ == "__main__":
    main()
