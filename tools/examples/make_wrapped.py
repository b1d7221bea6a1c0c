#!/usr/bin/env python3
"""make_wrapped.py OUTDIR: writes the example disk and tape as collections
keep them, for trying lumbo on wrapped files. Deterministic.

games.zip    a zip holding disk.d64 and tape.t64 (deflated)
disk.d64.gz  the disk image gzipped"""
import gzip
import io
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_disk  # noqa: E402
import make_t64  # noqa: E402

# Fixed dates keep the files the same from run to run.
DATE = (1995, 1, 20, 0, 0, 0)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    disk = make_disk.Disk(make_disk.d1541()).format("EXAMPLE DISK", "EX", make_disk.D64_FILES)
    tape = make_t64.tape()

    with zipfile.ZipFile(os.path.join(out, "games.zip"), "w") as z:
        for name, data in (("disk.d64", disk), ("tape.t64", tape)):
            info = zipfile.ZipInfo(name, DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)

    packed = io.BytesIO()
    with gzip.GzipFile(filename="disk.d64", mode="wb", fileobj=packed, mtime=0) as g:
        g.write(disk)
    with open(os.path.join(out, "disk.d64.gz"), "wb") as f:
        f.write(packed.getvalue())


if __name__ == "__main__":
    main()
