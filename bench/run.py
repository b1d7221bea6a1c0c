#!/usr/bin/env python3
"""Benchmark: generates its inputs (deterministic, nothing downloaded), then times lumbo against the
tools a collector would otherwise use and reports peak resident memory.

  bench/run.py BINARY WORKDIR [ROUNDS]

Inputs: a stored LHA archive of 100,000 members (about 20 MB), 200 D64 images made by cc1541 with 8 to
30 files each, a zip of the first 100 of them, a T64 of 65,535 records, and one-entry LHA and T64 files.
Each comparison runs lumbo and the other command alternately, ROUNDS times after a warm-up, output to
/dev/null; the medians and the median of the per-round ratios are printed, then the targets and whether
they hold."""
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import time
import zipfile

LHA_MEMBERS = 100_000
LHA_MEMBER_BYTES = 200
D64_IMAGES = 200
ZIPPED_IMAGES = 100
T64_RECORDS = 65_535


def lha_member(name, data, type_letter=b"P"):
    field = name + b"\0" + type_letter
    header = (b"-lh0-" + struct.pack("<II", len(data), len(data)) + struct.pack("<I", 0x5A5A0000)
              + bytes([0x20, 0]) + bytes([len(field)]) + field + struct.pack("<H", 0))
    return bytes([len(header), sum(header) & 0xFF]) + header + data


def make_lha(path, members):
    with open(path, "wb") as f:
        for i in range(members):
            name = b"FILE%05d" % i
            overhead = 24 + len(name) + 2
            f.write(lha_member(name, bytes([i & 0xFF]) * (LHA_MEMBER_BYTES - overhead)))
        f.write(b"\0")


def make_t64(path, records):
    header = b"C64S tape image file".ljust(32, b"\0")
    header += struct.pack("<BBHH", 0, 1, records, records) + bytes(2) + b"BENCH".ljust(24, b" ")
    with open(path, "wb") as f:
        f.write(header)
        for i in range(records):
            f.write(bytes([1, 1]) + struct.pack("<HH", 0x0801, 0x0801 + (i % 4000)) + bytes(10)
                    + (b"REC%05d" % i).ljust(16, b" "))


def make_d64s(folder, count):
    rng = random.Random(64)
    hosts = os.path.join(folder, "hostfiles")
    os.makedirs(hosts, exist_ok=True)
    images = []
    for i in range(count):
        args = ["cc1541", "-q", "-n", "bench %03d" % i]
        for j in range(rng.randint(8, 30)):
            host = os.path.join(hosts, "f%03d_%02d.prg" % (i, j))
            with open(host, "wb") as f:
                f.write(bytes(rng.getrandbits(8) for _ in range(rng.randint(10, 3000))))
            args += ["-f", "file %02d" % j, "-w", host]
        image = os.path.join(folder, "img%03d.d64" % i)
        if os.path.exists(image):
            os.remove(image)
        subprocess.run(args + [image], check=True, stdout=subprocess.DEVNULL)
        images.append(image)
    shutil.rmtree(hosts)
    return images


def make_zip(path, images):
    """The images deflated into one zip, as collections keep them."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for image in images:
            z.write(image, os.path.basename(image))


def run_once(argv):
    """Wall time of one run, output to /dev/null."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(argv, stdout=null, stderr=null)
        return time.perf_counter() - start


def peak_memory(argv):
    """Peak resident memory (KB) of one run, as /usr/bin/time measures it: the memory a forked
    Python process held before the exec would count too."""
    with open(os.devnull, "wb") as null:
        out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=null,
                             stderr=subprocess.PIPE).stderr
    return int(out.split()[-1])


def run_many(commands):
    """Runs a list of commands one after another; their total time."""
    return sum(run_once(argv) for argv in commands)


def compare(label, ours, theirs, rounds):
    run_many(ours)
    run_many(theirs)
    our_times, their_times, ratios = [], [], []
    for _ in range(rounds):
        t1 = run_many(ours)
        t2 = run_many(theirs)
        our_times.append(t1)
        their_times.append(t2)
        ratios.append(t1 / t2)
    row = (label, statistics.median(our_times), statistics.median(their_times),
           statistics.median(ratios))
    print("%-44s lumbo %8.4f s   other %8.4f s   ratio %6.3f" % row)
    return row


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    lumbo = os.path.abspath(sys.argv[1])
    work = os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    os.makedirs(work, exist_ok=True)

    big_lha, one_lha = os.path.join(work, "big.lha"), os.path.join(work, "one.lha")
    big_t64, one_t64 = os.path.join(work, "big.t64"), os.path.join(work, "one.t64")
    if not os.path.exists(big_lha):
        make_lha(big_lha, LHA_MEMBERS)
    make_lha(one_lha, 1)
    make_t64(big_t64, T64_RECORDS)
    make_t64(one_t64, 1)
    have_cc1541 = shutil.which("cc1541") is not None
    images = make_d64s(os.path.join(work, "d64"), D64_IMAGES) if have_cc1541 else []

    print("machine: %s, %d cores; %d rounds after a warm-up; output to /dev/null"
          % (os.uname().machine, os.cpu_count(), rounds))
    results = {}
    if shutil.which("lhasa"):
        results["lha"] = compare("LHA, %d members, vs lhasa l" % LHA_MEMBERS,
                                 [[lumbo, big_lha]], [["lhasa", "l", big_lha]], rounds)
    else:
        print("lhasa not found: LHA comparison skipped")
    if images:
        results["cc1541"] = compare("%d D64 images in one call vs cc1541 each" % len(images),
                                    [[lumbo] + images], [["cc1541", i] for i in images], rounds)
        results["cat"] = compare("%d D64 images in one call vs cat" % len(images),
                                 [[lumbo] + images], [["cat"] + images], rounds)
    else:
        print("cc1541 not found: disk image comparisons skipped")
    zipped = os.path.join(work, "d64-100.zip")
    if images:
        make_zip(zipped, images[:ZIPPED_IMAGES])
    if images and shutil.which("unzip"):
        results["unzip"] = compare("zip of %d D64 images vs unzip -p" % ZIPPED_IMAGES,
                                   [[lumbo, zipped]], [["unzip", "-p", zipped]], rounds)
    elif images:
        print("unzip not found: zip comparison skipped")

    print()
    peaks = {}
    for label, path in (("one-entry LHA", one_lha), ("100,000-member LHA", big_lha),
                        ("one-entry T64", one_t64), ("65,535-record T64", big_t64)):
        peaks[label] = max(peak_memory([lumbo, path]) for _ in range(3))
        print("peak resident memory, %-20s %5d KB" % (label, peaks[label]))
    if images:
        peaks["200 D64 images"] = peak_memory([lumbo] + images)
        print("peak resident memory, %-20s %5d KB" % ("200 D64 images", peaks["200 D64 images"]))
        # A wrapper's member is read into memory: this one is not held to the
        # bounds of the files lumbo reads in place.
        zip_peak = peak_memory([lumbo, zipped])
        print("peak resident memory, %-20s %5d KB" % ("zip of 100 images", zip_peak))

    print()
    targets = []
    if "lha" in results:
        targets.append(("LHA listing at most 0.25 of lhasa's time", results["lha"][3] <= 0.25))
    if "cc1541" in results:
        targets.append(("200 images at most 0.3 of cc1541's time", results["cc1541"][3] <= 0.3))
        targets.append(("200 images at most 3 times cat's time", results["cat"][3] <= 3.0))
    if "unzip" in results:
        targets.append(("zip of 100 images at most 2 times unzip -p's time",
                        results["unzip"][3] <= 2.0))
    # libarchive is linked dynamically: the shared libraries it brings take
    # most of this.
    targets.append(("peak memory at most 6 MB for every input",
                    max(peaks.values()) <= 6 * 1024))
    smallest = min(peaks["one-entry LHA"], peaks["one-entry T64"])
    targets.append(("largest input within 10% of a one-entry file's memory",
                    max(peaks.values()) <= smallest * 1.10))
    for text, held in targets:
        print("%-58s %s" % (text, "holds" if held else "MISSED"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
