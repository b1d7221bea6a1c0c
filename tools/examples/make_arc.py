#!/usr/bin/env python3
"""make_arc.py OUTDIR: writes a small C64 ARC archive and one self-dissolving
archive (SDA) for each stub lumbo knows: plain.arc, sda-c64-a.sda,
sda-c64-b.sda, sda-c64-c.sda and sda-c128.sda.

The entries hold real packed data with their checksums (arc_pack.py packs
them), so that unpacking them has a truth: a BASIC program stored, a game's
code and tables crunched, a text squeezed. Each entry fills whole 254-byte
blocks counted from its header; the next header follows them."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import arc_pack  # noqa: E402


def hello_world():
    """A BASIC program at $0801 that prints HELLO WORLD, then the bytes of a
    small sprite up to 300 bytes."""
    line = b"\x99\"HELLO WORLD\"\x00"
    program = struct.pack("<HHH", 0x0801, 0x0801 + 4 + len(line), 10) + line + b"\x00\x00"
    sprite = bytes((i * 7) & 0x3C for i in range(300 - len(program)))
    return program + sprite


def game():
    """4000 bytes at $1000: code that repeats itself with small changes, a
    table of sines and long runs of empty screen, as a game's memory holds."""
    out = bytearray(struct.pack("<H", 0x1000))
    for i in range(96):
        # LDA #i, STA $0400+i, LDX #..., JSR $1100
        out += bytes([0xA9, i, 0x8D, i, 0x04, 0xA2, i >> 2, 0x20, 0x00, 0x11])
    out += bytes(80 + (i * i) % 47 for i in range(256))
    out += bytes([0x20]) * 1000
    while len(out) < 4000:
        out += bytes([0xEA, 0xEA, 0x60, len(out) & 0x1F])
    return bytes(out[:4000])


def readme():
    """900 bytes of PETSCII text, lines ending in carriage returns."""
    lines = [b"THIS DISK HOLDS A GAME AND ITS LOADER.", b"LOAD \"GAME\",8,1 AND TYPE RUN.",
             b"USE A JOYSTICK IN PORT 2.", b"PRESS FIRE TO START, F1 TO PAUSE."]
    text = bytearray()
    while len(text) < 900:
        text += lines[len(text) % len(lines)] + b"\r"
    return bytes(text[:900])


ENTRIES = (
    arc_pack.member(b"HELLO WORLD", "P", 0, hello_world()),
    arc_pack.member(b"GAME", "P", 3, game()),
    arc_pack.member(b"README", "S", 2, readme()),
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
