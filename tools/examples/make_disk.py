#!/usr/bin/env python3
"""make_disk.py OUTDIR: writes disk.d64 and disk.x64, two 35-track 1541 disk
images with a BAM, a header sector at 18/0 and a directory of more than eight
files, so that the directory chain runs over two sectors. Deterministic."""
import os
import sys

SECTOR = 256
TRACKS = 35
DIR_TRACK = 18
DIR_INTERLEAVE = 3
FILE_INTERLEAVE = 10
PAD = 0xA0
TYPES = {"DEL": 0x80, "SEQ": 0x81, "PRG": 0x82, "USR": 0x83}
LOCKED = 0x40


def sectors_on(track):
    if track <= 17:
        return 21
    if track <= 24:
        return 19
    if track <= 30:
        return 18
    return 17


def offset(track, sector):
    return (sum(sectors_on(t) for t in range(1, track)) + sector) * SECTOR


def petscii_name(text):
    raw = text.encode("ascii")
    return raw + bytes([PAD]) * (16 - len(raw))


class Disk:
    def __init__(self):
        self.data = bytearray(offset(TRACKS + 1, 0))
        self.used = set()

    def sector(self, track, sector):
        start = offset(track, sector)
        return memoryview(self.data)[start:start + SECTOR]

    def take(self, track, sector):
        assert (track, sector) not in self.used
        self.used.add((track, sector))

    def file_sectors(self, count):
        """The next `count` free sectors, filling tracks outward from the
        directory track (17, 19, 16, 20, ...) with the usual interleave."""
        order = []
        for step in range(1, TRACKS):
            for track in (DIR_TRACK - step, DIR_TRACK + step):
                if 1 <= track <= TRACKS:
                    order.append(track)
        chosen = []
        for track in order:
            n = sectors_on(track)
            sector = 0
            while len(chosen) < count:
                free = [(sector + i) % n for i in range(n)
                        if (track, (sector + i) % n) not in self.used]
                if not free:
                    break
                self.take(track, free[0])
                chosen.append((track, free[0]))
                sector = (free[0] + FILE_INTERLEAVE) % n
            if len(chosen) == count:
                return chosen
        raise SystemExit("disk full")

    def write_file(self, content):
        """Writes the bytes as a block chain; returns (track, sector, blocks)."""
        blocks = max(1, (len(content) + 253) // 254)
        chain = self.file_sectors(blocks)
        for i, (track, sector) in enumerate(chain):
            piece = content[i * 254:(i + 1) * 254]
            block = self.sector(track, sector)
            if i + 1 < len(chain):
                block[0], block[1] = chain[i + 1]
            else:
                block[0], block[1] = 0, len(piece) + 1
            block[2:2 + len(piece)] = piece
        return chain[0][0], chain[0][1], blocks

    def format(self, disk_name, disk_id, files):
        self.take(DIR_TRACK, 0)
        entries = []
        for name, kind, content in files:
            track, sector, blocks = self.write_file(content)
            entries.append((name, kind, track, sector, blocks))

        dir_count = (len(entries) + 7) // 8
        dir_sectors = [(DIR_TRACK, 1 + DIR_INTERLEAVE * i) for i in range(dir_count)]
        for ts in dir_sectors:
            self.take(*ts)
        for d, (track, sector) in enumerate(dir_sectors):
            block = self.sector(track, sector)
            if d + 1 < len(dir_sectors):
                block[0], block[1] = dir_sectors[d + 1]
            else:
                block[0], block[1] = 0, 0xFF
            for k, (name, kind, ftrack, fsector, blocks) in enumerate(entries[8 * d:8 * d + 8]):
                e = 32 * k
                block[e + 2] = kind
                block[e + 3], block[e + 4] = ftrack, fsector
                block[e + 5:e + 21] = petscii_name(name)
                block[e + 30:e + 32] = blocks.to_bytes(2, "little")

        header = self.sector(DIR_TRACK, 0)
        header[0], header[1] = dir_sectors[0]
        header[2] = 0x41
        header[3] = 0x00
        for track in range(1, TRACKS + 1):
            n = sectors_on(track)
            free = [s for s in range(n) if (track, s) not in self.used]
            bitmap = sum(1 << s for s in free)
            header[4 * track:4 * track + 4] = bytes([len(free)]) + bitmap.to_bytes(3, "little")
        header[0x90:0xA0] = petscii_name(disk_name)
        header[0xA0:0xA2] = bytes([PAD, PAD])
        header[0xA2:0xA4] = disk_id.encode("ascii")
        header[0xA4] = PAD
        header[0xA5:0xA7] = b"2A"
        header[0xA7:0xAB] = bytes([PAD]) * 4
        return bytes(self.data)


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


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "disk.d64"), "wb") as f:
        f.write(Disk().format("EXAMPLE DISK", "EX", D64_FILES))
    with open(os.path.join(out, "disk.x64"), "wb") as f:
        f.write(x64_header() + Disk().format("X64 EXAMPLE", "X6", X64_FILES))


if __name__ == "__main__":
    main()
