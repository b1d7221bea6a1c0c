#!/usr/bin/env python3
"""make_nib.py OUTDIR: writes disk.nib, the raw track reads of a small 1541 disk as a nibbler takes
them (each read begins part-way round its track and runs on past one revolution, so that its first
sector is cut at the start and comes again whole near the end; syncs of other than whole bytes move
the blocks off the byte boundaries), holding only track 18, where the directory and the files lie, an odd
half-track that the reader passes over and an unformatted track; and disk.nbz, the same NIB
compressed. Small, so that the tests that change every byte the listing reads stay quick.
Deterministic."""
import os
import sys

from cbm_disk import TYPES, Disk, d1541, gcr_track, petscii_name

SIGNATURE = b"MNIB-1541-RAW"
READ_SIZE = 8192
HEADER_SIZE = 0x100


def noise(seed, length):
    """Deterministic filler bytes from a small linear congruential generator."""
    out = bytearray()
    state = seed
    for _ in range(length):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(state >> 16 & 0xFF)
    return bytes(out)


# All on track 18, beside the directory, as some copiers lay out a disk.
FILES = [
    ("NIB LOADER", TYPES["PRG"], b"\x01\x08" + noise(71, 900)),
    ("NIB GAME", TYPES["PRG"], b"\x01\x08" + noise(72, 2000)),
    ("NIB NOTES", TYPES["SEQ"], b"A DISK AS THE HEAD READS IT\r"),
]


def one_track_disk(drive):
    """A disk whose header, directory sector and files are all on track 18."""
    disk = Disk(drive)
    disk.take(18, 0)
    disk.take(18, 1)
    directory = disk.sector(18, 1)
    directory[0], directory[1] = 0, 0xFF
    for k, (name, kind, content) in enumerate(FILES):
        track, sector, blocks = disk.write_file(content, near=18)
        assert track == 18
        e = 32 * k
        directory[e + 2] = kind
        directory[e + 3], directory[e + 4] = track, sector
        directory[e + 5:e + 21] = petscii_name(name)
        directory[e + 30:e + 32] = blocks.to_bytes(2, "little")
    disk.write_header("NIB EXAMPLE", "NB", (18, 1))
    return disk


def raw_read(ring, start):
    """READ_SIZE bytes read off the ring of GCR bytes from byte `start` on, round again as needed."""
    out = bytearray()
    while len(out) < READ_SIZE:
        out += ring[start:] + ring[:start]
    return bytes(out[:READ_SIZE])


def nib_image(reads):
    """A NIB of (half-track number, read bytes) pairs in that order."""
    header = bytearray(HEADER_SIZE)
    header[0:13] = SIGNATURE
    header[13] = 3
    for k, (half_track, _) in enumerate(reads):
        header[16 + 2 * k] = half_track
        header[17 + 2 * k] = 0x03
    return bytes(header) + b"".join(data for _, data in reads)


def put_number(out, value):
    """A number in 7-bit groups, the most significant first, bit 7 on all but the last."""
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append(value & 0x7F | 0x80)
        value >>= 7
    out += bytes(reversed(groups))


def nbz_compress(data, min_match=5, window=1 << 16):
    """The NBZ stream of `data`: the least used byte as the marker, then literals and copies found
    through the last place each 4 bytes were seen."""
    counts = [0] * 256
    for b in data:
        counts[b] += 1
    marker = counts.index(min(counts))
    out = bytearray([marker])
    last = {}
    i = 0
    while i < len(data):
        key = data[i:i + 4]
        j = last.get(key)
        last[key] = i
        length = 0
        if j is not None and i - j <= window:
            while i + length < len(data) and data[j + length] == data[i + length]:
                length += 1
        if length >= min_match:
            out.append(marker)
            put_number(out, length)
            put_number(out, i - j)
            for k in range(i + 1, i + length):
                last[data[k:k + 4]] = k
            i += length
            continue
        out.append(data[i])
        if data[i] == marker:
            out.append(0)
        i += 1
    return bytes(out)


def nib_of_d64(image, drive, disk_id=b"00"):
    """The NIB of a 1541 disk image: every track read from a turned start, its syncs 40 + (track mod
    8) bits long."""
    reads = []
    for track in range(1, drive.tracks + 1):
        n = drive.sectors_on(track)
        sectors = [image[drive.offset(track, s):drive.offset(track, s) + 256] for s in range(n)]
        ring = gcr_track(sectors, track, disk_id, 40 + track % 8)
        reads.append((2 * track, raw_read(ring, 1000 + 97 * track)))
    return nib_image(reads)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    drive = d1541()
    disk = one_track_disk(drive)
    image = bytes(disk.data)
    tracks = sorted({t for t, _ in disk.used})
    reads = []
    for track in tracks:
        n = drive.sectors_on(track)
        sectors = [image[drive.offset(track, s):drive.offset(track, s) + 256] for s in range(n)]
        ring = gcr_track(sectors, track, b"NB", 40 + track % 8)
        # An odd half-track before track 18, holding its sectors with other bytes: not read.
        if track == 18:
            wrong = [bytes([0xE5 ^ s]) * 256 for s in range(n)]
            reads.append((2 * track - 1, raw_read(gcr_track(wrong, track, b"NB"), 0)))
        reads.append((2 * track, raw_read(ring, 1000 + 97 * track)))
    # An unformatted track: no sync anywhere.
    reads.append((2 * 30, bytes(READ_SIZE)))
    nib = nib_image(reads)
    with open(os.path.join(out, "disk.nib"), "wb") as f:
        f.write(nib)
    with open(os.path.join(out, "disk.nbz"), "wb") as f:
        f.write(nbz_compress(nib))


if __name__ == "__main__":
    main()
