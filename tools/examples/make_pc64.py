#!/usr/bin/env python3
"""Writes one small PC64 container of each type letter into the folder argv[1], and one under a
name of no type letter."""
import os
import sys


def container(name, record_size, data):
    return b"C64File\0" + name.encode("ascii").ljust(16, b"\0") + bytes([0, record_size]) + data


def main():
    out = sys.argv[1]
    files = {
        "game.p00": container("GAME", 0, b"\x01\x08" + bytes(400)),
        "notes.s00": container("NOTES", 0, b"REMEMBER THE MILK\r"),
        "user.u00": container("USER FILE", 0, bytes(254)),
        "records.r00": container("RECORDS", 32, bytes(32 * 20)),
        "scratched.d00": container("SCRATCHED", 0, b"\x01\x08" + bytes(10)),
        "renamed.bin": container("RENAMED", 0, b"\x01\x08" + bytes(20)),
    }
    for file_name, data in files.items():
        with open(os.path.join(out, file_name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
