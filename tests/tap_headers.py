#!/usr/bin/env python3
"""tap_headers.py FILE...: the ROM headers in TAP files, decoded on their own for checking lumbo's listing.

For each file, one line per header found: the offset of its countdown's first pulse, its type, start and end
address and its 16 name bytes in hexadecimal, each separated by a blank. The pulses are classed into a text of
letters (S, M, L, and ? for any other length) and the bytes found in it by a regular expression; every block is
a countdown, its bytes and a checksum, written twice.
"""
import re
import struct
import sys

SHORT_LEAST, MEDIUM_LEAST, LONG_LEAST, LONG_MOST = 0x24, 0x37, 0x4A, 0x64
BYTE = re.compile(r"LM((?:SM|MS){9})")


def pulses(data):
    """(file offset, length in units of 8 cycles) for each pulse; version 2 adds each two half-waves."""
    version = data[12]
    stored = []
    i = 20
    while i < len(data):
        at = i
        if data[i] != 0:
            cycles = data[i] * 8
            i += 1
        elif version == 0:
            cycles = 256 * 8
            i += 1
        else:
            if i + 4 > len(data):
                break
            cycles = data[i + 1] | data[i + 2] << 8 | data[i + 3] << 16
            i += 4
        stored.append((at, cycles))
    if version == 2:
        whole = [(stored[k][0], stored[k][1] + stored[k + 1][1]) for k in range(0, len(stored) - 1, 2)]
    else:
        whole = stored
    return [(at, cycles // 8) for at, cycles in whole]


def letter(units):
    if units < SHORT_LEAST or units > LONG_MOST:
        return "?"
    if units < MEDIUM_LEAST:
        return "S"
    if units < LONG_LEAST:
        return "M"
    return "L"


def runs(text, offsets):
    """Runs of bytes that follow each other directly: [(bytes, parity sound, offset), ...], closed."""
    found, run, end = [], [], -1
    for m in BYTE.finditer(text):
        if m.start() != end and run:
            found.append((run, text.startswith("LS", end)))
            run = []
        bits = [1 if m.group(1)[2 * k] == "M" else 0 for k in range(9)]
        value = sum(bit << k for k, bit in enumerate(bits[:8]))
        run.append((value, bits[8] == 1 ^ (sum(bits[:8]) & 1), offsets[m.start()]))
        end = m.end()
    if run:
        found.append((run, text.startswith("LS", end)))
    return found


def blocks(text, offsets):
    """Each copy of a block: (repeat, offset, bytes after the countdown, sound)."""
    out = []
    for run, closed in runs(text, offsets):
        for i in range(len(run)):
            first = run[i][0]
            if first not in (0x89, 0x09):
                continue
            countdown = [first - k for k in range(9)]
            if [v for v, _, _ in run[i:i + 9]] == countdown and all(p for _, p, _ in run[i:i + 9]):
                rest = run[i + 9:]
                check = 0
                for v, _, _ in rest:
                    check ^= v
                sound = closed and len(rest) > 0 and check == 0 and all(p for _, p, _ in rest)
                out.append((first == 0x09, run[i][2], bytes(v for v, _, _ in rest), sound))
                break
    return out


def headers(data):
    listed = pulses(data)
    text = "".join(letter(units) for _, units in listed)
    offsets = [at for at, _ in listed]
    copies = blocks(text, offsets)
    # Pairs: a repeat goes with the first copy just before it, unless both are sound and of other lengths.
    pairs, k = [], 0
    while k < len(copies):
        one = copies[k]
        two = copies[k + 1] if k + 1 < len(copies) else None
        if not one[0] and two and two[0] and (not one[3] or not two[3] or len(one[2]) == len(two[2])):
            pairs.append([c for c in (one, two) if c[3]])
            k += 2
        else:
            pairs.append([one] if one[3] else [])
            k += 1
    found = []
    data_length = None  # the data block a program header announces
    for sound in pairs:
        if not sound:
            data_length = None
            continue
        repeat, offset, payload, _ = sound[0]
        body = payload[:-1]
        shaped = len(body) == 192 and body[0] in (1, 3, 4, 5)
        if data_length is not None and (not shaped or len(body) == data_length):
            data_length = None
            continue
        data_length = None
        if shaped and body[0] in (1, 3, 4):
            start, end = struct.unpack("<HH", body[1:5])
            found.append((offset, body[0], start, end, body[5:21].hex()))
            if body[0] != 4:
                data_length = (end - start) & 0xFFFF
    return found


def main():
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = f.read()
        for offset, kind, start, end, name in headers(data):
            print(offset, kind, start, end, name)


if __name__ == "__main__":
    main()
