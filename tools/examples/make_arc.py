#!/usr/bin/env python3
"""make_arc.py OUTDIR: writes a small C64 ARC archive and one self-dissolving
archive (SDA) for each stub lumbo knows: plain.arc, sda-c64-a.sda,
sda-c64-b.sda, sda-c64-c.sda and sda-c128.sda.

The entries carry made-up data: lumbo lists, it never unpacks, so only the
headers and the block layout have to be right. Each entry fills whole
254-byte blocks counted from its header; the next header follows them."""
import os
import struct
import sys

BLOCK = 254


def entry(name, ftype, method, checksum, length, data_size):
    """One entry: 11-byte header, the name, `data_size` packed bytes, then
    filler up to the entry's last block."""
    body_size = 11 + len(name) + data_size
    blocks = (body_size + BLOCK - 1) // BLOCK
    header = struct.pack("<BBH", 0x02, method, checksum)
    header += struct.pack("<I", length)[:3]
    header += bytes([blocks, 0x00, ord(ftype), len(name)])
    data = bytes((i * 37 + 11) & 0xFF for i in range(data_size))
    # The filler holds no 02, so nothing in it looks like a header.
    return (header + name + data).ljust(blocks * BLOCK, b"\x00")


ENTRIES = (
    entry(b"HELLO WORLD", "P", 0, 0x2A3B, 300, 300),
    entry(b"GAME", "P", 3, 0x9C41, 4000, 1700),
    entry(b"README", "S", 2, 0x0F0F, 900, 480),
)


def basic_line(load, line, target):
    """The one-line BASIC program: link, line number, SYS(target), the end
    of the line and the zero link that ends the program."""
    return struct.pack("<HHH", load, load + 12, line) + b"\x9e(" + target + b")\x00\x00\x00"


def stub(load, line, target, code, size, jump=None):
    """A stub of `size` bytes: the BASIC line, `code` from offset 16 on, and
    NOPs up to the data; `jump` places (offset, code) behind a jump."""
    out = bytearray(basic_line(load, line, target) + code)
    out.extend(b"\xea" * (size - len(out)))
    if jump:
        offset, jump_code = jump
        out[offset:offset + len(jump_code)] = jump_code
    return bytes(out)


def lo(v):
    return v & 0xFF


def hi(v):
    return v >> 8


def address(load, offset):
    """The memory address of a file offset in a program loaded at `load`."""
    return (load + offset - 2) & 0xFFFF


def sda_c64_a(size):
    load = 0x0801
    data = address(load, size)
    # LDA #lo, STA $FD, LDA #hi, STA $FE, JMP to the unpacker
    code = bytes([0xA9, lo(data), 0x85, 0xFD, 0xA9, hi(data), 0x85, 0xFE, 0x4C, 0x40, 0x08])
    return stub(load, 15, b"2063", code, size)


def sda_c64_b(size):
    load = 0x0801
    data = address(load, size)
    # SEI, bank set-up, then LDA #lo, STA $2F, LDA #hi, STA $30
    code = bytes([0x78, 0xA9, 0x37, 0x85, 0x01, 0xA2, 0x00, 0x86, 0xFE, 0xEA,
                  0xA9, lo(data), 0x85, 0x2F, 0xA9, hi(data), 0x85, 0x30])
    return stub(load, 21, b"2063", code, size)


def sda_c64_c(size):
    load = 0x0801
    data = address(load, size)
    target = 0x40
    jump = address(load, target)
    # SEI, black border and background, then JMP to code that begins with
    # LDA #lo, STA $FD, LDA #hi
    code = bytes([0x78, 0xA9, 0x00, 0x8D, 0x20, 0xD0, 0xEA, 0x8D, 0x21, 0xD0,
                  0x4C, lo(jump), hi(jump)])
    jump_code = bytes([0xA9, lo(data), 0x85, 0xFD, 0xA9, hi(data), 0x85, 0xFE])
    return stub(load, 23, b"2063", code, size, (target, jump_code))


def sda_c128(size):
    load = 0x1C01
    data = address(load, size)
    target = 0x20
    jump = address(load, target)
    code = bytes([0x4C, lo(jump), hi(jump)])
    jump_code = bytes([0xA9, lo(data), 0x85, 0xFD, 0xA9, hi(data), 0x85, 0xFE])
    return stub(load, 12, b"7183", code, size, (target, jump_code))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    arc = b"".join(ENTRIES)
    files = {
        "plain.arc": arc,
        "sda-c64-a.sda": sda_c64_a(573) + arc,
        "sda-c64-b.sda": sda_c64_b(400) + b"".join(ENTRIES[:2]),
        "sda-c64-c.sda": sda_c64_c(700) + arc,
        "sda-c128.sda": sda_c128(330) + b"".join(ENTRIES[1:]),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
