#!/usr/bin/env python3
"""Benchmark: generates its inputs (deterministic, nothing downloaded), then times lumbo against the
tools a collector would otherwise use and reports peak resident memory.

  bench/run.py BINARY WORKDIR [ROUNDS [BASELINE]]

Inputs: a stored LHA archive of 100,000 members (about 20 MB), 200 D64 and 200 D81 images made by
cc1541 with 8 to 30 files each, the G64, NIB and NBZ of the first 100 D64 images, 200 TAP files of 1 MB (the first 100 beside cat), a zip of the first 100 D64 images, a zip of 2,000 D64 images (the
200 ten times over) with a 40 MiB member of random bytes among them and a zip of 10 of them, a T64
of 65,535 records, one-entry LHA and T64 files, a collection of 10,000 files in 100 folders, and the
worst disk image of every drive: every sector in one chain whose steps each land in another 4 KB of the file, that chain also
the directory, and each of its entries starting the file at another point of it. Each comparison runs
lumbo and the other command alternately, ROUNDS times after a warm-up, output to /dev/null; the medians
and the median of the per-round ratios are printed, then the targets and whether they hold. BASELINE,
a lumbo binary of an earlier version, is timed on the worst standard D64 beside BINARY; without it the
time recorded below stands in for it. The default number of workers is timed beside --jobs=1, 2, 4, 8
and 16 over the collection, on the idle machine and with a spinning process per core that the bench
starts itself, then the same on two of the machine's processors; BENCH_ONLY=workers runs only that part
and the collection's memory figures. Wrapped members' memory: 100 gzip files of a 16 MiB member
with --jobs=1, 8, 32 and 1,024 beside gzip -dc, and a zip of a million empty members beside unzip -l;
BENCH_ONLY=memory runs only that part. The floors (bench/floors, built with cc into WORKDIR/floors):
2,000 D64 (the 200 as hard links ten times over) and the 200 D81 at --jobs=1 beside a program that reads
each image in one read and follows its files' sector chains, the LHA of 100,000 and one of 1,000,000
members beside a header walk printing each line with printf and beside lhasa l, 200 TAP files beside a
decoder that passes over the pilot 16 pulses at a time, the NIBs beside their G64s, and the tree at
--jobs=1 beside find | xargs cat, at --jobs=8 beside --jobs=1, with its memory at --jobs=8 and 16;
BENCH_ONLY=floors runs only that part. --hash (with rhash; BENCH_ONLY=hash alone): the 2,000 D64 at
--jobs=1 beside rhash --crc32 --md5 --sha1 of the image files, and an LHA that jlha packs (-lh5-, about
50 MiB) beside lhasa p piped into rhash."""
import io
import os
import random
from math import gcd
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools",
                                "examples"))
import cbm_disk  # noqa: E402
import make_nib  # noqa: E402

LHA_MEMBERS = 100_000
LHA_MEMBER_BYTES = 200
D64_IMAGES = 200
ZIPPED_IMAGES = 100
# A collection's zip: its images (the 200 made ten times over, under names of their own) and one
# member of no Commodore kind, such as a scanned manual, among them.
COLLECTION_IMAGES = 2_000
COLLECTION_OTHER_BYTES = 40 << 20
T64_RECORDS = 65_535
D81_IMAGES = 200
RAW_IMAGES = 100
# The worst standard D64 listed by the version that walked every entry's chain anew through the file
# cache, on the machine of the README's table (its median of 2 rounds).
RECORDED_WORST_D64_SECONDS = 1.838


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


TAP_FILES = 100
TAP_BYTES = 1 << 20
TAP_SHORT, TAP_MEDIUM, TAP_LONG = 0x30, 0x42, 0x56


def tap_byte(value):
    """The ROM saver's pulses for one byte: mark, bits least significant first, parity."""
    out = [TAP_LONG, TAP_MEDIUM]
    parity = 1
    for k in range(8):
        bit = value >> k & 1
        parity ^= bit
        out += [TAP_MEDIUM, TAP_SHORT] if bit else [TAP_SHORT, TAP_MEDIUM]
    out += [TAP_MEDIUM, TAP_SHORT] if parity else [TAP_SHORT, TAP_MEDIUM]
    return bytes(out)


TAP_BYTE_PULSES = [tap_byte(v) for v in range(256)]


def tap_block(payload, repeat, pilot):
    check = 0
    for b in payload:
        check ^= b
    countdown = bytes(k if repeat else 0x80 | k for k in range(9, 0, -1))
    return (bytes([TAP_SHORT]) * pilot + b"".join(TAP_BYTE_PULSES[b] for b in countdown + payload)
            + TAP_BYTE_PULSES[check] + bytes([TAP_LONG, TAP_SHORT]))


def make_taps(folder, count):
    """TAP files of about 1 MB, each programs of 6,000 bytes as the ROM saves them, with the pulse
    lengths of another recording in each file."""
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(1541)
    paths = []
    for i in range(count):
        pulses = bytearray()
        k = 0
        while len(pulses) < TAP_BYTES - 300000:
            start = 0x0801 + 0x100 * k
            header = (bytes([3]) + struct.pack("<HH", start, start + 6000)
                      + (b"PART %02d-%02d" % (i, k)).ljust(16, b" ")).ljust(192, b" ")
            data = bytes(rng.randrange(256) for _ in range(6000))
            for payload in (header, data):
                pulses += tap_block(payload, False, 2000) + tap_block(payload, True, 80)
            k += 1
        pulses += bytes([TAP_SHORT]) * (TAP_BYTES - 20 - len(pulses))
        drift = rng.randrange(-3, 4)
        pulses = pulses.translate(bytes((v + drift) & 0xFF if v else 0 for v in range(256)))
        path = os.path.join(folder, "tape%03d.tap" % i)
        with open(path, "wb") as f:
            f.write(b"C64-TAPE-RAW" + bytes([1, 0, 0, 0]) + struct.pack("<I", len(pulses)) + pulses)
        paths.append(path)
    return paths


def make_disks(folder, count, suffix, seed):
    rng = random.Random(seed)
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
        image = os.path.join(folder, "img%03d.%s" % (i, suffix))
        if os.path.exists(image):
            os.remove(image)
        subprocess.run(args + [image], check=True, stdout=subprocess.DEVNULL)
        images.append(image)
    shutil.rmtree(hosts)
    return images


# A collection as people keep one: 10,000 files in 100 folders, in these
# proportions (per 100 files).
TREE_FILES = 10_000
TREE_MIX = (("d64", 40), ("d81", 10), ("t64", 15), ("lnx", 10), ("lha", 15), ("zip", 10))


def make_tree(folder, examples):
    """The collection, from one template file per kind copied under new names."""
    if os.path.exists(os.path.join(folder, "done")):
        return folder
    templates = {
        "d64": open(os.path.join(examples, "disk.d64"), "rb").read(),
        "t64": open(os.path.join(examples, "tape.t64"), "rb").read(),
        "lnx": open(os.path.join(examples, "plain.lnx"), "rb").read(),
        "lha": open(os.path.join(examples, "c64.lha"), "rb").read(),
    }
    d81 = os.path.join(folder, "template.d81")
    os.makedirs(folder, exist_ok=True)
    if shutil.which("cc1541"):
        host = os.path.join(folder, "host.prg")
        open(host, "wb").write(bytes(range(256)) * 40)
        args = ["cc1541", "-q", "-n", "bench d81"]
        for j in range(12):
            args += ["-f", "file %02d" % j, "-w", host]
        subprocess.run(args + [d81], check=True, stdout=subprocess.DEVNULL)
        templates["d81"] = open(d81, "rb").read()
        os.remove(host)
        os.remove(d81)
    else:
        templates["d81"] = templates["d64"]
    packed = io.BytesIO()
    with zipfile.ZipFile(packed, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("disk.d64", templates["d64"])
    templates["zip"] = packed.getvalue()
    kinds = [kind for kind, share in TREE_MIX for _ in range(share)]
    for i in range(TREE_FILES):
        sub = os.path.join(folder, "tree", "set%02d" % (i // 100))
        os.makedirs(sub, exist_ok=True)
        kind = kinds[i % len(kinds)]
        open(os.path.join(sub, "file%05d.%s" % (i, kind)), "wb").write(templates[kind])
    open(os.path.join(folder, "done"), "w").write("")
    return folder


def make_raw_reads(folder, images):
    """The G64, NIB and NBZ of each D64: (g64s, nibs, nbzs), made once."""
    os.makedirs(folder, exist_ok=True)
    drive = cbm_disk.d1541(35)
    out = ([], [], [])
    for image in images:
        base = os.path.join(folder, os.path.splitext(os.path.basename(image))[0])
        paths = (base + ".g64", base + ".nib", base + ".nbz")
        if not all(os.path.exists(p) for p in paths):
            d64 = open(image, "rb").read()
            nib = make_nib.nib_of_d64(d64, drive)
            for path, data in zip(paths, (cbm_disk.g64_of_d64(d64, drive), nib,
                                          make_nib.nbz_compress(nib))):
                with open(path, "wb") as f:
                    f.write(data)
        for kind, path in zip(out, paths):
            kind.append(path)
    return out


def make_zip(path, images):
    """The images deflated into one zip, as collections keep them."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for image in images:
            z.write(image, os.path.basename(image))


def make_collection_zip(path, images, count, other_bytes):
    """`count` images, deflated, and halfway through them `other_bytes` of random bytes, which
    deflating leaves as they are."""
    if os.path.exists(path):
        return path
    rng = random.Random(40)
    with zipfile.ZipFile(path + ".part", "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(count):
            if other_bytes and i == count // 2:
                z.writestr("manual.pdf", rng.randbytes(other_bytes))
            image = images[i % len(images)]
            z.write(image, "%04d-%s" % (i, os.path.basename(image)))
    os.rename(path + ".part", path)
    return path


def listings_of(argv):
    """(the number of listings, the exit status) of one run."""
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout.count(b"\nArchive: ") + done.stdout.startswith(b"Archive: "), done.returncode


def worst_case_disk(drive, sectors, header_start=b""):
    """An image of `sectors` sectors of the drive (a 1541's last track reaching on through every
    sector number) in which every sector but the header, the last (a directory sector there could
    not be read with the two bytes its last entry runs past it) and the first when `header_start`
    is written over it, is one chain. Each step goes 17 or more sectors on, into another 4 KB of the
    file; the chain is the directory too, and entry k of its sector j starts a file at the chain's
    sector 8j + k (modulo its length)."""
    last = drive.tracks

    def name_of(slot):
        for t in range(last, 0, -1):
            if drive.before[t] <= slot:
                return t, slot - drive.before[t]
        raise ValueError(slot)

    header = drive.before[drive.header[0]] + drive.header[1]
    skip = {header, sectors - 1, 0} if header_start else {header, sectors - 1}
    slots = [s for s in range(sectors) if s not in skip]
    count = len(slots)
    stride = next(k for k in range(17, count) if gcd(k, count) == 1)
    order = [slots[(i * stride) % count] for i in range(count)]
    if drive.name in ("8050", "8250"):
        first = drive.before[39] + 1
        at = order.index(first)
        order = order[at:] + order[:at]
    data = bytearray(sectors * cbm_disk.SECTOR)
    for j, slot in enumerate(order):
        base = slot * cbm_disk.SECTOR
        data[base:base + 2] = bytes(name_of(order[j + 1])) if j + 1 < count else b"\0\xff"
        for k in range(8):
            start = (8 * j + k) % count
            e = base + 2 + 32 * k
            data[e] = 0x82
            data[e + 1:e + 3] = bytes(name_of(order[start]))
            data[e + 3:e + 19] = cbm_disk.petscii_name("W%05d" % (8 * j + k))
            data[e + 28:e + 30] = (count - start).to_bytes(2, "little")
    base = header * cbm_disk.SECTOR
    data[base:base + 2] = bytes(name_of(order[0])) if drive.name not in ("8050", "8250") \
        else b"\x26\x00"
    data[base + 2] = drive.format
    data[0:len(header_start)] = header_start
    return bytes(data)


def filler_headers(track, size):
    """GCR bytes of `size` filled with sound header blocks of the track, sector numbers from 21 on,
    each behind a sync: the most headers a track of that size can make its index decode."""
    bits = cbm_disk.Bits()
    number = 0
    while len(bits.bits) + 10 + 80 <= size * 8:
        sector = 21 + number % 235
        check = sector ^ track ^ 0x30 ^ 0x30
        bits.ones(10)
        bits.gcr(bytes([0x08, check, sector, track, 0x30, 0x30, 0x0F, 0x0F]))
        number += 1
    return bits.packed(size)


def worst_case_g64():
    """The worst 42-track 1541 disk as a G64, each track filled up to 65,535 bytes with headers."""
    drive = cbm_disk.d1541(42)
    image = worst_case_disk(drive, drive.total_sectors())
    tracks = []
    for track in range(1, 43):
        n = drive.sectors_on(track)
        sectors = [image[drive.offset(track, s):drive.offset(track, s) + 256] for s in range(n)]
        gcr = cbm_disk.gcr_track(sectors, track, b"00")
        tracks.append(gcr + filler_headers(track, 65535 - len(gcr)))
    return cbm_disk.g64_image(tracks)


def worst_case_nib():
    """The same worst 42-track disk as raw reads: each track's read filled up to its 8,192 bytes
    with headers."""
    drive = cbm_disk.d1541(42)
    image = worst_case_disk(drive, drive.total_sectors())
    reads = []
    for track in range(1, 43):
        n = drive.sectors_on(track)
        sectors = [image[drive.offset(track, s):drive.offset(track, s) + 256] for s in range(n)]
        gcr = cbm_disk.gcr_track(sectors, track, b"00")
        reads.append((2 * track, gcr + filler_headers(track, make_nib.READ_SIZE - len(gcr))))
    return make_nib.nib_image(reads)


def make_worst_cases(folder):
    """The worst image of every drive at its largest size, by name."""
    os.makedirs(folder, exist_ok=True)
    d1541 = cbm_disk.d1541(42)
    cases = [
        ("standard D64, 683 sectors", "d64", worst_case_disk(cbm_disk.d1541(35), 683)),
        ("CBM image, 266,496 bytes", "cbm.d64", worst_case_disk(d1541, 1041, b"CBM")),
        ("D71, 1,366 sectors", "d71", worst_case_disk(cbm_disk.D1571, 1366)),
        ("D81, 3,200 sectors", "d81", worst_case_disk(cbm_disk.D1581, 3200)),
        ("D80, 2,083 sectors", "d80", worst_case_disk(cbm_disk.D8050, 2083)),
        ("D82, 4,166 sectors", "d82", worst_case_disk(cbm_disk.D8250, 4166)),
        ("NIB, 42 tracks of 8,192 bytes", "nib", worst_case_nib()),
        ("G64, 42 tracks of 65,535 bytes", "g64", worst_case_g64()),
    ]
    out = []
    for label, suffix, data in cases:
        path = os.path.join(folder, "worst." + suffix)
        with open(path, "wb") as f:
            f.write(data)
        out.append((label, path))
    return out


def median_time(argv, rounds):
    run_once(argv)
    return statistics.median(run_once(argv) for _ in range(rounds))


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


def count_writes(lumbo, path):
    """(write calls, bytes written) of one listing into a file, counted by strace; None without it."""
    if not shutil.which("strace"):
        return None
    out_path = path + ".out"
    with open(out_path, "wb") as out:
        trace = subprocess.run(["strace", "-c", "-e", "trace=write", "-o", "/dev/stderr", lumbo, path],
                               stdout=out, stderr=subprocess.PIPE).stderr.decode()
    size = os.path.getsize(out_path)
    os.remove(out_path)
    for line in trace.split("\n"):
        fields = line.split()
        if fields and fields[-1] == "write":
            return int(fields[3]), size
    return None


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


def spinners(cpus=None):
    """One busy process per core (of `cpus` when given), as a loaded machine has them."""
    if cpus:
        return [subprocess.Popen([sys.executable, "-c", "while True: pass"],
                                 preexec_fn=lambda c=c: os.sched_setaffinity(0, {c})) for c in cpus]
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"])
            for _ in range(os.cpu_count() or 1)]


def run_pinned(argv, cpus):
    """Wall time of one run on the processors `cpus` only, output to /dev/null."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(argv, stdout=null, stderr=null,
                       preexec_fn=lambda: os.sched_setaffinity(0, cpus))
        return time.perf_counter() - start


def stop(processes):
    for p in processes:
        p.kill()
    for p in processes:
        p.wait()


WORKER_COUNTS = (1, 2, 4, 8, 16)


def worker_sweep(lumbo, tree, rounds, loaded, cpus=None):
    """Median times of the default worker count and of each of WORKER_COUNTS over the tree, run
    in turn round after round, on an idle machine or with a spinning process per core; with
    `cpus`, on those processors only, as on a smaller machine."""
    variants = [("default", [lumbo, "--recursive", tree])] + [
        ("--jobs=%d" % n, [lumbo, "--recursive", "--jobs=%d" % n, tree]) for n in WORKER_COUNTS]
    busy = spinners(cpus) if loaded else []
    timed = (lambda argv: run_pinned(argv, cpus)) if cpus else run_once
    try:
        for _, argv in variants:
            timed(argv)
        times = {label: [] for label, _ in variants}
        for _ in range(rounds):
            for label, argv in variants:
                times[label].append(timed(argv))
    finally:
        stop(busy)
    medians = {label: statistics.median(t) for label, t in times.items()}
    best_label = min((label for label in medians if label != "default"), key=medians.get)
    state = "loaded (a spinning process per core)" if loaded else "idle"
    if cpus:
        state += " on %d processors" % len(cpus)
    print("tree, %s: " % state + ", ".join("%s %.3f s" % (label, medians[label])
                                            for label, _ in variants))
    ratio = medians["default"] / medians[best_label]
    print("tree, %s: default %.3f s, best %s %.3f s, ratio %.3f"
          % (state, medians["default"], best_label, medians[best_label], ratio))
    return ratio


def peak_memory_stalled(argv, stall_seconds):
    """Peak resident memory (KB) of one run whose standard output is a pipe nobody reads for
    `stall_seconds`, then read to its end."""
    with tempfile.NamedTemporaryFile() as report:
        p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        time.sleep(stall_seconds)
        while p.stdout.read(1 << 16):
            pass
        p.wait()
        return int(open(report.name).read().split()[-1])


def held_output_section(lumbo, work, big_lha, one_t64, tree):
    """Peak memory of runs whose listings wait for their turn: a long listing before a short one,
    long listings with a reader that stalls, and more workers than the run uses; returns the
    targets."""
    copies = []
    for i in range(12):
        copy = os.path.join(work, "held-%02d.lha" % i)
        if not os.path.exists(copy):
            os.symlink(big_lha, copy)
        copies.append(copy)
    alone = peak_memory([lumbo, "--jobs=1", big_lha, one_t64])
    turns = peak_memory([lumbo, big_lha, one_t64])
    stalled = peak_memory_stalled([lumbo, "--jobs=8"] + copies, 3)
    many = peak_memory([lumbo, "--recursive", "--jobs=1024", tree])
    page = peak_memory([lumbo, "--html", "--recursive", "--jobs=1024", tree])
    print("peak resident memory, LHA then a tape: %d KB with the default workers, %d KB with "
          "--jobs=1" % (turns, alone))
    print("peak resident memory, 12 LHAs of %d members, --jobs=8, a reader that stalls for 3 s: "
          "%d KB" % (LHA_MEMBERS, stalled))
    print("peak resident memory, %d-file tree with --jobs=1024: %d KB" % (TREE_FILES, many))
    print("peak resident memory, %d-file tree's --html page with --jobs=1024: %d KB"
          % (TREE_FILES, page))
    targets = [("LHA then a tape within 2 MiB of --jobs=1's memory", turns <= alone + 2 * 1024),
               ("12 long listings, stalled reader, at most 96 MiB", stalled <= 96 * 1024),
               ("tree with --jobs=1024 at most 96 MiB", many <= 96 * 1024),
               ("tree's page with --jobs=1024 at most 96 MiB", page <= 96 * 1024)]
    opened = page_open_seconds(lumbo, work, tree)
    if opened is not None:
        print("the tree's page opens (loaded and drawn) in headless Chromium in %.2f s" % opened)
        targets.append(("the tree's page opens in Chromium in at most 5 s", opened <= 5))
    return targets


def page_open_seconds(lumbo, work, tree):
    """Seconds headless Chromium takes to load the tree's --html page and draw it; None
    without Chromium."""
    if not shutil.which("chromium"):
        return None
    page = os.path.join(work, "tree.html")
    with open(page, "wb") as out:
        subprocess.run([lumbo, "--html", "--recursive", tree], stdout=out, check=False)
    profile = tempfile.mkdtemp(dir=work)
    argv = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, "--window-size=1000,1300",
            "--screenshot=" + os.path.join(work, "tree.png"), "file://" + os.path.abspath(page)]
    if os.geteuid() == 0:
        argv.insert(1, "--no-sandbox")
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        subprocess.run(argv, stdout=null, stderr=null, check=False)
    seconds = time.perf_counter() - start
    shutil.rmtree(profile, ignore_errors=True)
    return seconds


def workers_section(lumbo, work, rounds):
    """The default number of workers against the best of WORKER_COUNTS, idle and loaded, and the
    memory of eight workers; returns the targets."""
    tree = os.path.join(make_tree(os.path.join(work, "collection"), examples_folder()), "tree")
    idle = worker_sweep(lumbo, tree, rounds, False)
    loaded = worker_sweep(lumbo, tree, rounds, True)
    # The same on two processors of this machine, as on a small one.
    two = sorted(os.sched_getaffinity(0))[:2]
    small_idle = worker_sweep(lumbo, tree, rounds, False, set(two)) if len(two) == 2 else 1.0
    small_loaded = worker_sweep(lumbo, tree, rounds, True, set(two)) if len(two) == 2 else 1.0
    peak = max(peak_memory([lumbo, "--recursive", "--jobs=8", tree]) for _ in range(3))
    stalled = peak_memory_stalled([lumbo, "--recursive", "--jobs=8", tree], 3)
    print("peak resident memory, %d-file tree with --jobs=8: %d KB; with a reader that stalls "
          "for 3 s: %d KB" % (TREE_FILES, peak, stalled))
    return [("default workers within 10% of the best, idle", idle <= 1.10),
            ("default workers within 10% of the best, loaded", loaded <= 1.10),
            ("the same on two processors, idle", small_idle <= 1.10),
            ("the same on two processors, loaded", small_loaded <= 1.10),
            ("tree with --jobs=8 at most 16 MiB peak memory", peak <= 16 * 1024),
            ("the same at most 24 MiB with a reader that stalls 3 s", stalled <= 24 * 1024)]


GZ_FILES = 100
GZ_MEMBER_BYTES = 16 << 20
GZ_JOBS = (1, 8, 32, 1024)
EMPTY_ZIP_MEMBERS = 1_000_000
# Peak resident memory of any run, whatever the input and --jobs.
MEMORY_BOUND_KB = 96 * 1024


def make_big_member_gzs(folder, count):
    """`count` gzip files, each of one T64 tape padded to 16 MiB: small files whose one member is
    held whole."""
    import gzip
    os.makedirs(folder, exist_ok=True)
    header = b"C64S tape image file".ljust(32, b"\0")
    header += struct.pack("<BBHH", 0, 1, 1, 1) + bytes(2) + b"BENCH".ljust(24, b" ")
    record = bytes([1, 1]) + struct.pack("<HH", 0x0801, 0x0900) + bytes(10) + b"BIG".ljust(16, b" ")
    data = (header + record).ljust(GZ_MEMBER_BYTES, b"\0")
    paths = []
    for i in range(count):
        path = os.path.join(folder, "big%03d.t64.gz" % i)
        if not os.path.exists(path):
            with gzip.open(path, "wb", compresslevel=6) as f:
                f.write(data)
        paths.append(path)
    return paths


def make_empty_member_zip(path, count):
    """A zip of `count` empty stored members, its central directory far larger than any
    collection's."""
    if not os.path.exists(path):
        with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
            for i in range(count):
                z.writestr("f%07d" % i, b"")
    return path


def wrapper_memory_section(lumbo, work):
    """Peak resident memory of wrapped members: 100 gzip files of a 16 MiB member with --jobs=1
    to 1,024 beside `gzip -dc` of the same files, and the zip of a million empty members beside
    `unzip -l`; returns the targets."""
    gzs = make_big_member_gzs(os.path.join(work, "gz16"), GZ_FILES)
    peer = peak_memory(["gzip", "-dc"] + gzs) if shutil.which("gzip") else 0
    peaks = {}
    for jobs in GZ_JOBS:
        peaks[jobs] = max(peak_memory([lumbo, "--jobs=%d" % jobs] + gzs) for _ in range(2))
        print("peak resident memory, %d gzip files of a 16 MiB member, --jobs=%-4d %6d KB; "
              "gzip -dc %5d KB" % (GZ_FILES, jobs, peaks[jobs], peer))
    empty_zip = make_empty_member_zip(os.path.join(work, "empty-1m.zip"), EMPTY_ZIP_MEMBERS)
    zip_peak = peak_memory([lumbo, empty_zip])
    zip_time = median_time([lumbo, empty_zip], 1)
    unzip_peak = peak_memory(["unzip", "-l", empty_zip]) if shutil.which("unzip") else 0
    print("peak resident memory, zip of %d empty members %6d KB (%.2f s); unzip -l %d KB"
          % (EMPTY_ZIP_MEMBERS, zip_peak, zip_time, unzip_peak))
    return [("%d gzip files of a 16 MiB member at most 96 MiB, any --jobs" % GZ_FILES,
             max(peaks.values()) <= MEMORY_BOUND_KB),
            ("zip of %d empty members at most 96 MiB" % EMPTY_ZIP_MEMBERS,
             zip_peak <= MEMORY_BOUND_KB)]


FLOORS = ("disk_floor", "lha_floor", "tap_floor")
LHA_BIG_MEMBERS = 1_000_000
FLOOR_D64_IMAGES = 2_000
FLOOR_TAP_FILES = 200


def build_floors(work):
    """The floor programs of bench/floors, compiled into WORKDIR/floors when their source is newer:
    each reads what a listing must read and prints what it must print, no more."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floors")
    out = os.path.join(work, "floors")
    os.makedirs(out, exist_ok=True)
    built = {}
    for name in FLOORS:
        src, binary = os.path.join(source, name + ".c"), os.path.join(out, name)
        if not os.path.exists(binary) or os.path.getmtime(binary) < os.path.getmtime(src):
            subprocess.run([os.environ.get("CC", "cc"), "-O2", "-o", binary, src], check=True)
        built[name] = binary
    return built


def linked_copies(folder, paths, count, suffix):
    """`count` names for the files of `paths` taken in turn, as hard links under `folder`."""
    os.makedirs(folder, exist_ok=True)
    out = []
    for i in range(count):
        path = os.path.join(folder, "copy%04d.%s" % (i, suffix))
        if not os.path.exists(path):
            os.link(paths[i % len(paths)], path)
        out.append(path)
    return out


def floors_section(lumbo, work, rounds, big_lha, images, d81s, taps, g64s, nibs, tree):
    """lumbo at --jobs=1 against the floor programs and the peers; returns the targets."""
    floors = build_floors(work)
    targets = []
    if images:
        d64s = linked_copies(os.path.join(work, "d64-%d" % FLOOR_D64_IMAGES), images,
                             FLOOR_D64_IMAGES, "d64")
        row = compare("%d D64, --jobs=1, vs one read per image" % len(d64s),
                      [[lumbo, "--jobs=1"] + d64s], [[floors["disk_floor"], "d64"] + d64s], rounds)
        targets.append(("%d D64 at most 1.3 times the one-read floor" % len(d64s), row[3] <= 1.3))
        row = compare("%d D81, --jobs=1, vs one read per image" % len(d81s),
                      [[lumbo, "--jobs=1"] + d81s], [[floors["disk_floor"], "d81"] + d81s], rounds)
        targets.append(("%d D81 at most 1.3 times the one-read floor" % len(d81s), row[3] <= 1.3))
    huge_lha = os.path.join(work, "big-1m.lha")
    if not os.path.exists(huge_lha):
        make_lha(huge_lha, LHA_BIG_MEMBERS)
    for members, path in ((LHA_MEMBERS, big_lha), (LHA_BIG_MEMBERS, huge_lha)):
        row = compare("LHA, %d members, vs the printf floor" % members,
                      [[lumbo, path]], [[floors["lha_floor"], path]], rounds)
        targets.append(("LHA of %d members at most the printf floor" % members, row[3] <= 1.0))
        if shutil.which("lhasa"):
            row = compare("LHA, %d members, vs lhasa l" % members,
                          [[lumbo, path]], [["lhasa", "l", path]], rounds)
            targets.append(("LHA of %d members at most 0.04 of lhasa l" % members, row[3] <= 0.04))
    row = compare("%d TAP, --jobs=1, vs the pilot-skipping floor" % len(taps),
                  [[lumbo, "--jobs=1"] + taps], [[floors["tap_floor"]] + taps], rounds)
    targets.append(("%d TAP at most 1.5 times the pilot-skipping floor" % len(taps), row[3] <= 1.5))
    if nibs:
        row = compare("%d NIB images vs the G64s of the same disks" % len(nibs),
                      [[lumbo] + nibs], [[lumbo] + g64s], rounds)
        targets.append(("%d NIBs at most the time of their G64s" % len(nibs), row[3] <= 1.0))
    row = compare("%d-file tree, --jobs=1, vs find | xargs cat" % TREE_FILES,
                  [[lumbo, "--recursive", "--jobs=1", tree]],
                  [["sh", "-c", "find '%s' -type f -print0 | xargs -0 cat" % tree]], rounds)
    targets.append(("tree with --jobs=1 at most 0.9 times find | xargs cat", row[3] <= 0.9))
    row = compare("%d-file tree, --jobs=8, vs --jobs=1" % TREE_FILES,
                  [[lumbo, "--recursive", "--jobs=8", tree]],
                  [[lumbo, "--recursive", "--jobs=1", tree]], rounds)
    if (os.cpu_count() or 1) >= 8:
        targets.append(("tree with --jobs=8 at most 0.25 of --jobs=1", row[3] <= 0.25))
    else:
        print("fewer than 8 processors: the --jobs=8 target is not judged")
    for jobs, bound in ((8, 16), (16, 24)):
        peak = max(peak_memory([lumbo, "--recursive", "--jobs=%d" % jobs, tree]) for _ in range(3))
        print("peak resident memory, %d-file tree with --jobs=%d: %d KB" % (TREE_FILES, jobs, peak))
        targets.append(("tree with --jobs=%d at most %d MiB peak memory" % (jobs, bound),
                        peak <= bound * 1024))
    return targets


HASH_LHA_FILES = 25
HASH_LHA_FILE_BYTES = 4 << 20


def make_hash_lha(folder):
    """An LHA archive packed by jlha (-lh5-, level 1) of files of 16 byte values at random, about
    half of their 100 MiB; None without jlha."""
    path = os.path.join(folder, "hash.lzh")
    if os.path.exists(path):
        return path
    if not shutil.which("jlha"):
        return None
    os.makedirs(folder, exist_ok=True)
    table = bytes(b & 0x0F for b in range(256))
    names = []
    for i in range(HASH_LHA_FILES):
        name = "f%02d.bin" % i
        with open(os.path.join(folder, name), "wb") as f:
            f.write(os.urandom(HASH_LHA_FILE_BYTES).translate(table))
        names.append(name)
    subprocess.run(["jlha", "a1o5", "hash.lzh"] + names, cwd=folder, stdout=subprocess.DEVNULL,
                   check=True)
    for name in names:
        os.remove(os.path.join(folder, name))
    return path


def hash_section(lumbo, work, rounds, images):
    """--hash beside rhash of the same bytes: the 2,000 D64 images (each image hashed whole by
    rhash, which reads more than the files' chains), and an LHA beside lhasa p piped into rhash."""
    if not shutil.which("rhash"):
        print("rhash not found: the --hash comparisons are skipped")
        return []
    rhash = ["rhash", "--crc32", "--md5", "--sha1"]
    targets = []
    if images:
        d64s = linked_copies(os.path.join(work, "d64-%d" % FLOOR_D64_IMAGES), images,
                             FLOOR_D64_IMAGES, "d64")
        compare("%d D64, --hash vs their listing" % len(d64s),
                [[lumbo, "--hash"] + d64s], [[lumbo] + d64s], rounds)
        row = compare("%d D64, --hash --jobs=1, vs rhash" % len(d64s),
                      [[lumbo, "--hash", "--jobs=1"] + d64s], [rhash + d64s], rounds)
        targets.append(("%d D64 with --hash at most 1.2 times rhash" % len(d64s), row[3] <= 1.2))
    lha = make_hash_lha(os.path.join(work, "hash-lha"))
    if lha and shutil.which("lhasa"):
        size = os.path.getsize(lha) >> 20
        row = compare("LHA of %d MiB, --hash, vs lhasa p | rhash" % size, [[lumbo, "--hash", lha]],
                      [["sh", "-c", "lhasa p '%s' | %s - >/dev/null" % (lha, " ".join(rhash))]],
                      rounds)
        targets.append(("LHA of %d MiB with --hash at most 1.2 times lhasa p | rhash" % size,
                        row[3] <= 1.2))
    else:
        print("jlha or lhasa not found: the LHA --hash comparison is skipped")
    return targets


def hash_only(lumbo, work, rounds):
    images = make_disks(os.path.join(work, "d64"), D64_IMAGES, "d64", 64) \
        if shutil.which("cc1541") else []
    return hash_section(lumbo, work, rounds, images)


def examples_folder():
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")


def floors_only(lumbo, work, rounds):
    """The inputs of the floor comparisons, made as the whole bench makes them, and the
    comparisons alone."""
    big_lha = os.path.join(work, "big.lha")
    if not os.path.exists(big_lha):
        make_lha(big_lha, LHA_MEMBERS)
    have_cc1541 = shutil.which("cc1541") is not None
    images = make_disks(os.path.join(work, "d64"), D64_IMAGES, "d64", 64) if have_cc1541 else []
    d81s = make_disks(os.path.join(work, "d81"), D81_IMAGES, "d81", 81) if have_cc1541 else []
    g64s, nibs, _ = make_raw_reads(os.path.join(work, "raw"), images[:RAW_IMAGES]) \
        if images else ([], [], [])
    taps = make_taps(os.path.join(work, "tap"), FLOOR_TAP_FILES)
    tree = os.path.join(make_tree(os.path.join(work, "collection"), examples_folder()), "tree")
    return floors_section(lumbo, work, rounds, big_lha, images, d81s, taps, g64s, nibs, tree)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    lumbo = os.path.abspath(sys.argv[1])
    work = os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    baseline = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[4] else None
    os.makedirs(work, exist_ok=True)
    # BENCH_ONLY: one part alone, and whether it tells the machine first.
    parts = {"floors": (True, lambda: floors_only(lumbo, work, rounds)),
             "workers": (True, lambda: workers_section(lumbo, work, rounds)),
             "memory": (False, lambda: wrapper_memory_section(lumbo, work)),
             "hash": (True, lambda: hash_only(lumbo, work, rounds))}
    only = parts.get(os.environ.get("BENCH_ONLY", ""))
    if only:
        if only[0]:
            print("machine: %s, %d cores; %d rounds after a warm-up; output to /dev/null"
                  % (os.uname().machine, os.cpu_count(), rounds))
        for text, held in only[1]():
            print("%-58s %s" % (text, "holds" if held else "MISSED"))
        return 0

    big_lha, one_lha = os.path.join(work, "big.lha"), os.path.join(work, "one.lha")
    big_t64, one_t64 = os.path.join(work, "big.t64"), os.path.join(work, "one.t64")
    if not os.path.exists(big_lha):
        make_lha(big_lha, LHA_MEMBERS)
    make_lha(one_lha, 1)
    make_t64(big_t64, T64_RECORDS)
    make_t64(one_t64, 1)
    have_cc1541 = shutil.which("cc1541") is not None
    images = make_disks(os.path.join(work, "d64"), D64_IMAGES, "d64", 64) if have_cc1541 else []
    d81s = make_disks(os.path.join(work, "d81"), D81_IMAGES, "d81", 81) if have_cc1541 else []
    worst = make_worst_cases(os.path.join(work, "worst"))
    # The first TAP_FILES of them are the same whatever the count made.
    all_taps = make_taps(os.path.join(work, "tap"), FLOOR_TAP_FILES)
    taps = all_taps[:TAP_FILES]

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
        results["d81"] = compare("%d D81 images in one call vs cat" % len(d81s),
                                 [[lumbo] + d81s], [["cat"] + d81s], rounds)
    else:
        print("cc1541 not found: disk image comparisons skipped")
    results["tap"] = compare("%d TAP files of 1 MB in one call vs cat" % len(taps),
                             [[lumbo] + taps], [["cat"] + taps], rounds)
    if images:
        g64s, nibs, nbzs = make_raw_reads(os.path.join(work, "raw"), images[:RAW_IMAGES])
        results["nib"] = compare("%d NIB images vs the G64s of the same disks" % len(nibs),
                                 [[lumbo] + nibs], [[lumbo] + g64s], rounds)
        results["nbz"] = compare("%d NBZ images vs their NIBs" % len(nbzs),
                                 [[lumbo] + nbzs], [[lumbo] + nibs], rounds)
    zipped = os.path.join(work, "d64-100.zip")
    if images:
        make_zip(zipped, images[:ZIPPED_IMAGES])
    if images and shutil.which("unzip"):
        results["unzip"] = compare("zip of %d D64 images vs unzip -p" % ZIPPED_IMAGES,
                                   [[lumbo, zipped]], [["unzip", "-p", zipped]], rounds)
    elif images:
        print("unzip not found: zip comparison skipped")
    collection_zip = ten_zip = None
    if images:
        collection_zip = make_collection_zip(os.path.join(work, "collection-2000.zip"), images,
                                             COLLECTION_IMAGES, COLLECTION_OTHER_BYTES)
        ten_zip = make_collection_zip(os.path.join(work, "collection-10.zip"), images, 10, 0)
    if collection_zip and shutil.which("unzip"):
        results["collection"] = compare(
            "zip of %d D64 images and %d MiB of other, vs unzip -p"
            % (COLLECTION_IMAGES, COLLECTION_OTHER_BYTES >> 20),
            [[lumbo, collection_zip]], [["unzip", "-p", collection_zip]], rounds)

    tree = os.path.join(make_tree(os.path.join(work, "collection"), examples_folder()), "tree")
    # Matching names costs no more than listing them.
    results["match"] = compare("%d-file tree, --match, vs without" % TREE_FILES,
                               [[lumbo, "--recursive", "--match=*o*", tree]],
                               [[lumbo, "--recursive", tree]], rounds)
    results["tsv"] = compare("%d-file tree, --tsv, vs --json" % TREE_FILES,
                             [[lumbo, "--recursive", "--tsv", tree]],
                             [[lumbo, "--recursive", "--json", tree]], rounds)

    print()
    worst_times = {}
    for label, path in worst:
        worst_times[label] = median_time([lumbo, path], rounds)
        print("worst %-40s lumbo %8.4f s" % (label, worst_times[label]))
    standard = worst[0]
    if baseline:
        before = median_time([baseline, standard[1]], max(1, rounds // 3))
        source = "baseline binary"
    else:
        before = RECORDED_WORST_D64_SECONDS
        source = "recorded"
    worst_ratio = worst_times[standard[0]] / before
    print("worst standard D64 before: %.3f s (%s); ratio %.4f" % (before, source, worst_ratio))

    print()
    peaks = {}
    for label, path in (("one-entry LHA", one_lha), ("100,000-member LHA", big_lha),
                        ("one-entry T64", one_t64), ("65,535-record T64", big_t64)):
        peaks[label] = max(peak_memory([lumbo, path]) for _ in range(3))
        print("peak resident memory, %-20s %5d KB" % (label, peaks[label]))
    if images:
        # One after another: what one listing holds does not grow with the input.
        peaks["200 D64 images"] = peak_memory([lumbo, "--jobs=1"] + images)
        print("peak resident memory, %-20s %5d KB" % ("200 D64 images", peaks["200 D64 images"]))
        print("peak resident memory, %-20s %5d KB (one worker per processor)"
              % ("200 D64 images", peak_memory([lumbo] + images)))
        # A wrapper's member is read into memory: this one is not held to the
        # bounds of the files lumbo reads in place.
        zip_peak = peak_memory([lumbo, zipped])
        print("peak resident memory, %-20s %5d KB" % ("zip of 100 images", zip_peak))
        # What one worker holds does not grow with the members; the helpers
        # that list a large zip's members side by side hold their own.
        collection_peak = peak_memory([lumbo, "--jobs=1", collection_zip])
        ten_peak = peak_memory([lumbo, "--jobs=1", ten_zip])
        helpers_peak = peak_memory([lumbo, collection_zip])
        collection_listed = listings_of([lumbo, collection_zip])
        print("peak resident memory, %-20s %5d KB at --jobs=1 (%d listings, status %d); "
              "a zip of 10: %d KB; with the default workers %d KB"
              % ("zip of %d images" % COLLECTION_IMAGES, collection_peak, collection_listed[0],
                 collection_listed[1], ten_peak, helpers_peak))
    disk_peaks = {}
    for label, path in worst[-3:]:
        disk_peaks[label] = peak_memory([lumbo, path])
        print("peak resident memory, worst %-30s %5d KB" % (label, disk_peaks[label]))

    print()
    targets = []
    if "lha" in results:
        targets.append(("LHA listing at most 0.20 of lhasa's time", results["lha"][3] <= 0.20))
    writes = count_writes(lumbo, big_lha)
    if writes:
        calls, size = writes
        print("writes listing the %d-member LHA into a file: %d calls, %.0f bytes each"
              % (LHA_MEMBERS, calls, size / calls))
        targets.append(("one write per 4 KB or more of listing", size / calls >= 4096))
    if "cc1541" in results:
        targets.append(("200 images at most 0.3 of cc1541's time", results["cc1541"][3] <= 0.3))
        targets.append(("200 images at most 3 times cat's time", results["cat"][3] <= 3.0))
    targets.append(("100 TAP files at most 2 times cat's time", results["tap"][3] <= 2.0))
    if "nib" in results:
        targets.append(("100 NIBs at most the time of their disks' G64s", results["nib"][3] <= 1.0))
        targets.append(("100 NBZs at most 1.5 times their NIBs' time", results["nbz"][3] <= 1.5))
    if "unzip" in results:
        targets.append(("zip of 100 images at most 2 times unzip -p's time",
                        results["unzip"][3] <= 2.0))
    if "collection" in results:
        targets.append(("zip of %d images at most 1.5 times unzip -p's time" % COLLECTION_IMAGES,
                        results["collection"][3] <= 1.5))
        if (os.cpu_count() or 1) >= 4:
            targets.append(("zip of %d images, default workers, at most 0.25 of unzip -p's time"
                            % COLLECTION_IMAGES, results["collection"][3] <= 0.25))
        else:
            print("fewer than 4 processors: the zip's 0.25 target is not judged")
    if images:
        targets.append(("zip of %d images: every image listed, status 0" % COLLECTION_IMAGES,
                        collection_listed == (COLLECTION_IMAGES, 0)))
        targets.append(("zip of %d images within 2 MiB of a zip of 10's memory, --jobs=1"
                        % COLLECTION_IMAGES, collection_peak <= ten_peak + 2 * 1024))
    # libarchive is linked dynamically: the shared libraries it brings take
    # most of this.
    targets.append(("peak memory at most 6 MB for every input",
                    max(peaks.values()) <= 6 * 1024))
    if "d81" in results:
        targets.append(("200 D81 images at most 3 times cat's time", results["d81"][3] <= 3.0))
    targets.append(("worst disk image of every drive under 0.2 s",
                    max(worst_times.values()) < 0.2))
    targets.append(("worst standard D64 under 0.05 of the earlier time", worst_ratio < 0.05))
    targets.append(("worst disk images within the same memory",
                    max(disk_peaks.values()) <= 6 * 1024))
    smallest = min(peaks["one-entry LHA"], peaks["one-entry T64"])
    targets.append(("largest input within 10% of a one-entry file's memory",
                    max(peaks.values()) <= smallest * 1.10))
    print()
    targets += floors_section(lumbo, work, rounds, big_lha, images, d81s, all_taps,
                              g64s if images else [], nibs if images else [], tree)
    print()
    targets += hash_section(lumbo, work, rounds, images)
    print()
    targets += held_output_section(lumbo, work, big_lha, one_t64, tree)
    print()
    targets += wrapper_memory_section(lumbo, work)
    print()
    targets += workers_section(lumbo, work, rounds)
    for text, held in targets:
        print("%-58s %s" % (text, "holds" if held else "MISSED"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
