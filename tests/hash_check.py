#!/usr/bin/env python3
"""hash_check.py LUMBO SOURCE_ROOT SCRATCH [FILE_OR_FOLDER...]: makes disks (cc1541, cbmconvert, also
of the example relative file), Lynx archives and PC64 containers (cbmconvert), an ARC of every method
(from tests/arc_cases.py), LHA archives of every method and level (jlha) and the G64 of a cc1541 disk,
whose files cbmconvert extracts from its D64; then lists each of them, every example and every file named
(a folder: the files in it) with --json --hash, has a peer extract it (cbmconvert for disks, T64, Lynx,
Arkive, ARC, SDA and PC64; lhasa for LHA) and checks that the CRC32, MD5 and SHA-1 of the entries are
those that Python's hashlib and zlib give for the files the peer wrote, one entry to one file, and that
an entry without digests comes with its message. A file that no peer is present for, or that its peer
extracts nothing of, is passed over; a peer that fails part way must agree on what it wrote. Exits 77
when no peer is present at all."""
import hashlib
import json
import os
import random
import shutil
import subprocess
import sys
import zlib

# The peer and its arguments by the file's ending; the file's path is appended.
CBMCONVERT = {
    ".d64": ["-d"], ".d71": ["-d"], ".d81": ["-d"], ".t64": ["-t"], ".lnx": ["-l"], ".ark": ["-k"],
    ".arc": ["-a"], ".sda": ["-a"], ".p00": ["-p"], ".s00": ["-p"], ".u00": ["-p"], ".r00": ["-p"],
    ".d00": ["-p"],
}
BLOCK = 254
# cbmconvert writes a GEOS file in the Convert form: the directory entry (30 bytes, then this text) in one
# block, the info block, for a VLIR file its record block of (blocks, last byte) pairs, then the data,
# each record's blocks whole but the last record's last one.
CONVERT_SIGNATURE = b" formatted GEOS file"


def have(tool):
    return shutil.which(tool) is not None


def peer_command(path):
    ending = os.path.splitext(path)[1].lower()
    if ending in CBMCONVERT and have("cbmconvert"):
        return ["cbmconvert", "-N"] + CBMCONVERT[ending] + [path]
    if ending in (".lha", ".lzh", ".sfx") and have("lhasa"):
        return ["lhasa", "xq", path]
    return None


def digests(data):
    return ("%08x" % (zlib.crc32(data) & 0xFFFFFFFF), hashlib.md5(data).hexdigest(),
            hashlib.sha1(data).hexdigest())


def geos_data(converted):
    """The data of a GEOS file in the Convert form: a sequential file's chain, a VLIR file's records."""
    if converted[21] != 1:
        return converted[2 * BLOCK:]
    pairs = converted[2 * BLOCK:3 * BLOCK]
    records = []
    for k in range(0, len(pairs) - 1, 2):
        if pairs[k] == 0 and pairs[k + 1] == 0:
            break
        if pairs[k] != 0:
            records.append((pairs[k], pairs[k + 1]))
    # The last record runs to the end of the file: its block count is one byte, which a long record
    # overflows.
    data, at = b"", 3 * BLOCK
    for k, (blocks, last) in enumerate(records):
        end = len(converted) if k == len(records) - 1 else at + (blocks - 1) * BLOCK + last - 1
        data += converted[at:end]
        at += blocks * BLOCK
    return data


def extracted(scratch, disk):
    """The digests of every file the peer wrote, and how many of a disk's DEL files it wrote empty
    (cbmconvert does so for some, whatever their chains hold). A disk's GEOS files come in the Convert
    form; a Lynx archive's are stored in it, and stay so."""
    found, empty_del = [], 0
    for root, _, names in os.walk(scratch):
        for name in names:
            with open(os.path.join(root, name), "rb") as f:
                data = f.read()
            if disk and name.lower().endswith(".del") and not data:
                empty_del += 1
                continue
            if disk and data[33:33 + len(CONVERT_SIGNATURE)] == CONVERT_SIGNATURE:
                data = geos_data(data)
            found.append(digests(data))
    return sorted(found), empty_del


def ours(lumbo, path, theirs, empty_del):
    """The digests of the entries that have them, but as many DEL entries as the peer wrote empty, and
    the faults: an entry without them and no message that says why."""
    r = subprocess.run([lumbo, "--json", "--hash", path], capture_output=True, timeout=120)
    records = [json.loads(line) for line in r.stdout.decode().splitlines()]
    entries = []
    for e in records:
        if "entry" not in e:
            continue
        if empty_del and e["type"] == "DEL" and (e["crc32"], e["md5"], e["sha1"]) not in theirs:
            empty_del -= 1
            continue
        entries.append(e)
    told = sum(m.startswith("No hashes for ") for s in records if "status" in s for m in s["messages"])
    if not any(s.get("format") for s in records if "status" in s):
        return None, None  # of no kind lumbo knows: no listing to check (under 32 bytes, say)
    unhashed = [e for e in entries if e["sha1"] is None]
    faults = [] if told >= len(unhashed) else ["%d without digests, %d told" % (len(unhashed), told)]
    return sorted((e["crc32"], e["md5"], e["sha1"]) for e in entries if e["sha1"]), faults


def check(lumbo, scratch, path, source):
    """None when no peer reads the file (or `source`, the same files in another form), else a list of
    what differs."""
    command = peer_command(source)
    if not command:
        return None
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    peer = subprocess.run(command, cwd=scratch, capture_output=True, timeout=120)
    theirs, empty_del = extracted(scratch, command[2] == "-d")
    if not theirs:
        return None
    mine, faults = ours(lumbo, path, theirs, empty_del)
    if mine is None:
        print("%s: lumbo knows no kind of it, passed over" % path)
        return None
    if peer.returncode == 0:
        differs = mine != theirs
    else:
        rest = list(mine)
        differs = any(rest.remove(d) if d in rest else True for d in theirs)
    if differs:
        faults.append("lumbo %r\n  %s %r" % (mine, command[0], theirs))
    return faults


def content(seed, size):
    """Noise for odd seeds; for even ones text, which the LHA methods pack."""
    if seed % 2 == 0:
        return b"".join(b"LINE %d OF FILE %d\r" % (i, seed) for i in range(size))[:size]
    r = random.Random(seed)
    return bytes(r.getrandbits(8) for _ in range(size))


# Sizes about the block: none, one byte, a block and a byte either way, many blocks.
HOST_FILES = [("ONE BYTE", "prg", 1), ("BLOCK", "prg", 254), ("BLOCK AND ONE", "seq", 255),
              ("TWO BLOCKS", "usr", 508), ("LESS THAN TWO", "prg", 507), ("GAME", "prg", 20000),
              ("EMPTY", "seq", 0)]


def arc_of_version_2(folder):
    """The members of cases.arc up to its first of a version-1 header, which ends lumbo's listing, as
    v2.arc."""
    with open(os.path.join(folder, "cases.arc"), "rb") as f:
        data = f.read()
    at = 0
    while at < len(data) and data[at] == 2 and data[at + 7] > 0:
        at += data[at + 7] * BLOCK
    with open(os.path.join(folder, "v2.arc"), "wb") as f:
        f.write(data[:at])
    return os.path.join("arc", "v2.arc")


def make_files(source, made):
    """Files the peers write, and those the tests' own scripts pack; their paths."""
    shutil.rmtree(made, ignore_errors=True)
    os.makedirs(made)
    hosts = []
    for k, (name, kind, size) in enumerate(HOST_FILES):
        host = "%s.%s" % (name.lower(), kind)
        with open(os.path.join(made, host), "wb") as f:
            f.write(content(k, size))
        hosts.append((name, kind, host))
    quiet = {"cwd": made, "capture_output": True, "timeout": 120}
    paths = []
    twins = {}
    if have("cc1541"):
        for image in ("cc.d64", "cc.d71", "cc.d81"):
            command = ["cc1541", "-q", "-n", "PEER DISK"]
            if image == "cc.d64":
                # The GCR tracks of the same disk, whose files are extracted from the D64.
                command += ["-g", "cc.g64"]
                twins[os.path.join(made, "cc.g64")] = os.path.join(made, image)
                paths.append("cc.g64")
            # cc1541 writes no file of no bytes.
            for name, kind, host in hosts:
                if os.path.getsize(os.path.join(made, host)) > 0:
                    command += ["-T", kind.upper(), "-f", name, "-w", host]
            subprocess.run(command + [image], **quiet)
            paths.append(image)
    if have("cbmconvert"):
        files = [host for _, _, host in hosts]
        for option, image in (("-D4", "cbm.d64"), ("-D7", "cbm.d71"), ("-D8", "cbm.d81")):
            subprocess.run(["cbmconvert", "-v0", "-n", option, image] + files, **quiet)
            paths.append(image)
        # A relative file on each drive: its data chain, not its side sectors.
        records = os.path.join(source, "examples", "records.r00")
        for option, image in (("-D4", "rel.d64"), ("-D7", "rel.d71"), ("-D8", "rel.d81")):
            subprocess.run(["cbmconvert", "-v0", "-p", option, image, records], **quiet)
            paths.append(image)
        subprocess.run(["cbmconvert", "-v0", "-n", "-L", "cbm.lnx"] + files, **quiet)
        paths.append("cbm.lnx")
        pc64 = os.path.join(made, "pc64")
        os.makedirs(pc64)
        subprocess.run(["cbmconvert", "-v0", "-n", "-P"] + [os.path.join(made, f) for f in files],
                       cwd=pc64, capture_output=True, timeout=120)
        paths += [os.path.join("pc64", f) for f in sorted(os.listdir(pc64))]
    subprocess.run([sys.executable, os.path.join(source, "tests", "arc_cases.py"), source, "arc"], **quiet)
    paths.append(arc_of_version_2(os.path.join(made, "arc")))
    if have("jlha"):
        files = [host for _, _, host in hosts]
        for method in ("z", "o5", "o6", "o7"):
            for level in ("0", "1", "2"):
                archive = "x%s%s.lzh" % (method, level)
                subprocess.run(["jlha", "a" + level + method, archive] + files, **quiet)
                paths.append(archive)
    made_paths = [os.path.join(made, p) for p in paths if os.path.isfile(os.path.join(made, p))]
    return [(p, twins.get(p, p)) for p in made_paths]


def named_files(names):
    for name in names:
        if os.path.isdir(name):
            for root, _, files in os.walk(name):
                yield from (os.path.join(root, f) for f in sorted(files))
        elif os.path.isfile(name):
            yield name


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    lumbo, source, scratch = os.path.abspath(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])
    if not (have("cbmconvert") or have("lhasa")):
        print("neither cbmconvert nor lhasa is installed")
        return 77
    files = make_files(source, os.path.join(scratch, "made"))
    files += [(f, f) for f in named_files([os.path.join(source, "examples")] + sys.argv[4:])]
    failures, checked = [], 0
    for path, peer_source in files:
        faults = check(lumbo, os.path.join(scratch, "peer"), os.path.abspath(path),
                       os.path.abspath(peer_source))
        if faults is None:
            continue
        checked += 1
        if faults:
            failures.append("%s: %s" % (path, "\n  ".join(faults)))
    for f in failures:
        print(f)
    print("%d files checked against their peers, %d differ" % (checked, len(failures)))
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
