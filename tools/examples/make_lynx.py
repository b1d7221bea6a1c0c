#!/usr/bin/env python3
"""make_lynx.py OUTDIR: writes two small Lynx archives for trying lumbo.

plain.lnx   a Lynx archive without the BASIC loader, version IX: the last
            entry has no last-block line, so its length comes from the size
            of the file.
loader.lnx  a Lynx archive behind a 95-byte C64 BASIC loader, version XV:
            every entry, the last one too, carries its last-block line.

The directory is text, one CR-ended line each: the signature, the file count,
then per entry its name (padded to 16 with shifted blanks), its blocks, its
type letter and its last-block number (bytes in the last block plus one).
The data of each file starts on the first 254-byte block boundary behind the
directory text and the files before it."""
import os
import sys

BLOCK = 254
LOADER_SIZE = 95
CR = b"\r"

# BASIC tokens of the loader line.
POKE, PRINT, GOTO, PEEK = b"\x97", b"\x99", b"\x89", b"\xc2"


def payload(seed, length):
    """Deterministic file bytes; a program starts with its load address."""
    return bytes((seed * 31 + i * 7) & 0xFF for i in range(length))


def blocks_of(length):
    return max(1, (length + BLOCK - 1) // BLOCK)


def last_block_number(length):
    return length - (blocks_of(length) - 1) * BLOCK + 1


def directory(signature, entries, last_line_on_last):
    text = signature + CR + b" %d " % len(entries) + CR
    for k, (name, letter, data) in enumerate(entries):
        text += name.ljust(16, b"\xa0") + CR
        text += b" %d " % blocks_of(len(data)) + CR
        text += letter + CR
        if k + 1 < len(entries) or last_line_on_last:
            text += b" %d " % last_block_number(len(data)) + CR
    return text


def archive(head, signature, entries, last_line_on_last):
    out = head + directory(signature, entries, last_line_on_last)
    out += b"\x00" * (-len(out) % BLOCK)
    for k, (_, _, data) in enumerate(entries):
        out += data
        if k + 1 < len(entries):
            out += b"\x00" * (blocks_of(len(data)) * BLOCK - len(data))
    return out


def loader():
    """10 POKE53280,0:POKE53281,0:POKE646,PEEK(162):PRINT"...":GOTO10"""
    body = (POKE + b"53280,0:" + POKE + b"53281,0:" + POKE + b"646," + PEEK
            + b"(162):" + PRINT + b'"\x93USE LYNX TO LIST THIS FILE":' + GOTO + b"10")
    fixed = 2 + 2 + 2 + 1 + 2  # load address, link, line number, line end, program end
    body = body.replace(b'FILE"', b"FILE" + b" " * (LOADER_SIZE - fixed - len(body)) + b'"')
    line = b"\x0a\x00" + body + b"\x00"
    link = 0x0801 + 2 + len(line)
    out = b"\x01\x08" + bytes([link & 0xFF, link >> 8]) + line + b"\x00\x00"
    assert len(out) == LOADER_SIZE
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    plain = archive(b"", b" 1   LYNX IX  MADE BY MAKE_LYNX", [
        (b"HELLO", b"P", b"\x01\x08" + payload(1, 598)),
        (b"README", b"S", payload(2, 300)),
        (b"GAME", b"P", b"\x01\x08" + payload(3, 998)),
    ], False)
    basic = archive(loader(), b" 1  *LYNX XV  MADE BY MAKE_LYNX", [
        (b"MENU", b"P", b"\x01\x08" + payload(4, 398)),
        (b"TUNE", b"U", payload(5, 254)),
        (b"NOTES", b"S", payload(6, 100)),
    ], True)
    for name, data in (("plain.lnx", plain), ("loader.lnx", basic)):
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
