#!/usr/bin/env python3
"""arc_cases.py SOURCE_ROOT OUTDIR: writes cases.arc, one member per method
and header version with data that exercises each (runs longer than a count
byte, the run marker as data, an LZW table that fills, empty members), and
beside it NAME.want, each member's unpacked bytes."""
import os
import random
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.path.insert(0, os.path.join(sys.argv[1], "tools", "examples"))
    import arc_pack

    out = sys.argv[2]
    r = random.Random(64)
    text = b"".join(b"LINE %d OF THE TEXT, AND SOME MORE\r" % i for i in range(200))
    runs = bytes([0] * 300 + [0xFE] * 5 + [1, 2, 3] + [7] * 256 + [9] * 600 + [0xFE])
    mixed = bytes(r.choice(b"ABCDEFGH\x00\xfe") for _ in range(30000))
    noise = bytes(r.getrandbits(8) for _ in range(3000))
    members = [
        (b"STORED", "P", 0, text[:300], 2),
        (b"PACKED", "P", 1, runs, 2),
        (b"SQUEEZED", "S", 2, text, 2),
        (b"LONE", "S", 2, b"A" * 500, 2),
        (b"CRUNCHED", "P", 3, mixed, 2),
        (b"NOISE", "U", 3, noise, 2),
        (b"SQUASHED", "P", 4, runs + text, 2),
        (b"ONEPASS", "P", 5, text + runs, 2),
        (b"EMPTY", "P", 3, b"", 2),
        (b"RECORDS", "R", 0, text[:640], 2),
        (b"V1STORED", "P", 0, text[:500], 1),
        (b"V1PACKED", "P", 1, runs, 1),
        (b"V1SQUEEZED", "S", 2, text[:3000], 1),
    ]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "cases.arc"), "wb") as f:
        for name, ftype, method, data, version in members:
            f.write(arc_pack.member(name, ftype, method, data, version,
                                    record_length=64 if ftype == "R" else 0, date=0x5A21))
    for name, _, _, data, _ in members:
        with open(os.path.join(out, name.decode() + ".want"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
