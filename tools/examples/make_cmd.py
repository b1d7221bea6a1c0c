#!/usr/bin/env python3
"""make_cmd.py OUTDIR: writes cmd.d2m, a CMD FD2000 image holding a 1541 partition, a native
partition with nested subdirectories and a 1581 partition, each listed as a listing of its own;
cmd.d1m and cmd.d4m, FD images of the other two sizes with a partition each; and disk.dnp, a native
partition of one track alone, with a subdirectory. Deterministic."""
import os
import sys

from cbm_disk import D1581, PAD, SECTOR, TYPES, Disk, d1541, petscii_name
from make_disk import noise, program, text

TRACK_SECTORS = 256
# Each FD image's size and the offset of its system area.
D1M = (829440, 0xC8000)
D2M = (1658880, 0x190000)
D4M = (3317760, 0x320000)
BLOCK = 512
DIR_TYPE = 0x86
NATIVE, P1541, P1581 = 1, 2, 4


class Native:
    """A native partition of `tracks` tracks of 256 sectors: the root header at 1/1, the BAM from
    1/2 on (8 tracks of 256 bits to a sector, a set bit a free sector) and the root directory at
    1/34. Files and subdirectories take the next free sectors in order."""

    def __init__(self, tracks, disk_name, disk_id):
        self.tracks = tracks
        self.data = bytearray(tracks * TRACK_SECTORS * SECTOR)
        self.used = set()
        self.next = (1, 0)
        for s in range(35):
            self.take((1, s))
        self.header((1, 1), (1, 34), disk_name, disk_id)
        bam = self.sector((1, 2))
        bam[2], bam[3] = ord("H"), 0xB7
        bam[4:6] = disk_id.encode("ascii")
        bam[6], bam[8] = 0xC0, tracks

    def sector(self, ts):
        start = ((ts[0] - 1) * TRACK_SECTORS + ts[1]) * SECTOR
        return memoryview(self.data)[start:start + SECTOR]

    def take(self, ts):
        self.used.add(ts)

    def free_sector(self):
        track, sector = self.next
        while (track, sector) in self.used:
            sector += 1
            if sector == TRACK_SECTORS:
                track, sector = track + 1, 0
        if track > self.tracks:
            raise SystemExit("partition full")
        self.take((track, sector))
        self.next = (track, sector)
        return track, sector

    def header(self, at, first_dir, name, disk_id):
        h = self.sector(at)
        h[0], h[1] = first_dir
        h[2] = ord("H")
        h[4:20] = petscii_name(name)
        h[20], h[21] = PAD, PAD
        h[22:24] = disk_id.encode("ascii")
        h[24] = PAD
        h[25:27] = b"1H"
        h[27:29] = bytes([PAD, PAD])
        h[32], h[33] = at
        self.sector(first_dir)[1] = 0xFF

    def write_file(self, content):
        blocks = max(1, (len(content) + 253) // 254)
        chain = [self.free_sector() for _ in range(blocks)]
        for i, ts in enumerate(chain):
            piece = content[i * 254:(i + 1) * 254]
            block = self.sector(ts)
            block[2:2 + len(piece)] = piece
            if i + 1 < len(chain):
                block[0], block[1] = chain[i + 1]
            else:
                block[0], block[1] = 0, len(piece) + 1
        return chain[0], blocks

    def directory(self, at, entries):
        """Writes the entries (name, type byte, content or a list of entries for a
        subdirectory) into the directory whose first sector is `at`."""
        records = []
        for name, kind, content in entries:
            if kind == DIR_TYPE:
                head, first = self.free_sector(), self.free_sector()
                self.header(head, first, name, "01")
                self.directory(first, content)
                records.append((name, kind, head, 2))
            else:
                first, blocks = self.write_file(content)
                records.append((name, kind, first, blocks))
        sectors = [at] + [self.free_sector() for _ in range((len(records) - 1) // 8)]
        for d, ts in enumerate(sectors):
            block = self.sector(ts)
            block[0], block[1] = sectors[d + 1] if d + 1 < len(sectors) else (0, 0xFF)
            for k, (name, kind, first, blocks) in enumerate(records[8 * d:8 * d + 8]):
                e = 32 * k
                block[e + 2] = kind
                block[e + 3], block[e + 4] = first
                block[e + 5:e + 21] = petscii_name(name)
                block[e + 30:e + 32] = blocks.to_bytes(2, "little")

    def finish(self, entries):
        self.directory((1, 34), entries)
        for track in range(1, self.tracks + 1):
            bam = self.sector((1, 2 + track // 8))
            at = (track % 8) * 32
            for s in range(TRACK_SECTORS):
                if (track, s) not in self.used:
                    bam[at + s // 8] |= 0x80 >> (s % 8)
        return bytes(self.data)


WORK = [
    ("README", TYPES["SEQ"], text(["a native partition", "made by make_cmd.py"])),
    ("EDITOR", TYPES["PRG"], program(41, 3000)),
    ("SOURCES", DIR_TYPE, [
        ("MAIN.S", TYPES["SEQ"], noise(42, 5000)),
        ("OLD", DIR_TYPE, [("MAIN.S 1", TYPES["SEQ"], noise(43, 700))]),
        ("MACROS.S", TYPES["SEQ"], noise(44, 1200)),
    ]),
    ("EMPTY", DIR_TYPE, []),
]

GAMES = [
    ("MENU", TYPES["PRG"], program(45, 900)),
    ("RACER", TYPES["PRG"], program(46, 12000)),
    ("HISCORES", TYPES["SEQ"], noise(47, 100)),
]

TOOLS = [
    ("COPIER", TYPES["PRG"], program(48, 4000)),
    ("MONITOR", TYPES["PRG"], program(49, 6000)),
]

DNP_FILES = [
    ("START", TYPES["PRG"], program(51, 2000)),
    ("DATA", DIR_TYPE, [("LEVELS", TYPES["USR"], noise(52, 1800))]),
    ("NOTES", TYPES["SEQ"], text(["one track", "of a native partition"])),
]


def fd_image(geometry, partitions):
    """An FD image of `geometry` (size, system area): the partitions (type, name, bytes) one after
    the other from block 0, their table in the system area."""
    size, system = geometry
    image = bytearray(size)
    image[system + 0x5F0:system + 0x600] = b"CMD FD SERIES   "
    table = system + 0x800
    image[table:table + 3] = bytes([1, 1, 0xFF])
    image[table + 5:table + 21] = petscii_name("SYSTEM")
    block = 0
    for k, (kind, name, data) in enumerate(partitions, start=1):
        blocks = (len(data) + BLOCK - 1) // BLOCK
        image[block * BLOCK:block * BLOCK + len(data)] = data
        slot = table + 32 * k
        image[slot + 2] = kind
        image[slot + 5:slot + 21] = petscii_name(name)
        image[slot + 21:slot + 24] = block.to_bytes(3, "big")
        image[slot + 29:slot + 32] = blocks.to_bytes(3, "big")
        block += blocks
    return bytes(image)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    images = [
        ("cmd.d2m", fd_image(D2M, [
            (P1541, "GAMES", Disk(d1541()).format("GAMES", "G1", GAMES)),
            (NATIVE, "WORK", Native(2, "WORK", "W1").finish(WORK)),
            (P1581, "TOOLS", Disk(D1581).format("TOOLS", "T8", TOOLS)),
        ])),
        ("cmd.d1m", fd_image(D1M, [(P1541, "GAMES", Disk(d1541()).format("GAMES", "G1", GAMES))])),
        ("cmd.d4m", fd_image(D4M, [(NATIVE, "DNP", Native(1, "DNP", "N1").finish(DNP_FILES))])),
        ("disk.dnp", Native(1, "DNP EXAMPLE", "DN").finish(DNP_FILES)),
    ]
    for name, data in images:
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
