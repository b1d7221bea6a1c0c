"""arc_pack.py: packs C64 ARC members by each of their methods, for the
examples and the tests' archives.

A member is its header (version 1, or 2 with record length and date), the
packed data, and filler up to the member's last 254-byte block. The methods:
0 stored, 1 packed (runs), 2 squeezed (Huffman), 3 crunched (runs, then LZW),
4 squashed (runs, then Huffman), 5 crunched in one pass (as 3, with the
checksum and length after the end code). Bits fill each byte lowest first;
LZW codes go highest bit first."""
import heapq
import struct

BLOCK = 254
RUN_MARKER = 0xFE
END_CODE = 256
FIRST_FREE_CODE = 258
TABLE_SIZE = 4096


def checksum(data, version):
    """Version 1 adds the bytes; version 2 adds each byte XOR its position
    (from 1, modulo 256). Both in 16 bits."""
    total = 0
    for i, b in enumerate(data):
        total += b if version == 1 else b ^ ((i + 1) & 0xFF)
    return total & 0xFFFF


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.bits = 0
        self.count = 0

    def bit(self, b):
        self.bits |= (b & 1) << self.count
        self.count += 1
        if self.count == 8:
            self.out.append(self.bits)
            self.bits = self.count = 0

    def low_first(self, value, width):
        for i in range(width):
            self.bit(value >> i)

    def high_first(self, value, width):
        for i in reversed(range(width)):
            self.bit(value >> i)

    def data(self):
        return bytes(self.out) + (bytes([self.bits]) if self.count else b"")


def runs(data, marker, version):
    """Runs of three or more, and every marker byte, become marker, count,
    byte; a count of 0 is the longest run a version allows."""
    longest = 255 if version == 1 else 256
    out = bytearray()
    i = 0
    while i < len(data):
        b = data[i]
        n = 1
        while i + n < len(data) and data[i + n] == b and n < longest:
            n += 1
        if n >= 3 or b == marker:
            out += bytes([marker, n & 0xFF, b])
        else:
            out += bytes([b] * n)
        i += n
    return bytes(out)


def code_lengths(symbols):
    """Huffman code lengths by frequency; a lone symbol gets one bit."""
    freq = [0] * 256
    for s in symbols:
        freq[s] += 1
    heap = [(f, [s]) for s, f in enumerate(freq) if f]
    lengths = [0] * 256
    if len(heap) == 1:
        lengths[heap[0][1][0]] = 1
        return lengths
    heapq.heapify(heap)
    while len(heap) > 1:
        fa, a = heapq.heappop(heap)
        fb, b = heapq.heappop(heap)
        for s in a + b:
            lengths[s] += 1
        heapq.heappush(heap, (fa + fb, sorted(a + b)))
    return lengths


def huffman(symbols):
    """The table (per byte value 5 bits of length, then the code's bits in
    the order they are read), then the codes."""
    lengths = code_lengths(symbols)
    assert max(lengths) <= 23
    codes = {}
    code = 0
    for length in range(1, 24):
        for s in range(256):
            if lengths[s] == length:
                codes[s] = (code, length)
                code += 1
        code <<= 1
    w = BitWriter()
    for s in range(256):
        w.low_first(lengths[s], 5)
        if lengths[s]:
            w.high_first(*codes[s])
    for s in symbols:
        w.high_first(*codes[s])
    return w.data()


class CodeWriter:
    """LZW codes: 9 bits for the first 254, 10 for the next 512, 11 for the
    next 1024, then 12."""

    def __init__(self):
        self.w = BitWriter()
        self.width = 9
        self.left = 254
        self.next_left = 512

    def code(self, c):
        self.w.high_first(c, self.width)
        if self.width < 12:
            self.left -= 1
            if self.left == 0:
                self.width += 1
                self.left = self.next_left
                self.next_left <<= 1


def lzw(symbols, trailer=None):
    """LZW codes ending in code 256; `trailer` (checksum, length) follows
    the end code of a one-pass crunch."""
    out = CodeWriter()
    table = {bytes([i]): i for i in range(256)}
    free = FIRST_FREE_CODE
    w = b""
    for s in symbols:
        ws = w + bytes([s])
        if ws in table:
            w = ws
            continue
        out.code(table[w])
        if free < TABLE_SIZE:
            table[ws] = free
            free += 1
        w = bytes([s])
    if w:
        out.code(table[w])
    out.code(END_CODE)
    if trailer:
        check, length = trailer
        out.w.high_first(check, 16)
        out.w.high_first(length, 24)
        out.w.high_first(0, 16)
    return out.w.data()


def least_used_byte(data):
    freq = [0] * 256
    for b in data:
        freq[b] += 1
    return min(range(256), key=lambda b: (freq[b], b))


def pack(data, method, version):
    if method == 0:
        return data
    if method == 1:
        marker = least_used_byte(data) if version == 1 else RUN_MARKER
        return bytes([marker]) + runs(data, marker, version)
    if method == 2:
        return huffman(data)
    if method == 3:
        return lzw(runs(data, RUN_MARKER, version))
    if method == 4:
        return huffman(runs(data, RUN_MARKER, version))
    if method == 5:
        return lzw(runs(data, RUN_MARKER, version), (checksum(data, version), len(data)))
    raise ValueError("method %d" % method)


def member(name, ftype, method, data, version=2, record_length=0, date=0):
    """One member: header, packed data, filler up to its last block. The
    filler holds no 01 or 02, so nothing in it looks like a header."""
    header = struct.pack("<BBH", version, method, checksum(data, version))
    header += struct.pack("<I", len(data))[:3]
    packed = pack(data, method, version)
    tail = bytes([ord(ftype), len(name)]) + name
    if version == 2:
        tail += struct.pack("<BH", record_length, date)
    size = len(header) + 2 + len(tail) + len(packed)
    blocks = (size + BLOCK - 1) // BLOCK
    body = header + struct.pack("<H", blocks) + tail + packed
    return body.ljust(blocks * BLOCK, b"\x00")
