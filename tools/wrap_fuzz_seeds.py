#!/usr/bin/env python3
"""wrap_fuzz_seeds.py EXAMPLES OUTDIR: writes the wrapper fuzz target's
seeds, framed as fuzz/wrap_input.h reads them: the wrapping, the member's
name, the member's length (4 bytes, little-endian) and the body. The
examples that are wrappers are seeds as they are; the disk, tape and archive
examples are members of every wrapping, once at their own length and once
repeated past the 16 MiB a member may take; the Zipcode example sets are
members of a tar and a zip, framed by zipcode_fuzz_seeds.py. The zips of
the members are also listed checked and hashed, and as TSV and CSV, and
each member is also an xz stream of its own."""
import lzma
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zipcode_fuzz_seeds  # noqa: E402

# The member names of wrap_input.h, by the example's extension.
NAMES = {".d64": 0, ".t64": 1, ".lnx": 2, ".gz": 5, ".zip": 6, ".tap": 7}
MEMBERS = ["disk.d64", "tape.t64", "loader.lnx", "tape.tap", "plain.arc", "hello.prg"]
# Bits of the name byte: the checks and digests, TSV, CSV.
LISTED = [0x18, 0x20, 0x60]
WRAPPERS = ["games.zip", "disk.d64.gz"]
HUGE = 20 << 20


def seed(wrapping, name, size, body):
    return bytes([wrapping, name]) + struct.pack("<I", size) + body


def main():
    examples, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)

    def read(name):
        with open(os.path.join(examples, name), "rb") as f:
            return f.read()

    seeds = {}
    for example in WRAPPERS:
        name = NAMES[os.path.splitext(example)[1]]
        seeds[f"wrap-raw-{example}"] = seed(0, name, 0, read(example))
    for example in MEMBERS:
        body = read(example)
        name = NAMES.get(os.path.splitext(example)[1], 3)
        for wrapping in (1, 2, 3, 6):
            seeds[f"wrap-{wrapping}-{example}"] = seed(wrapping, name, len(body), body)
            seeds[f"wrap-{wrapping}-huge-{example}"] = seed(wrapping, name, HUGE, body)
        # A tar header declaring 4 GiB, plain and sparse, over the image.
        seeds[f"wrap-4-{example}"] = seed(4, name, 1 << 20, body)
        seeds[f"wrap-4-sparse-{example}"] = seed(4, name | 0x80, 1 << 20, body)
        seeds[f"wrap-5-{example}"] = seed(5, name, 2000, body)
        # An xz stream of the largest dictionary, as the file itself.
        seeds[f"wrap-raw-xz-{example}"] = seed(0, NAMES[".gz"], 0, lzma.compress(body, preset=9))
        for listed in LISTED:
            seeds[f"wrap-3-{listed:02x}-{example}"] = seed(3, name | listed, len(body), body)
    for named, files in zipcode_fuzz_seeds.SETS[:3]:
        parts = [read(name) for name in files]
        for container in (0, 1):
            seeds[f"wrap-7-{container}-{files[0]}"] = seed(
                7, container, 0, zipcode_fuzz_seeds.frame(named, parts))
    for file, data in seeds.items():
        with open(os.path.join(outdir, file), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
