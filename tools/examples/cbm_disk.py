"""Disk images of the Commodore drives, for the examples and the benchmark: the drives' geometries, a
disk that lays files out as block chains with its directory and BAM, and the GCR coding of a 1541
or 1571 disk's tracks as a G64 or G71 image. Deterministic; imported by make_disk.py and
bench/run.py."""
import struct

SECTOR = 256
PAD = 0xA0
TYPES = {"DEL": 0x80, "SEQ": 0x81, "PRG": 0x82, "USR": 0x83, "REL": 0x84, "CBM": 0x85}
LOCKED = 0x40


class Drive:
    """A drive's tracks and zones (first track, sectors), its header and directory sectors and the
    tracks of one side (beyond them the zones repeat)."""

    def __init__(self, name, tracks, zones, header, fmt, first_dir, dir_interleave,
                 file_interleave, side_tracks=None):
        self.name = name
        self.tracks = tracks
        self.zones = zones
        self.header = header
        self.format = fmt
        self.first_dir = first_dir
        self.dir_interleave = dir_interleave
        self.file_interleave = file_interleave
        self.side_tracks = side_tracks or tracks
        self.before = [0, 0]
        for t in range(1, tracks + 1):
            self.before.append(self.before[-1] + self.sectors_on(t))

    def sectors_on(self, track):
        on_side = (track - 1) % self.side_tracks + 1
        count = 0
        for first, sectors in self.zones:
            if first <= on_side:
                count = sectors
        return count

    def offset(self, track, sector):
        return (self.before[track] + sector) * SECTOR

    def total_sectors(self):
        return self.before[self.tracks + 1]


ZONES_1541 = [(1, 21), (18, 19), (25, 18), (31, 17)]
# DOS 1 of the 2040 and 3040: one sector more on tracks 18 to 24.
ZONES_2040 = [(1, 21), (18, 20), (25, 18), (31, 17)]
ZONES_8050 = [(1, 29), (40, 27), (54, 25), (65, 23)]


def d1541(tracks=35):
    return Drive("1541", tracks, ZONES_1541, (18, 0), 0x41, (18, 1), 3, 10)


D1571 = Drive("1571", 70, ZONES_1541, (18, 0), 0x41, (18, 1), 3, 6, side_tracks=35)
D2040 = Drive("2040", 35, ZONES_2040, (18, 0), 0x01, (18, 1), 3, 10)
D1581 = Drive("1581", 80, [(1, 40)], (40, 0), 0x44, (40, 3), 1, 1)
D8050 = Drive("8050", 77, ZONES_8050, (39, 0), 0x43, (39, 1), 3, 10)
D8250 = Drive("8250", 154, ZONES_8050, (39, 0), 0x43, (39, 1), 3, 10, side_tracks=77)


def petscii_name(text):
    raw = text.encode("ascii")
    return raw + bytes([PAD]) * (16 - len(raw))


class Disk:
    def __init__(self, drive):
        self.drive = drive
        self.data = bytearray(drive.total_sectors() * SECTOR)
        self.used = set()

    def sector(self, track, sector):
        start = self.drive.offset(track, sector)
        return memoryview(self.data)[start:start + SECTOR]

    def take(self, track, sector):
        assert (track, sector) not in self.used
        self.used.add((track, sector))

    def file_sectors(self, count, near=None):
        """The next `count` free sectors, filling tracks outward from the directory track (or from
        track `near`) with the drive's interleave."""
        drive = self.drive
        centre = near or drive.first_dir[0]
        order = [near] if near else []
        for step in range(1, drive.tracks):
            for track in (centre - step, centre + step):
                if 1 <= track <= drive.tracks and track not in self.reserved():
                    order.append(track)
        chosen = []
        for track in order:
            n = drive.sectors_on(track)
            sector = 0
            while len(chosen) < count:
                free = [(sector + i) % n for i in range(n)
                        if (track, (sector + i) % n) not in self.used]
                if not free:
                    break
                self.take(track, free[0])
                chosen.append((track, free[0]))
                sector = (free[0] + drive.file_interleave) % n
            if len(chosen) == count:
                return chosen
        raise SystemExit("disk full")

    def reserved(self):
        """The tracks that hold the directory and the BAM, never files."""
        name = self.drive.name
        if name == "1571":
            return (18, 53)
        if name in ("8050", "8250"):
            return (38, 39)
        return (self.drive.first_dir[0],)

    def write_file(self, content, near=None):
        """Writes the bytes as a block chain; returns (track, sector, blocks)."""
        blocks = max(1, (len(content) + 253) // 254)
        chain = self.file_sectors(blocks, near)
        for i, (track, sector) in enumerate(chain):
            piece = content[i * 254:(i + 1) * 254]
            block = self.sector(track, sector)
            if i + 1 < len(chain):
                block[0], block[1] = chain[i + 1]
            else:
                block[0], block[1] = 0, len(piece) + 1
            block[2:2 + len(piece)] = piece
        return chain[0][0], chain[0][1], blocks

    def system_sectors(self):
        """The header and BAM sectors of the drive."""
        name = self.drive.name
        if name == "1571":
            # The second side's BAM track is kept whole for it.
            return [(18, 0)] + [(53, s) for s in range(self.drive.sectors_on(53))]
        if name == "1581":
            return [(40, 0), (40, 1), (40, 2)]
        if name == "8050":
            return [(39, 0), (38, 0), (38, 3)]
        if name == "8250":
            return [(39, 0), (38, 0), (38, 3), (38, 6), (38, 9)]
        return [self.drive.header]

    def format(self, disk_name, disk_id, files):
        """Lays out the files (name, type byte, content[, track to start near]), then the directory,
        the header and the BAM. A type of CBM makes a partition of the content's length in whole
        sectors."""
        drive = self.drive
        for ts in self.system_sectors():
            self.take(*ts)
        entries = []
        for entry in files:
            name, kind, content = entry[:3]
            near = entry[3] if len(entry) > 3 else None
            if kind & 7 == 5:
                track, sector, blocks = self.partition(len(content) // SECTOR, near)
            else:
                track, sector, blocks = self.write_file(content, near)
            entries.append((name, kind, track, sector, blocks))

        dir_track = drive.first_dir[0]
        dir_count = (len(entries) + 7) // 8
        dir_sectors = [(dir_track, (drive.first_dir[1] + drive.dir_interleave * i)
                        % drive.sectors_on(dir_track)) for i in range(dir_count)]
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
        self.write_header(disk_name, disk_id, dir_sectors[0])
        return bytes(self.data)

    def partition(self, sectors, near):
        """A run of whole free sectors on consecutive tracks, from the start of track `near`."""
        track, sector = near, 0
        first = (track, sector)
        for _ in range(sectors):
            self.take(track, sector)
            sector += 1
            if sector == self.drive.sectors_on(track):
                track, sector = track + 1, 0
        return first[0], first[1], sectors

    def free_map(self, track):
        n = self.drive.sectors_on(track)
        free = [s for s in range(n) if (track, s) not in self.used]
        return len(free), sum(1 << s for s in free)

    def write_header(self, disk_name, disk_id, first_dir):
        name = self.drive.name
        header = self.sector(*self.drive.header)
        if name in ("1541", "1571", "2040"):
            header[0], header[1] = first_dir
            header[2] = self.drive.format
            header[3] = 0x80 if name == "1571" else 0x00
            for track in range(1, 36):
                count, bitmap = self.free_map(track)
                header[4 * track:4 * track + 4] = bytes([count]) + bitmap.to_bytes(3, "little")
            header[0x90:0xA0] = petscii_name(disk_name)
            header[0xA0:0xA2] = bytes([PAD, PAD])
            header[0xA2:0xA4] = disk_id.encode("ascii")
            header[0xA4] = PAD
            # DOS 1 writes no DOS type of its own there.
            header[0xA5:0xA7] = bytes([PAD, PAD]) if name == "2040" else b"2A"
            header[0xA7:0xAB] = bytes([PAD]) * 4
            if name == "1571":
                side2 = self.sector(53, 0)
                for track in range(36, 71):
                    count, bitmap = self.free_map(track)
                    header[0xDD + track - 36] = count
                    side2[3 * (track - 36):3 * (track - 35)] = bitmap.to_bytes(3, "little")
        elif name == "1581":
            header[0], header[1] = first_dir
            header[2] = 0x44
            header[0x04:0x14] = petscii_name(disk_name)
            header[0x14:0x16] = bytes([PAD, PAD])
            header[0x16:0x18] = disk_id.encode("ascii")
            header[0x18] = PAD
            header[0x19:0x1B] = b"3D"
            header[0x1B:0x1D] = bytes([PAD, PAD])
            for i, (track, sector) in enumerate(((40, 1), (40, 2))):
                bam = self.sector(track, sector)
                bam[0], bam[1] = (40, 2) if i == 0 else (0, 0xFF)
                bam[2], bam[3] = 0x44, 0xBB
                bam[4:6] = disk_id.encode("ascii")
                bam[6] = 0xC0
                for j in range(40):
                    count, bitmap = self.free_map(40 * i + j + 1)
                    bam[0x10 + 6 * j:0x16 + 6 * j] = bytes([count]) + bitmap.to_bytes(5, "little")
        else:
            header[0], header[1] = 38, 0
            header[2] = 0x43
            header[0x06:0x16] = petscii_name(disk_name)
            header[0x16:0x18] = bytes([PAD, PAD])
            header[0x18:0x1A] = disk_id.encode("ascii")
            header[0x1A] = PAD
            header[0x1B:0x1D] = b"2C"
            header[0x1D:0x21] = bytes([PAD]) * 4
            bams = [s for s in self.system_sectors() if s[0] == 38]
            for i, (track, sector) in enumerate(bams):
                bam = self.sector(track, sector)
                bam[0], bam[1] = bams[i + 1] if i + 1 < len(bams) else (39, 1)
                bam[2] = 0x43
                low, high = 1 + 50 * i, min(51 + 50 * i, self.drive.tracks + 1)
                bam[4], bam[5] = low, high
                for j, track_number in enumerate(range(low, high)):
                    count, bitmap = self.free_map(track_number)
                    bam[6 + 5 * j:11 + 5 * j] = bytes([count]) + bitmap.to_bytes(4, "little")


# GCR coding of a 1541 disk as a G64 image, and of a 1571 disk as a G71.

GCR_CODES = [0b01010, 0b01011, 0b10010, 0b10011, 0b01110, 0b01111, 0b10110, 0b10111,
             0b01001, 0b11001, 0b11010, 0b11011, 0b01101, 0b11101, 0b11110, 0b10101]
# The bytes of each track at the speed of its zone.
TRACK_BYTES = [(31, 6250), (25, 6666), (18, 7142), (1, 7692)]


def track_bytes(track):
    for first, size in TRACK_BYTES:
        if track >= first:
            return size
    raise ValueError(track)


def speed_zone(track):
    return 0 if track >= 31 else 1 if track >= 25 else 2 if track >= 18 else 3


class Bits:
    def __init__(self):
        self.bits = []

    def ones(self, n):
        self.bits += [1] * n

    def gcr(self, data):
        for byte in data:
            for nibble in (byte >> 4, byte & 15):
                code = GCR_CODES[nibble]
                self.bits += [(code >> (4 - k)) & 1 for k in range(5)]

    def gap(self, n):
        self.bits += [0, 1] * (4 * n)

    def packed(self, size, wrap=0):
        """The bits as `size` bytes, padded with gap bits; with `wrap`, turned so that the last
        `wrap` bits of the last block run over the ring's end to its start."""
        if len(self.bits) > size * 8:
            raise ValueError("track too long")
        padding = size * 8 - len(self.bits)
        bits = self.bits + [0, 1] * (padding // 2) + [0] * (padding % 2)
        if wrap:
            turn = padding + wrap
            bits = bits[-turn:] + bits[:-turn]
        out = bytearray(size)
        for i, b in enumerate(bits):
            out[i >> 3] |= b << (7 - (i & 7))
        return bytes(out)


def gcr_track(sectors, track, disk_id, sync_bits=40, wrap=0, size=None):
    """The GCR bytes of a track holding `sectors` (each 256 bytes, numbered from 0). A sync of other
    than a multiple of 8 bits moves every block off the byte boundaries."""
    bits = Bits()
    for number, data in enumerate(sectors):
        check = number ^ track ^ disk_id[1] ^ disk_id[0]
        bits.ones(sync_bits)
        bits.gcr(bytes([0x08, check, number, track, disk_id[1], disk_id[0], 0x0F, 0x0F]))
        bits.gap(9)
        bits.ones(sync_bits)
        data_check = 0
        for byte in data:
            data_check ^= byte
        bits.gcr(bytes([0x07]) + bytes(data) + bytes([data_check, 0, 0]))
        bits.gap(8)
    return bits.packed(size or track_bytes(track), wrap)


SIDE_SLOTS = 84


def g64_image(tracks, side_tracks=None):
    """A G64 of 84 half-track slots from the GCR bytes of tracks 1, 2, ... (None for a missing
    track); with `side_tracks`, a G71 whose tracks after them are the second side's, from slot 84
    on."""
    sides = 2 if side_tracks else 1
    side_tracks = side_tracks or len(tracks)
    slots = SIDE_SLOTS * sides
    largest = max(len(t) for t in tracks if t is not None)
    signature = b"GCR-1571" if sides == 2 else b"GCR-1541"
    header = signature + bytes([0, slots]) + struct.pack("<H", max(largest, 7928))
    offsets, speeds, body = [0] * slots, [0] * slots, b""
    start = len(header) + 8 * slots
    for i, data in enumerate(tracks):
        if data is None:
            continue
        slot = i // side_tracks * SIDE_SLOTS + 2 * (i % side_tracks)
        offsets[slot] = start + len(body)
        speeds[slot] = speed_zone(i % side_tracks + 1)
        body += struct.pack("<H", len(data)) + data
    return (header + struct.pack("<%dI" % slots, *offsets) + struct.pack("<%dI" % slots, *speeds)
            + body)


def g64_of_d64(image, drive, disk_id=b"00", shifted=False):
    """The G64 of a 1541 disk image, or the G71 of a 1571 one. Each track's headers name it by its
    number on the disk (36 to 70 on a 1571's second side), at the speed of its zone on its side.
    With `shifted`, each track's syncs are 40 + (track mod 8) bits long and the track is turned so
    that its last sector runs over the ring's end."""
    tracks = []
    for track in range(1, drive.tracks + 1):
        n = drive.sectors_on(track)
        sectors = [image[drive.offset(track, s):drive.offset(track, s) + SECTOR] for s in range(n)]
        sync = 40 + (track % 8 if shifted else 0)
        on_side = (track - 1) % drive.side_tracks + 1
        tracks.append(gcr_track(sectors, track, disk_id, sync, 1500 if shifted else 0,
                                track_bytes(on_side)))
    two_sided = drive.side_tracks < drive.tracks
    return g64_image(tracks, drive.side_tracks if two_sided else None)
