#!/usr/bin/env python3
"""json_check.py LUMBO EXAMPLES FIXTURES SCRATCH: lists every example, every fixture, damaged copies of the
examples and files whose names hold every byte value, once as text and once with --json, parses the JSON with
Python's own parser, and checks every record against the text listing: each entry line rebuilt from its JSON
record equals the table's line, the summary rebuilds the totals line, and status and messages match."""
import json
import re
import os
import struct
import subprocess
import sys

RULE = "================  ====  ======  ====  ========  ====  ====  ====="


def run(lumbo, args, cwd):
    r = subprocess.run([lumbo] + args, cwd=cwd, capture_output=True, timeout=30)
    return r.stdout, r.stderr, r.returncode


DISK_KEYS = ["disk_name", "disk_raw_name", "disk_id", "dos_type", "format_byte", "blocks_free", "sector_errors"]


def utf8_length(raw, i):
    """The length of the well-formed UTF-8 character at raw[i], 0 for none."""
    b = raw[i]
    n = 2 if 0xC2 <= b <= 0xDF else 3 if 0xE0 <= b <= 0xEF else 4 if 0xF0 <= b <= 0xF4 else 0
    try:
        raw[i:i + n].decode("utf-8")
    except UnicodeDecodeError:
        return 0
    return n if n and i + n <= len(raw) else 0


def host_columns(raw):
    """The columns a host file's name takes: one per UTF-8 character, one per byte of none."""
    i = n = 0
    while i < len(raw):
        i += 1 if raw[i] < 0x80 else (utf8_length(raw, i) or 1)
        n += 1
    return n


def entry_line(e, show_all=False, host=False):
    name = e["name"]
    width = len(name)
    if host:
        raw = bytes.fromhex(e["raw_name"])
        name, width = raw.decode("latin-1"), host_columns(raw)
    line = name + " " * max(0, 16 - width)
    kind = e["type"]
    if show_all and e["closed"] is not None:
        # With --all a disk's unclosed and locked files are marked, the
        # length's field giving up the room.
        kind = ("" if e["closed"] else "*") + kind + ("<" if e["locked"] else "")
    line += "  %s  %*d  %4d  %-8s %4d%%  %4d" % (kind, 7 - max(0, len(kind) - 3), e["length"], e["blocks"],
                                                 e["method"], e["sf"], e["now"])
    if e["check"] is not None:
        line += "   %04X" % e["check"]
    return line


# The formats whose totals line keeps its counts in 16 bits (the length in
# 32), the blocks signed; JSON carries the true counts of every format.
WRAPPED_TOTALS = {"arc", "sda-c64", "sda-c128", "lha", "lha-sfx", "lynx", "lynx-basic", "t64", "d64", "x64",
                  "p00", "s00", "u00", "r00", "d00", "pc64"}


def signed16(n):
    n %= 1 << 16
    return n - (1 << 16) if n >= 1 << 15 else n


def totals_line(s):
    files, length, blocks, now = s["files"], s["length"], s["blocks"], s["now"]
    if s["format"] in WRAPPED_TOTALS:
        files, length, blocks, now = files % (1 << 16), length % (1 << 32), signed16(blocks), signed16(now)
    kind = s["kind"].rjust(4)
    v = s["version"]
    if v is None:
        version = "    "
    elif "." in v:
        major, minor = v.split(".")
        version = "%2s.%s" % (major, minor)
        # A cartridge's version wider than the column keeps one blank before it.
        if version[0] != " " and s["kind"] == "CRT":
            version = " " + version
    else:
        version = "%3s " % v
    line = "*total %5d           %7d  %4d  %s%s %4d%%  %4d" % (files, length, blocks, kind, version, s["sf"], now)
    if s["stub_blocks"] > 0:
        line += "+%d" % s["stub_blocks"]
    return line


def check_disk_keys(where, entries, summary, failures):
    """The keys of disk entries and summaries: all there, of their types, null together for other kinds."""
    for e in entries:
        flags = [e["closed"], e["locked"]]
        if flags != [None, None] and not all(isinstance(f, bool) for f in flags):
            failures.append("%r: closed and locked are %r" % (where, flags))
        if e["closed"] is not None and len(e["raw_name"]) != 32:
            failures.append("%r: a disk entry's raw_name of %d digits" % (where, len(e["raw_name"])))
        if (e["geos"] is None) != (e["vlir"] is None):
            failures.append("%r: geos %r with vlir %r" % (where, e["geos"], e["vlir"]))
    values = [summary[k] for k in DISK_KEYS]
    if values[0] is None:
        if any(v is not None for v in values):
            failures.append("%r: disk keys partly null: %r" % (where, values))
    elif not isinstance(summary["sector_errors"], list) or len(summary["disk_raw_name"]) != 32:
        failures.append("%r: disk keys %r" % (where, values))


def check_table(where, section, entries, summary, failures, show_all=False):
    """One listing of the text against its JSON records."""
    # Names may hold line ends, so the table is cut out between its rules.
    first = section.index(RULE + "\n") + len(RULE) + 1
    last = section.rindex(RULE + "\n")
    table = section[first:last]
    # A loose program file's entry is named by its host file, as its bytes are.
    host = summary["format"] == "prg"
    rebuilt = "".join(entry_line(e, show_all, host) + "\n" for e in entries)
    if table != rebuilt:
        failures.append("%r: entries differ:\n  text %r\n  json %r" % (where, table[:200], rebuilt[:200]))
    if [e["entry"] for e in entries] != list(range(1, len(entries) + 1)):
        failures.append("%r: entry numbers do not count from 1" % where)
    for e in entries:
        raw = bytes.fromhex(e["raw_name"])
        cleaned = bytes(b & 0x7F for b in raw[:len(e["name"])]).decode("latin-1")
        if host:
            cleaned = raw.decode("utf-8", "replace")
        if cleaned != e["name"]:
            failures.append("%r: name %r is not the cleaned raw name %r" % (where, e["name"], raw))
        if e["archive"] != summary["archive"]:
            failures.append("%r: an entry names another archive than its summary" % where)
    totals = section[last + len(RULE) + 1:].split("\n")[0]
    if min(summary[k] for k in ("files", "blocks", "length", "now")) < 0:
        failures.append("%r: a negative total" % where)
    if totals != totals_line(summary):
        failures.append("%r: totals differ:\n  text %r\n  json %r" % (where, totals, totals_line(summary)))


def check_file(lumbo, folder, name, failures, options=()):
    text_out, text_err, text_status = run(lumbo, list(options) + [name], folder)
    json_out, json_err, json_status = run(lumbo, ["--json"] + list(options) + [name], folder)
    where = " ".join(list(options) + [os.path.join(folder, name)])
    if json_status != text_status or json_err != text_err:
        failures.append("%r: status or messages differ between text and JSON" % where)
        return
    try:
        records = [json.loads(line) for line in json_out.decode("utf-8").split("\n") if line]
    except (UnicodeDecodeError, ValueError) as e:
        failures.append("%r: not valid UTF-8 JSON Lines: %s" % (where, e))
        return
    # Each listing: its entry records, then its summary. A wrapper gives
    # several listings for one file.
    groups, entries = [], []
    for r in records:
        if "format" in r:
            groups.append((entries, r))
            entries = []
        else:
            entries.append(r)
    if entries or not groups:
        failures.append("%r: entries without a summary after them" % where)
        return
    # JSON holds the messages as UTF-8, bytes that are none replaced.
    messages = [(m[len(b"lumbo: "):] if m.startswith(b"lumbo: ") else m).decode("utf-8", "replace")
                for m in text_err.split(b"\n") if m]
    told = [m for _, g in groups for m in g["messages"]]
    # A message may hold a newline of a name from the file (a member's),
    # which splits its line on standard error.
    split_alike = any("\n" in m for m in told) and "\n".join(told) == "\n".join(messages)
    if told != messages and not split_alike:
        failures.append("%r: summaries say %r, stderr says %r" % (where, [g["messages"] for _, g in groups],
                                                                  messages))
    statuses = [g["status"] for _, g in groups if g["status"] != 0]
    if (statuses[-1] if statuses else 0) != text_status:
        failures.append("%r: statuses %r for exit status %d" % (where, statuses, text_status))
    text = text_out.decode("latin-1")
    sections = [sec for sec in re.split(r"(?m)^(?=Archive: )", text) if RULE in sec]
    tables = [(e, g) for e, g in groups if g["format"] is not None]
    if len(sections) != len(tables):
        failures.append("%r: %d tables in the text, %d in JSON" % (where, len(sections), len(tables)))
        return
    for section, (e, g) in zip(sections, tables):
        check_table(where, section, e, g, failures, "--all" in options)
    for e, g in groups:
        check_disk_keys(where, e, g, failures)
    for e, g in groups:
        if g["format"] is None and e:
            failures.append("%r: entries for an unlisted file" % where)
        check_key_order(where, e, g, failures)
        check_cartridge_keys(where, g, failures)


# Every entry line and every summary line carries the same keys in the same
# order, null where the kind has no such fact.
ENTRY_KEYS = ["archive", "entry", "name", "raw_name", "type", "length", "blocks", "method", "sf", "now",
              "check", "closed", "locked", "geos", "vlir", "start", "end", "offset", "sys", "crc32", "md5",
              "sha1", "wrapper", "member"]
SUMMARY_KEYS = ["archive", "format", "kind", "version", "files", "blocks", "length", "sf", "now",
                "stub_blocks", "status", "messages", "disk_name", "disk_raw_name", "disk_id", "dos_type",
                "format_byte", "blocks_free", "sector_errors", "machine", "video", "cartridge_name",
                "hardware_type", "hardware", "exrom", "game", "tape_name", "problems", "matched", "wrapper", "member"]


def check_key_order(where, entries, summary, failures):
    for e in entries:
        if list(e) != ENTRY_KEYS:
            failures.append("%r: entry keys %r" % (where, list(e)))
            return
    if list(summary) != SUMMARY_KEYS:
        failures.append("%r: summary keys %r" % (where, list(summary)))


CARTRIDGE_KEYS = {"cartridge_name": (str,), "hardware_type": (int,), "hardware": (str, type(None)),
                  "exrom": (int,), "game": (int,)}


def check_cartridge_keys(where, summary, failures):
    """A cartridge image's summary gives its header's keys; every other summary, and a cartridge's
    whose header could not be read, gives them as null."""
    if summary["format"] != "crt" or summary["status"] != 0:
        if summary["format"] != "crt" and any(summary.get(k) is not None for k in CARTRIDGE_KEYS):
            failures.append("%r: cartridge facts in a %r summary" % (where, summary["format"]))
        return
    for key, types in CARTRIDGE_KEYS.items():
        if not isinstance(summary.get(key), types):
            failures.append("%r: %s is %r" % (where, key, summary.get(key)))


def t64_with_every_name_byte():
    """A T64 whose 16 records' names hold every byte value."""
    header = b"C64 tape image file".ljust(32, b"\0") + struct.pack("<BBHH", 0, 1, 16, 16) + bytes(26)
    records = b""
    for k in range(16):
        name = bytes(range(16 * k, 16 * k + 16))
        records += bytes([1, 0x82]) + struct.pack("<HH", 0x0801, 0x0900) + bytes(10) + name
    return header + records


def lha_with_every_name_byte():
    out = b""
    for k in range(4):
        name = bytes(b for b in range(64 * k, 64 * k + 64) if b != 0)
        field = name + b"\0P"
        h = b"-lh0-" + struct.pack("<III", 10, 10, 0) + bytes([0x20, 0]) + bytes([len(field)]) + field
        h += struct.pack("<H", k)
        out += bytes([len(h), 0]) + h + bytes(10)
    return out + b"\0"


def cartridges_with_every_name_byte():
    """Eight cartridge images whose 32-byte names between them hold every byte value but 0."""
    out = []
    for k in range(8):
        name = bytes(b if b else 0x20 for b in range(32 * k, 32 * k + 32))
        header = b"C64 CARTRIDGE   " + struct.pack(">IBBHBB", 0x40, 1, 0, 0, 0, 1) + bytes(6) + name
        out.append(header + b"CHIP" + struct.pack(">IHHHH", 16 + 256, 0, 0, 0x8000, 256) + bytes(256))
    return out


def main():
    lumbo, examples, fixtures, scratch = sys.argv[1:5]
    lumbo = os.path.abspath(lumbo)
    os.makedirs(scratch, exist_ok=True)
    failures = []
    checked = 0
    for folder in (examples, fixtures):
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                if name.startswith("."):
                    continue
                check_file(lumbo, root, name, failures)
                checked += 1
    # With everything a disk lists beside its table: one of each kind.
    for name in sorted(os.listdir(examples)):
        if not name.startswith("."):
            check_file(lumbo, examples, name, failures, ["--all"])
            checked += 1
    # Damaged copies: every example cut short and with bytes flipped.
    damaged = os.path.join(scratch, "damaged")
    os.makedirs(damaged, exist_ok=True)
    for name in sorted(os.listdir(examples)):
        data = open(os.path.join(examples, name), "rb").read()
        base, ext = os.path.splitext(name)
        for cut in (33, 100, 300, len(data) // 2, len(data) - 1):
            if 0 < cut < len(data):
                path = "%s-cut%d%s" % (base, cut, ext)
                open(os.path.join(damaged, path), "wb").write(data[:cut])
                check_file(lumbo, damaged, path, failures)
                checked += 1
        flipped = bytearray(data)
        for i in range(0, len(flipped), 97):
            flipped[i] ^= 0xFF
        path = "%s-flipped%s" % (base, ext)
        open(os.path.join(damaged, path), "wb").write(bytes(flipped))
        check_file(lumbo, damaged, path, failures)
        checked += 1
    # Names holding every byte value, inside the files and as file names.
    names = os.path.join(scratch, "names")
    os.makedirs(names, exist_ok=True)
    open(os.path.join(names, "every.t64"), "wb").write(t64_with_every_name_byte())
    open(os.path.join(names, "every.lha"), "wb").write(lha_with_every_name_byte())
    # Two file names between them hold every byte a name can (all but 0 and '/').
    strange = [bytes(b for b in range(1, 128) if b != ord("/")) + b".t64", bytes(range(128, 256))]
    for name in strange:
        open(os.path.join(names.encode(), name), "wb").write(t64_with_every_name_byte())
    # A loose program file is named by its host file: the same bytes as its name.
    programs = [strange[0][:-len(b".t64")] + b".prg", strange[1] + b".prg"]
    for name in programs:
        open(os.path.join(names.encode(), name), "wb").write(b"\x01\x08\x0b\x08\x0a\x00\x9e2061\0\0\0")
    strange += programs
    cartridges = []
    for k, image in enumerate(cartridges_with_every_name_byte()):
        cartridges.append("every%d.crt" % k)
        open(os.path.join(names, cartridges[-1]), "wb").write(image)
    for name in ["every.t64", "every.lha"] + cartridges + [os.fsdecode(n) for n in strange]:
        check_file(lumbo, names, name, failures)
        checked += 1
    for charset in ("--unicode", "--unicode=lower"):
        out, _, _ = run(lumbo, ["--json", charset, "every.t64", "every.lha"] + cartridges
                        + [os.fsdecode(n) for n in strange],
                        names)
        try:
            for line in out.decode("utf-8").split("\n"):
                if line:
                    json.loads(line)
        except (UnicodeDecodeError, ValueError) as e:
            failures.append("%s: not valid UTF-8 JSON: %s" % (charset, e))
    for f in failures:
        print(f)
    print("json_check: %d files, %d failures" % (checked, len(failures)))
    return 1 if failures or checked < 20 else 0


if __name__ == "__main__":
    sys.exit(main())
