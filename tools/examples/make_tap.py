#!/usr/bin/env python3
"""Writes tape.tap, a small TAP file (version 1, C64, PAL) into the folder argv[1]: a BASIC program as the
C64's ROM saver writes it, with short pilots to keep the file small (the tests list every change of its
bytes)."""
import os
import struct
import sys

SHORT, MEDIUM, LONG = 0x30, 0x42, 0x56


def byte_pulses(value):
    """A byte mark, the 8 bits least significant first, and the parity bit (1 XOR the bits)."""
    out = [LONG, MEDIUM]
    parity = 1
    for k in range(8):
        bit = value >> k & 1
        parity ^= bit
        out += [MEDIUM, SHORT] if bit else [SHORT, MEDIUM]
    out += [MEDIUM, SHORT] if parity else [SHORT, MEDIUM]
    return out


def block(payload, repeat, pilot):
    """One copy: a pilot, the countdown, the bytes, their XOR, the end-of-data mark."""
    out = [SHORT] * pilot
    for k in range(9, 0, -1):
        out += byte_pulses(k if repeat else 0x80 | k)
    check = 0
    for b in payload:
        out += byte_pulses(b)
        check ^= b
    out += byte_pulses(check) + [LONG, SHORT]
    return out


def pair(payload):
    return block(payload, False, 120) + block(payload, True, 40)


def header(kind, start, end, name):
    return (bytes([kind]) + struct.pack("<HH", start, end) + name.encode("ascii").ljust(16, b" ")).ljust(192, b" ")


def tape():
    """The bytes of tape.tap."""
    # 10 PRINT "HELLO"
    program = bytes([0x0E, 0x08, 0x0A, 0x00, 0x99, 0x20, 0x22]) + b"HELLO" + bytes([0x22, 0, 0, 0])
    pulses = pair(header(1, 0x0801, 0x0801 + len(program), "HELLO"))
    pulses += pair(program)
    pulses += [SHORT] * 60
    data = bytes(pulses)
    return b"C64-TAPE-RAW" + bytes([1, 0, 0, 0]) + struct.pack("<I", len(data)) + data


def main():
    out = sys.argv[1]
    with open(os.path.join(out, "tape.tap"), "wb") as f:
        f.write(tape())


if __name__ == "__main__":
    main()
