#!/usr/bin/env python3
"""zipcode_fuzz_seeds.py EXAMPLES OUTDIR: writes the Zipcode fuzz target's
seeds from the example sets, framed as fuzz/zipcode_input.h reads them: a
choice byte, then each part behind its 2-byte little-endian length. Each
set is written once for each way of naming it, in the table and in JSON,
checked and hashed, as TSV and as an HTML page."""
import os
import struct
import sys

# (choice of the file named, the set's files in part order)
SETS = [
    (0, ["1!zipdemo", "2!zipdemo", "3!zipdemo", "4!zipdemo"]),
    (1, ["1!!sixdemo", "2!!sixdemo", "3!!sixdemo", "4!!sixdemo", "5!!sixdemo", "6!!sixdemo"]),
    (2, ["x!filedemo", "a!filedemo", "b!filedemo"]),
    (3, ["x!filedemo", "a!filedemo", "b!filedemo"]),
]


def frame(choice, parts):
    out = bytearray([choice])
    for part in parts:
        out += struct.pack("<H", len(part)) + part
    return bytes(out)


def main():
    examples, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    for named, files in SETS:
        parts = []
        for name in files:
            with open(os.path.join(examples, name), "rb") as f:
                parts.append(f.read())
        # A part longer than the framing's length field holds is no seed.
        if any(len(p) > 0xFFFF for p in parts):
            sys.exit(f"{files[0]}: a part longer than 65535 bytes")
        for extra in (0x00, 0x04, 0x18, 0x60, 0x80, 0x84):
            # The six-pack's last part left out: a set with a part missing.
            for cut in (0, 1):
                choice = named | extra
                name = f"zipcode-{choice:02x}-{len(parts) - cut}"
                with open(os.path.join(outdir, name), "wb") as f:
                    f.write(frame(choice, parts[: len(parts) - cut]))


if __name__ == "__main__":
    main()
