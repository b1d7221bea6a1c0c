#!/usr/bin/env python3
"""Writes cart.crt, a small C64 cartridge image of three 8 KB banks, into the folder argv[1]."""
import os
import struct
import sys

MAGIC_DESK = 19


def chip(chip_type, bank, load, image):
    return b"CHIP" + struct.pack(">IHHHH", 16 + len(image), chip_type, bank, load, len(image)) + image


def bank_image(bank):
    """8 KB of ROM: the first bank opens with the cartridge start signature."""
    image = bytearray((i * 5 + bank) & 0xFF for i in range(0x2000))
    if bank == 0:
        image[0:9] = struct.pack("<HH", 0x8009, 0x8009) + b"\xc3\xc2\xcd\x38\x30"
    return bytes(image)


def cartridge():
    """The bytes of cart.crt."""
    # Version 1.0; EXROM low and GAME high map one 8 KB bank at $8000.
    header = b"C64 CARTRIDGE   " + struct.pack(">IBBHBB", 0x40, 1, 0, MAGIC_DESK, 0, 1) + bytes(6)
    header += b"LUMBO EXAMPLE".ljust(32, b"\0")
    return header + b"".join(chip(0, bank, 0x8000, bank_image(bank)) for bank in range(3))


def main():
    out = sys.argv[1]
    with open(os.path.join(out, "cart.crt"), "wb") as f:
        f.write(cartridge())


if __name__ == "__main__":
    main()
