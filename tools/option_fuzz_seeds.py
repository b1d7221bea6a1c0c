#!/usr/bin/env python3
"""option_fuzz_seeds.py EXAMPLES BUILD: writes the seeds of the reader, driver
and disk fuzz targets into BUILD/TARGET.seeds: the examples as they are, and
with the bytes that choose the output's style and options (the style, the
checks, the digests; see fuzz/output_choice.h and fuzz/driver_input.h), so
that each kind is listed in every style and checked and hashed from the
first run on; and for the driver, each example built into a catalogue,
a zip of members twice over catalogued hashed, a gzip of a disk with an
unclosed file and error bytes catalogued, and SQLite databases named as
catalogues."""
import gzip
import io
import lzma
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import zipfile

# Longer inputs are cut to the reader and driver targets' -max_len.
LONGEST = 65536
# Bytes of fuzz/output_choice.h: TSV, CSV, the table checked, the table
# hashed, JSON checked and hashed with everything, C64 style checked in
# lower case, HTML checked and hashed with everything.
CHOICES = [0x03, 0x04, 0x08, 0x10, 0x3A, 0x49, 0x3D]
# Images of fuzz/disk_patches.h: the example disks of every drive and the
# D1M and D4M made of the D2M.
DISK_IMAGES = 15
# Byte 1 / 48 of fuzz/driver_input.h beyond the plain listing, and the
# name "x" (index 5), named on the command line.
DRIVER_EXTRAS = [1, 2, 3, 4, 5]
DRIVER_NAME_X = 5
# The driver's x.zip, listed by two workers: a zip of as many members as
# are listed side by side, each a small example.
DRIVER_NAME_ZIP = 11
DRIVER_TWO_WORKERS = 0x80
DRIVER_TWICE = 0x20
# Bit 3 of byte 0 without bit 2: a catalogue built of the file, asked,
# built again, and the file's bytes named as a catalogue. Byte 1: plain,
# as CSV and hashed (so that --duplicates finds SHA-1s), and walked as a
# page, hashed (way 1, 12 on).
DRIVER_CATALOGUE = 0x08
DRIVER_CATALOGUE_CHOICES = [DRIVER_NAME_X, 4 * 48 + DRIVER_NAME_X, 2 * 48 + 12 + DRIVER_NAME_X]
DRIVER_CSV_HASH = 4
DRIVER_C64_STYLE = 0x01
ZIP_MEMBERS = ["hello.prg", "notes.s00", "game.p00", "records.r00", "c64.lha", "loader.lnx",
               "geodemo.cvt", "tape.t64", "tools.ark", "plain.arc", "1!zipdemo", "2!zipdemo",
               "x!filedemo", "a!filedemo", "b!filedemo", "user.u00", "scratched.d00",
               "renamed.bin", "sda-c64-b.sda", "plain.lnx"]


def packed_examples(examples):
    """The examples in xz streams (the largest dictionary and the smallest)
    and, where the 7z peer is installed, in 7z archives of a packed header
    and a plain one: what the decoders' memory is read from."""
    packed = {}
    for example in ("disk.d64", "tape.t64"):
        with open(os.path.join(examples, example), "rb") as f:
            data = f.read()
        for preset in (1, 9):
            packed[f"{example}-{preset}.xz"] = lzma.compress(data, format=lzma.FORMAT_XZ, preset=preset)
    seven = shutil.which("7z")
    if seven:
        with tempfile.TemporaryDirectory() as scratch:
            for header in ("on", "off"):
                target = os.path.join(scratch, f"examples-{header}.7z")
                subprocess.run([seven, "a", "-bd", "-y", f"-mhc={header}", target] +
                               [os.path.join(examples, m) for m in ZIP_MEMBERS[:8]],
                               check=True, stdout=subprocess.DEVNULL)
                with open(target, "rb") as f:
                    packed[os.path.basename(target)] = f.read()
    return packed


def with_zip64_end(zip_bytes):
    """The zip with its end record moved into a zip64 one: the classic
    record's counts and offsets all ones, a locator pointing at the zip64
    record, as a zip of more members than 16 bits count is written."""
    end = zip_bytes[-22:]
    if end[:4] != b"PK\x05\x06":
        return None
    entries = int.from_bytes(end[10:12], "little")
    size = int.from_bytes(end[12:16], "little")
    offset = int.from_bytes(end[16:20], "little")
    body = zip_bytes[:-22]
    record = (b"PK\x06\x06" + (44).to_bytes(8, "little") + (45).to_bytes(2, "little") * 2 +
              bytes(8) + entries.to_bytes(8, "little") * 2 + size.to_bytes(8, "little") +
              offset.to_bytes(8, "little"))
    locator = b"PK\x06\x07" + bytes(4) + len(body).to_bytes(8, "little") + (1).to_bytes(4, "little")
    classic = b"PK\x05\x06" + bytes(4) + b"\xff\xff" * 2 + b"\xff\xff\xff\xff" * 2 + bytes(2)
    return body + record + locator + classic


def crt_of_two_alike(examples):
    """The example cartridge with its first CHIP packet again at its end: two
    packets for one bank and load address."""
    with open(os.path.join(examples, "cart.crt"), "rb") as f:
        crt = f.read()
    at = int.from_bytes(crt[0x10:0x14], "big")
    if crt[at: at + 4] != b"CHIP":
        return None
    return crt + crt[at: at + int.from_bytes(crt[at + 4: at + 8], "big")]


def disk_with_errors_gz(examples):
    """The example disk with its first file left unclosed and the error
    bytes of its 35 tracks after it (the directory's first sector, which
    every listing reads, a read error), in a gzip stream: a disk whole
    within the driver target's inputs, so that a catalogue keeps the error
    and a question without --all leaves the unclosed file out."""
    with open(os.path.join(examples, "disk.d64"), "rb") as f:
        disk = bytearray(f.read())
    directory = 17 * 21 + 1  # track 18, sector 1
    disk[directory * 256 + 2] &= 0x7F  # the first entry's type
    errors = bytearray([1] * 683)
    errors[directory] = 5
    return gzip.compress(bytes(disk + errors), mtime=0)


def sqlite_files():
    """SQLite databases of one page named as catalogues: lumbo's empty one
    (taken, and made a catalogue), one of version 1 without its tables, and
    ones refused untouched: of a newer version, of a negative one, and of
    another application."""
    made = {}
    with tempfile.TemporaryDirectory() as scratch:
        for name, pragmas in (("empty", "PRAGMA application_id=1280131651; PRAGMA user_version=0"),
                              ("older", "PRAGMA application_id=1280131651; PRAGMA user_version=1"),
                              ("newer", "PRAGMA application_id=1280131651; PRAGMA user_version=3"),
                              ("negative", "PRAGMA application_id=1280131651; PRAGMA user_version=-1"),
                              ("foreign", "PRAGMA application_id=7; CREATE TABLE files (path TEXT)")):
            path = os.path.join(scratch, name + ".db")
            db = sqlite3.connect(path)
            db.executescript(pragmas)
            db.close()
            with open(path, "rb") as f:
                made[name] = f.read()
    return made


def main():
    examples, build = sys.argv[1], sys.argv[2]
    outs = {t: os.path.join(build, f"{t}.seeds") for t in ("lumbo_fuzz", "driver_fuzz", "disk_fuzz")}
    for out in outs.values():
        os.makedirs(out, exist_ok=True)

    def write(target, name, data):
        with open(os.path.join(outs[target], name), "wb") as f:
            f.write(data)

    for example in sorted(os.listdir(examples)):
        with open(os.path.join(examples, example), "rb") as f:
            data = f.read()
        for target in ("lumbo_fuzz", "driver_fuzz", "disk_fuzz"):
            write(target, example, data)
        if len(data) >= LONGEST:
            continue
        for choice in CHOICES:
            write("lumbo_fuzz", f"{example}-{choice:02x}", data + bytes([choice]))
        for extras in DRIVER_EXTRAS:
            write("driver_fuzz", f"{example}-{extras}", bytes([0, extras * 48 + DRIVER_NAME_X]) + data)
        for choice in DRIVER_CATALOGUE_CHOICES:
            write("driver_fuzz", f"{example}-catalogue-{choice}", bytes([DRIVER_CATALOGUE, choice]) + data)
    # The zip stored and deflated, plain, checked, hashed, as TSV.
    for method in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED):
        packed = io.BytesIO()
        with zipfile.ZipFile(packed, "w", method) as z:
            for member in ZIP_MEMBERS:
                with open(os.path.join(examples, member), "rb") as f:
                    z.writestr(member, f.read())
        for extras in [0] + DRIVER_EXTRAS[:4]:
            write("driver_fuzz", f"zip-{method}-{extras}",
                  bytes([DRIVER_TWO_WORKERS, extras * 48 + DRIVER_NAME_ZIP]) + packed.getvalue())
        zip64 = with_zip64_end(packed.getvalue())
        if zip64:
            write("driver_fuzz", f"zip64-{method}",
                  bytes([DRIVER_TWO_WORKERS, DRIVER_NAME_ZIP]) + zip64)
            write("lumbo_fuzz", f"zip64-{method}", zip64)
    # A catalogue of a zip that holds each member twice, hashed: every
    # SHA-1 a duplicate.
    packed = io.BytesIO()
    with zipfile.ZipFile(packed, "w", zipfile.ZIP_DEFLATED) as z:
        for member in ZIP_MEMBERS[:8]:
            with open(os.path.join(examples, member), "rb") as f:
                data = f.read()
            z.writestr(member, data)
            z.writestr("again/" + member, data)
    write("driver_fuzz", "zip-twice-catalogue",
          bytes([DRIVER_CATALOGUE, DRIVER_CSV_HASH * 48 + DRIVER_NAME_ZIP]) + packed.getvalue())
    for style in (0, DRIVER_C64_STYLE):
        write("driver_fuzz", f"disk-errors-gz-catalogue-{style}",
              bytes([DRIVER_CATALOGUE | style, DRIVER_NAME_X]) + disk_with_errors_gz(examples))
    for name, data in sqlite_files().items():
        write("driver_fuzz", f"sqlite-{name}", bytes([DRIVER_CATALOGUE, DRIVER_NAME_X]) + data)
    twice = crt_of_two_alike(examples)
    if twice:
        for choice in CHOICES:
            write("lumbo_fuzz", f"cart-chip-twice-{choice:02x}", twice + bytes([choice]))
    # Packed examples as they are, and named twice to two workers.
    for name, data in packed_examples(examples).items():
        if len(data) >= LONGEST:
            continue
        write("lumbo_fuzz", name, data)
        write("lumbo_fuzz", f"{name}-3d", data + bytes([0x3D]))
        write("driver_fuzz", name, bytes([DRIVER_TWO_WORKERS | DRIVER_TWICE, DRIVER_NAME_X]) + data)
    # An image unpatched, then the choice as the input's last byte.
    for image in range(DISK_IMAGES):
        for choice in CHOICES:
            write("disk_fuzz", f"image-{image}-{choice:02x}", bytes([image, choice]))


if __name__ == "__main__":
    main()
