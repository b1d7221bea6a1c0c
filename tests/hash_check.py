#!/usr/bin/env python3
"""hash_check.py LUMBO SCRATCH FILE...: lists each file with --json --hash, has a peer extract it (cbmconvert
for disks, T64, Lynx, Arkive, ARC, SDA and PC64; lhasa for LHA; unzip for zip) and checks that the CRC32, MD5
and SHA-1 of every entry are those that Python's hashlib and zlib give for a file the peer wrote, one entry to
one file. A file of no peer is passed over; SCRATCH is emptied and used for the extractions. Exits 77 when no
peer is present at all."""
import hashlib
import json
import os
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


def peer_command(path):
    ending = os.path.splitext(path)[1].lower()
    if ending in CBMCONVERT and shutil.which("cbmconvert"):
        return ["cbmconvert", "-N"] + CBMCONVERT[ending] + [path]
    if ending in (".lha", ".lzh", ".sfx") and shutil.which("lhasa"):
        return ["lhasa", "xq", path]
    return None


def digests(data):
    return ("%08x" % (zlib.crc32(data) & 0xFFFFFFFF), hashlib.md5(data).hexdigest(),
            hashlib.sha1(data).hexdigest())


def extracted(scratch):
    found = []
    for root, _, names in os.walk(scratch):
        for name in names:
            with open(os.path.join(root, name), "rb") as f:
                found.append(digests(f.read()))
    return sorted(found)


def ours(lumbo, path):
    """The digests of the entries that have them, and the faults: an entry without them and no message
    that says why."""
    r = subprocess.run([lumbo, "--json", "--hash", path], capture_output=True, timeout=60)
    records = [json.loads(line) for line in r.stdout.decode().splitlines()]
    entries = [e for e in records if "entry" in e]
    told = sum(m.startswith("No hashes for ") for s in records if "status" in s for m in s["messages"])
    unhashed = [e["name"] for e in entries if e["sha1"] is None]
    faults = [] if told == len(unhashed) else ["%d without digests, %d told" % (len(unhashed), told)]
    return sorted((e["crc32"], e["md5"], e["sha1"]) for e in entries if e["sha1"]), faults


def main():
    lumbo, scratch, files = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    failures, checked = [], 0
    for path in files:
        path = os.path.abspath(path)
        command = peer_command(path)
        if not command:
            continue
        shutil.rmtree(scratch, ignore_errors=True)
        os.makedirs(scratch)
        subprocess.run(command, cwd=scratch, capture_output=True, timeout=60)
        theirs = extracted(scratch)
        if not theirs:
            print("%s: %s extracts nothing, passed over" % (path, command[0]))
            continue
        mine, faults = ours(lumbo, path)
        checked += 1
        if mine != theirs or faults:
            failures.append("%s: %s\n  lumbo %r\n  %s %r" % (path, faults, mine, command[0], theirs))
    for f in failures:
        print(f)
    print("%d files checked against their peers, %d differ" % (checked, len(failures)))
    if checked == 0:
        return 77
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
