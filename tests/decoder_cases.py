#!/usr/bin/env python3
"""Wrappers whose decoders hold much memory, for the tests:
decoder_cases.py 7z OUT COUNT [plain]: a 7z archive of COUNT empty entries
  (names 0, 1, ... in hex), its header packed with LZMA as 7z packs it, or
  plain with "plain": the header libarchive keeps whole in memory.
decoder_cases.py tar.xz OUT MEMBER: a tar of 100 MiB of zeros and then the
  file MEMBER, packed as `xz -9` packs it (a dictionary of 64 MiB, which
  passing over the zeros fills)."""
import io, lzma, os, struct, sys, tarfile, zlib


def number(v):
    # 7z's numbers: the first byte's leading 1 bits count the bytes after it.
    for extra in range(9):
        if extra == 8 or v < 1 << (7 * (extra + 1)):
            break
    if extra == 8:
        return b"\xff" + struct.pack("<Q", v)
    first = (0xFF << (8 - extra)) & 0xFF
    return bytes([first | (v >> (8 * extra))]) + (v & ((1 << (8 * extra)) - 1)).to_bytes(extra, "little")


def header(count):
    names = b"\0" + b"".join(("%x" % i).encode("utf-16-le") + b"\0\0" for i in range(count))
    empty = bytearray((count + 7) // 8)
    for i in range(count):
        empty[i // 8] |= 0x80 >> (i % 8)
    files = number(count)
    files += b"\x0e" + number(len(empty)) + bytes(empty)
    files += b"\x11" + number(len(names)) + names
    return b"\x01\x05" + files + b"\x00\x00"


def archive(count, plain):
    h = header(count)
    body = b""
    if not plain:
        props = struct.pack("<BI", 0x5D, 1 << 20)
        packed = lzma.compress(h, format=lzma.FORMAT_RAW,
                               filters=[{"id": lzma.FILTER_LZMA1, "dict_size": 1 << 20}])
        body = packed
        h = (b"\x17\x06" + number(0) + number(1) + b"\x09" + number(len(packed)) + b"\x00"
             b"\x07\x0b" + number(1) + b"\x00" + number(1) + b"\x23\x03\x01\x01" + number(5) + props
             + b"\x0c" + number(len(h)) + b"\x0a\x01" + struct.pack("<I", zlib.crc32(h)) + b"\x00\x00")
    tail = struct.pack("<QQI", len(body), len(h), zlib.crc32(h))
    start = b"7z\xbc\xaf\x27\x1c\x00\x04" + struct.pack("<I", zlib.crc32(tail)) + tail
    return start + body + h


def tar_xz(member):
    tar = io.BytesIO()
    with tarfile.open(fileobj=tar, mode="w") as t:
        zeros = tarfile.TarInfo("zeros")
        zeros.size = 100 << 20
        t.addfile(zeros, io.BytesIO(bytes(zeros.size)))
        t.add(member, os.path.basename(member))
    return lzma.compress(tar.getvalue(), preset=9)


if __name__ == "__main__":
    if sys.argv[1] == "7z":
        data = archive(int(sys.argv[3]), len(sys.argv) > 4 and sys.argv[4] == "plain")
    else:
        data = tar_xz(sys.argv[3])
    with open(sys.argv[2], "wb") as f:
        f.write(data)
