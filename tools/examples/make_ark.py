#!/usr/bin/env python3
"""make_ark.py OUTDIR: writes tools.ark, a small Arkive of three files, for trying lumbo.

An Arkive has no signature. Byte 0 is the number of files; then one 29-byte
record per file: the CBM type byte (bit 7 set for a closed file), the last
block's last-byte position (bytes in the last block plus one), the name
padded to 16 with shifted blanks, 9 bytes of REL data (the record length
first) and the size in blocks. The files' data follows from the first
254-byte block boundary behind the records, each file on whole blocks. A REL
file's blocks count its side sectors (one per 120 data blocks), of which the
archive keeps only the last, behind the data."""
import os
import struct
import sys

BLOCK = 254
RECORD_SIZE = 29
PRG, SEQ, REL = 0x82, 0x81, 0x84


def payload(seed, length):
    """Deterministic file bytes."""
    return bytes((seed * 31 + i * 7) & 0xFF for i in range(length))


def data_blocks(length):
    return max(1, (length + BLOCK - 1) // BLOCK)


def record(name, file_type, data, record_length):
    blocks = data_blocks(len(data))
    if file_type == REL:
        blocks += (blocks + 119) // 120
    last = len(data) - (data_blocks(len(data)) - 1) * BLOCK + 1
    rel = bytes([record_length]) + bytes(8)
    return (bytes([file_type, last]) + name.encode("ascii").ljust(16, b"\xa0") + rel
            + struct.pack("<H", blocks))


def stored(file_type, data):
    """The file's blocks in the archive; a REL file ends with its side sector."""
    body = data.ljust(data_blocks(len(data)) * BLOCK, b"\0")
    if file_type == REL:
        side_sector = bytes([0, 10]) + bytes(BLOCK - 2)
        body += side_sector
    return body


def main():
    out = sys.argv[1]
    files = [
        ("PACKER", PRG, b"\x01\x08" + payload(1, 700), 0),
        ("README", SEQ, b"LIST ME WITH LUMBO\r" * 20, 0),
        ("ADDRESSES", REL, payload(3, 400), 10),
    ]
    head = bytes([len(files)]) + b"".join(record(n, t, d, r) for n, t, d, r in files)
    head = head.ljust((len(head) + BLOCK - 1) // BLOCK * BLOCK, b"\0")
    body = b"".join(stored(t, d) for _, t, d, _ in files)
    with open(os.path.join(out, "tools.ark"), "wb") as f:
        f.write(head + body)


if __name__ == "__main__":
    main()
