#!/usr/bin/env python3
"""catalogue_check.py LUMBO EXAMPLES SCRATCH CORPUS SOURCE_ROOT: builds catalogues (--db) of the examples and of
the sample corpus (when it is there; LUMBO_CORPUS names another place) and checks that each holds what JSON
shows, and that every query prints what listing the files prints, in every style; a second run after files
changed, were added, removed and renamed; a run killed halfway and run again, and one ended by SIGTERM; the
sqlite3 shell reading while lumbo writes; names of every awkward byte given back as stored; files that are no
catalogue refused untouched, an older catalogue upgraded; --duplicates; the README's queries and commands."""
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from json_check import ENTRY_KEYS, SUMMARY_KEYS  # noqa: E402

STYLES = [[], ["-d"], ["--json"], ["--tsv"], ["--csv"]]
FILTERS = [["--match=*"], ["--match=d*"], ["--match=*a*"], ["--type=PRG"], ["--match=[a-g]*", "--type=SEQ"],
           ["--unicode", "--match=*"], ["--unicode=lower", "--match=s*"], []]
# With --check the count of files with problems stands before the semicolon.
COUNT_LINE = re.compile(rb"(\d+) files listed, (\d+) passed over, (\d+) failed(?:, \d+ with problems)?; "
                        rb"(\d+) unchanged, (\d+) removed\n")


def run(lumbo, args, cwd=None, stdin=None):
    r = subprocess.run([lumbo] + args, cwd=cwd, input=stdin, capture_output=True, timeout=300)
    return r.stdout, r.stderr, r.returncode


def connect(path):
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    db.text_factory = bytes
    return db


def dump(path):
    """Everything a catalogue holds but its row numbers, in one order."""
    db = connect(path)
    files = db.execute("SELECT * FROM files ORDER BY path, part").fetchall()
    file_columns = [c[1].decode() for c in db.execute("PRAGMA table_info(files)")]
    entries = db.execute("SELECT f.path, f.part, e.* FROM entries e JOIN files f ON f.id = e.file "
                         "ORDER BY f.path, f.part, e.entry").fetchall()
    passed = db.execute("SELECT * FROM passed_over ORDER BY path").fetchall()
    db.close()
    drop = file_columns.index("id")
    return ([row[:drop] + row[drop + 1:] for row in files], [row[:2] + row[4:] for row in entries], passed)


def build(lumbo, db, args, failures, where, stdin=None):
    out, err, status = run(lumbo, ["--db=" + db] + args, stdin=stdin)
    if out or not COUNT_LINE.search(err):
        failures.append("%s: building printed %r, told %r" % (where, out[:200], err[-300:]))
    return err, status


def records_of(out):
    return [json.loads(line) for line in out.decode("utf-8").splitlines()]


def sql_value(value):
    """A catalogue's value as JSON writes it."""
    if isinstance(value, bytes):
        return value.decode("utf-8", "replace")
    return value


def json_value(key, value):
    if isinstance(value, bool):
        return int(value)
    return value


def check_holds_json(lumbo, folder, scratch, failures):
    """Every summary and entry of the walk's JSON (with --all: the catalogue keeps what it shows) is a row."""
    db = os.path.join(scratch, "holds-%s.db" % os.path.basename(folder))
    build(lumbo, db, ["--recursive", folder], failures, folder)
    listed = records_of(run(lumbo, ["--json", "--all", "--recursive", folder])[0])
    c = connect(db)
    columns = [r[1].decode() for r in c.execute("PRAGMA table_info(files)")]
    for key in SUMMARY_KEYS + ["tape_name", "problems"]:
        if key not in columns and key != "matched":
            failures.append("files has no column %s" % key)
    entry_columns = [r[1].decode() for r in c.execute("PRAGMA table_info(listing)")]
    for key in ENTRY_KEYS + ["sys", "crc32", "md5", "sha1"]:
        if key not in entry_columns:
            failures.append("the view has no column %s" % key)
    by_archive, entries_of = {}, {}
    for r in listed:
        if "format" in r:
            by_archive[r["archive"]] = r
        else:
            entries_of.setdefault(r["archive"], []).append(r)
    rows = c.execute("SELECT * FROM files").fetchall()
    if len(rows) < 3:
        failures.append("%s: the catalogue holds %d listings" % (folder, len(rows)))
    for row in rows:
        values = dict(zip(columns, row))
        archive = sql_value(values["archive"])
        summary = by_archive.get(archive)
        if summary is None:
            failures.append("%s: no JSON summary of %s" % (folder, archive))
            continue
        for key in SUMMARY_KEYS:
            if key == "matched":
                continue
            got = sql_value(values[key])
            if key in ("messages", "sector_errors") and got is not None:
                got = json.loads(got)
            if key == "disk_raw_name" and values[key] is not None:
                got = values[key].hex()
            if got != json_value(key, summary[key]):
                failures.append("%s: %s: %r, JSON %r" % (folder, key, got, summary[key]))
        stored = c.execute("SELECT * FROM listing WHERE file_id = ? ORDER BY entry", (values["id"],)).fetchall()
        shown = entries_of.get(archive, [])
        if len(stored) != len(shown):
            failures.append("%s: %d entries kept, JSON shows %d" % (archive, len(stored), len(shown)))
            continue
        for row_e, e in zip(stored, shown):
            kept = dict(zip(entry_columns, row_e))
            for key in ENTRY_KEYS:
                got = kept[key].hex() if key == "raw_name" else sql_value(kept[key])
                if got != json_value(key, e[key]):
                    failures.append("%s entry %d: %s: %r, JSON %r" % (archive, e["entry"], key, got, e[key]))
    c.close()


def check_queries(lumbo, folder, scratch, failures, extra=()):
    """Each query prints, byte for byte and with the same status, what listing the folder prints."""
    db = os.path.join(scratch, "query.db")
    if os.path.exists(db):
        os.remove(db)
    build(lumbo, db, list(extra) + ["--recursive", folder], failures, folder)
    compared = 0
    for style in STYLES:
        for flt in FILTERS:
            args = list(extra) + style + flt
            listing = run(lumbo, args + ["--recursive", folder])
            asked = run(lumbo, args + ["--db=" + db])
            compared += len(listing[0]) > 0
            if asked[0] != listing[0] or asked[2] != listing[2]:
                failures.append("%s: %s: the query prints %d bytes (status %d), the listing %d (status %d)" % (
                    folder, " ".join(args), len(asked[0]), asked[2], len(listing[0]), listing[2]))
    if compared < len(STYLES) * 3:
        failures.append("%s: only %d queries printed anything" % (folder, compared))


def count_of(err):
    m = COUNT_LINE.search(err)
    return tuple(int(x) for x in m.groups()) if m else None


def check_second_run(lumbo, examples, scratch, failures):
    tree = os.path.join(scratch, "tree")
    shutil.rmtree(tree, ignore_errors=True)
    shutil.copytree(examples, os.path.join(tree, "a"))
    shutil.copytree(examples, os.path.join(tree, "b"))
    db = os.path.join(scratch, "second.db")
    first = count_of(build(lumbo, db, ["--recursive", tree], failures, "first run")[0])
    a = os.path.join(tree, "a")
    # Changed in content, touched only, added, removed, renamed.
    shutil.copyfile(os.path.join(examples, "disk.d71"), os.path.join(a, "disk.d64"))
    os.utime(os.path.join(a, "games.zip"), ns=(10 ** 18, 10 ** 18))
    shutil.copyfile(os.path.join(examples, "cart.crt"), os.path.join(a, "added.crt"))
    os.remove(os.path.join(a, "disk.d81"))
    os.rename(os.path.join(a, "tape.t64"), os.path.join(a, "renamed.t64"))
    second = count_of(build(lumbo, db, ["--recursive", tree], failures, "second run")[0])
    fresh = os.path.join(scratch, "fresh.db")
    build(lumbo, fresh, ["--recursive", tree], failures, "fresh run")
    total = first[0] + first[1] + first[2]
    if second is None or second[0] + second[1] + second[2] != 4 or second[3] != total - 4 or second[4] != 2:
        failures.append("second run: counted %r after %r" % (second, first))
    if dump(db) != dump(fresh):
        failures.append("second run: the catalogue is not the one a fresh run makes")
    names = {p.decode() for (p,) in connect(db).execute("SELECT DISTINCT path FROM files")}
    for name, kept in (("disk.d81", False), ("tape.t64", False), ("renamed.t64", True), ("added.crt", True)):
        if (os.path.join(a, name) in names) != kept:
            failures.append("second run: %s %s" % (name, "missing" if kept else "still kept"))
    # A run over the unchanged tree opens no file of it, only its folders.
    if shutil.which("strace"):
        log = os.path.join(scratch, "strace.log")
        r = subprocess.run(["strace", "-f", "-e", "trace=open,openat", "-o", log, lumbo, "--db=" + db,
                            "--recursive", tree], capture_output=True, timeout=120)
        third = count_of(r.stderr)
        opened = [line for line in open(log, errors="replace") if tree in line and "O_DIRECTORY" not in line]
        if third is None or third[0] != 0 or third[3] != total or opened:
            failures.append("unchanged run: counted %r, opened %r" % (third, opened[:3]))
    else:
        print("catalogue_check: no strace: the unchanged run's opens are not checked")


def slow_run(lumbo, db, tree, stdin_bytes):
    """A run that lists the first folder, then waits on standard input (a pipe held open)."""
    return subprocess.Popen([lumbo, "--db=" + db, "--jobs=1", "--recursive", os.path.join(tree, "a"), "-",
                             os.path.join(tree, "b")], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)


def wait_for_rows(db, process, at_least):
    """Reads the catalogue while lumbo writes it, until the first folder's listings are committed."""
    for _ in range(600):
        if process.poll() is not None:
            return False
        try:
            c = connect(db)
            n = c.execute("SELECT count(*) FROM (SELECT path FROM files UNION SELECT path FROM passed_over)").fetchone()[0]
            c.close()
            if n >= at_least:
                return True
        except sqlite3.Error:
            pass
        time.sleep(0.05)
    return False


def check_interrupted_runs(lumbo, examples, scratch, failures):
    tree = os.path.join(scratch, "tree")
    stdin_bytes = open(os.path.join(examples, "tape.t64"), "rb").read()
    whole = os.path.join(scratch, "whole.db")
    p = slow_run(lumbo, whole, tree, stdin_bytes)
    p.communicate(stdin_bytes, timeout=120)
    first_folder = len({p for (p,) in connect(whole).execute(
        "SELECT path FROM files WHERE path LIKE ? UNION SELECT path FROM passed_over WHERE path LIKE ?",
        (os.path.join(tree, "a") + "/%",) * 2)})

    killed = os.path.join(scratch, "killed.db")
    p = slow_run(lumbo, killed, tree, stdin_bytes)
    if not wait_for_rows(killed, p, first_folder):
        failures.append("killed run: the catalogue could not be read while lumbo wrote it")
    if shutil.which("sqlite3"):
        r = subprocess.run(["sqlite3", killed, "SELECT count(*) FROM entries"], capture_output=True, timeout=60)
        if r.returncode != 0 or int(r.stdout or b"0") == 0:
            failures.append("sqlite3 cannot read while lumbo writes: %r" % r.stderr)
    else:
        print("catalogue_check: no sqlite3 shell: reading beside lumbo is checked through Python only")
    p.kill()
    p.wait()
    p = slow_run(lumbo, killed, tree, stdin_bytes)
    p.communicate(stdin_bytes, timeout=120)
    if dump(killed) != dump(whole):
        failures.append("a run killed halfway and run again does not give the whole run's catalogue")

    ended = os.path.join(scratch, "ended.db")
    p = slow_run(lumbo, ended, tree, stdin_bytes)
    time.sleep(0.2)
    p.send_signal(signal.SIGTERM)
    p.wait(timeout=60)
    if p.returncode != -signal.SIGTERM:
        failures.append("SIGTERM: lumbo ended with %r" % p.returncode)
    c = connect(ended)
    if c.execute("PRAGMA integrity_check").fetchone()[0] != b"ok":
        failures.append("SIGTERM: the catalogue is damaged")
    c.close()
    kept_files, kept_entries, kept_passed = dump(ended)
    whole_files, whole_entries, whole_passed = dump(whole)
    paths = {row[0] for row in kept_files} | {row[0] for row in kept_passed}
    if len(paths) != first_folder:
        failures.append("SIGTERM: %d files kept, %d were complete" % (len(paths), first_folder))
    if kept_entries != [e for e in whole_entries if e[0] in paths] or not kept_entries:
        failures.append("SIGTERM: the files kept are not whole")


def check_crafted_names(lumbo, scratch, failures):
    """A path and entry names of quotes, SQL, control bytes and invalid UTF-8 come back as stored."""
    folder = os.path.join(scratch, "crafted")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    raw = os.fsencode(folder) + b"/it's \";DROP TABLE files;--\x01\x1b[2J\xff\xfe.t64"
    header = b"C64S tape image file".ljust(32, b"\0") + bytes([0, 1, 2, 0, 2, 0]) + bytes(26)
    names = [b"';DROP TABLE x\xff\xfe", b"\x01\x07\"'\x7f\x1b[31m\\\t\n\r"]
    records = b"".join(bytes([1, 0x82, 1, 8, 0, 9]) + bytes(10) + n.ljust(16, b" ") for n in names)
    with open(raw, "wb") as f:
        f.write(header + records + bytes(256))
    db = os.path.join(scratch, "crafted.db")
    build(lumbo, db, [os.fsdecode(raw)], failures, "crafted")
    c = connect(db)
    paths = [p for (p,) in c.execute("SELECT path FROM files")]
    stored = [n for (n,) in c.execute("SELECT raw_name FROM entries ORDER BY entry")]
    tables = {n for (n,) in c.execute("SELECT name FROM sqlite_master")}
    c.close()
    if paths != [raw] or stored[:2] != [n.ljust(16, b" ") for n in names] or b"files" not in tables:
        failures.append("crafted: kept %r, %r" % (paths, stored[:2]))
    for style in STYLES:
        listing = run(lumbo, style + ["--match=*", os.fsdecode(raw)])
        asked = run(lumbo, style + ["--match=*", "--db=" + db])
        if asked[0] != listing[0] or not asked[0]:
            failures.append("crafted: %r: the query prints %r, the listing %r" % (style, asked[0][:80], listing[0][:80]))


def check_hostile_rows(lumbo, scratch, failures):
    """A catalogue's rows changed by another program into values lumbo never writes are read safely."""
    db = os.path.join(scratch, "hostile.db")
    shutil.copyfile(os.path.join(scratch, "query.db"), db)
    c = sqlite3.connect(db)
    c.executescript("""
        UPDATE files SET disk_raw_header = x'01', version_code = -123456789012, calls = -1,
            sector_errors = '[{"track": 999', messages = '["unterminated \\', format = 'd64',
            kind = 'nothing', blocks_free = -7, cartridge_name = x'00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00';
        UPDATE entries SET name = x'ff00ff' || name, raw_name = x'', length = -5, blocks = 99999999,
            type = 1234, closed = 'yes', art = x'ff', "check" = 1 << 40;
    """)
    c.commit()
    c.close()
    for style in STYLES:
        for flt in (["--match=*"], ["--type=PRG"], ["--all"]):
            out, err, status = run(lumbo, style + flt + ["--db=" + db])
            if status < 0 or status > 3:
                failures.append("hostile rows: %r ends with %d" % (style + flt, status))


def check_usage(lumbo, examples, scratch, failures):
    """A filter does not apply to building, --duplicates only to asking: both are usage errors."""
    db = os.path.join(scratch, "usage.db")
    for args in (["--db=" + db, "--match=a*", os.path.join(examples, "disk.d64")],
                 ["--duplicates", os.path.join(examples, "disk.d64")],
                 ["--db=" + db, "--duplicates", os.path.join(examples, "disk.d64")], ["--db="]):
        out, err, status = run(lumbo, args)
        if status != 1 or out or b"--help" not in err or os.path.exists(db):
            failures.append("%r: status %d, told %r" % (args, status, err))


def check_refused(lumbo, examples, scratch, failures):
    folder = os.path.join(scratch, "refused")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    good = os.path.join(folder, "good.db")
    build(lumbo, good, [os.path.join(examples, "disk.d64")], failures, "good")
    cases = {"text.db": b"a list of games\n" * 100}
    foreign = os.path.join(folder, "foreign.db")
    c = sqlite3.connect(foreign)
    c.execute("CREATE TABLE files (path TEXT)")
    c.commit()
    c.close()
    newer = os.path.join(folder, "newer.db")
    shutil.copyfile(good, newer)
    c = sqlite3.connect(newer)
    c.execute("PRAGMA user_version = 99")
    c.close()
    # A version no lumbo writes: PRAGMA user_version is signed.
    negative = os.path.join(folder, "negative.db")
    shutil.copyfile(good, negative)
    c = sqlite3.connect(negative)
    c.execute("PRAGMA user_version = -1")
    c.close()
    damaged = bytearray(open(good, "rb").read())
    damaged[100:4096] = b"\xa5" * (4096 - 100)
    cases["damaged.db"] = bytes(damaged)
    for name, data in cases.items():
        open(os.path.join(folder, name), "wb").write(data)
    for name in ("text.db", "foreign.db", "newer.db", "negative.db", "damaged.db"):
        path = os.path.join(folder, name)
        before = open(path, "rb").read()
        present = sorted(os.listdir(folder))
        for args in ([os.path.join(examples, "disk.d64")], ["--match=*"]):
            out, err, status = run(lumbo, ["--db=" + path] + args)
            if status != 2 or out or not err.startswith(b"lumbo: " + path.encode() + b": "):
                failures.append("%s %r: status %d, told %r" % (name, args, status, err))
        if open(path, "rb").read() != before or sorted(os.listdir(folder)) != present:
            failures.append("%s was changed" % name)
    # An older catalogue: without the indexes and the view, of version 1.
    older = os.path.join(folder, "older.db")
    shutil.copyfile(good, older)
    c = sqlite3.connect(older)
    c.executescript("DROP VIEW listing; DROP INDEX entries_name; DROP INDEX entries_sha1; DROP INDEX files_path;"
                    "DROP INDEX entries_file; PRAGMA user_version = 1;")
    c.close()
    # Asked before it is brought up to date, it is refused, untouched: a
    # question changes nothing, and the older schema is not read as the new.
    before = open(older, "rb").read()
    for args in (["--match=*"], ["--duplicates"]):
        out, err, status = run(lumbo, ["--db=" + older] + args)
        if status != 2 or out or b"older than this lumbo's" not in err:
            failures.append("older %r asked: status %d, told %r" % (args, status, err))
    if open(older, "rb").read() != before:
        failures.append("older.db was changed by a question")
    build(lumbo, older, [os.path.join(examples, "tape.t64")], failures, "older")
    c = connect(older)
    version = c.execute("PRAGMA user_version").fetchone()[0]
    indexes = {n for (n,) in c.execute("SELECT name FROM sqlite_master WHERE type IN ('index', 'view')")}
    archives = c.execute("SELECT count(DISTINCT path) FROM listing").fetchone()[0]
    c.close()
    if version != 2 or not {b"entries_name", b"entries_sha1", b"files_path", b"listing"} <= indexes or archives != 2:
        failures.append("older: version %d, %r, %d files" % (version, indexes, archives))


def fill_hashes(db):
    """Stands in for --hash: a SHA-1 for each entry, the same for the same name and length."""
    c = sqlite3.connect(db)
    c.execute("UPDATE entries SET sha1 = lower(hex(raw_name)) || printf('%08x', length)")
    c.commit()
    c.close()


def check_duplicates(lumbo, scratch, failures):
    db = os.path.join(scratch, "second.db")
    out, err, status = run(lumbo, ["--db=" + db, "--duplicates"])
    if status != 1 or out or b"holds no SHA-1" not in err:
        failures.append("--duplicates without hashes: status %d, told %r" % (status, err))
    fill_hashes(db)
    c = connect(db)
    rows = c.execute("SELECT e.sha1, e.length, f.archive, e.name, f.path, f.part, e.entry FROM entries e "
                     "JOIN files f ON f.id = e.file").fetchall()
    c.close()
    groups = {}
    for row in rows:
        groups.setdefault(row[0], []).append(row)
    expected = []
    for sha1, places in sorted(groups.items(), key=lambda g: (-len(g[1]), g[0])):
        if len(places) < 2:
            continue
        for p in sorted(places, key=lambda p: (p[4], p[5], p[6])):
            expected.append([sha1.decode(), str(p[1]), str(len(places)), p[2].decode(), p[3].decode()])
    out, _, status = run(lumbo, ["--db=" + db, "--duplicates"])
    lines = [line.split("\t") for line in out.decode().splitlines()]
    if status != 0 or lines[:1] != [["sha1", "length", "count", "archive", "name"]] or lines[1:] != expected \
            or len(expected) < 4:
        failures.append("--duplicates: status %d, %d lines for %d" % (status, len(lines) - 1, len(expected)))
    out, _, _ = run(lumbo, ["--db=" + db, "--duplicates", "--json"])
    got = [[r["sha1"], str(r["length"]), str(r["count"]), r["archive"], r["name"]] for r in records_of(out)]
    if got != expected:
        failures.append("--duplicates --json differs from its TSV")


def check_hashes(lumbo, examples, scratch, failures):
    """A catalogue built with --hash keeps every entry's digests as JSON gives them, and --duplicates
    finds the entries two copies of a disk share."""
    folder = os.path.join(scratch, "copies")
    os.makedirs(folder)
    for name in ("a.d64", "b.d64"):
        shutil.copyfile(os.path.join(examples, "disk.d64"), os.path.join(folder, name))
    shutil.copyfile(os.path.join(examples, "tape.t64"), os.path.join(folder, "tape.t64"))
    db = os.path.join(scratch, "hashed.db")
    build(lumbo, db, ["--hash", "--check", "--recursive", folder], failures, "hashed")
    out, _, _ = run(lumbo, ["--json", "--hash", "--recursive", folder])
    listed = [(r["archive"], r["entry"], r["crc32"], r["md5"], r["sha1"])
              for r in records_of(out) if "entry" in r]
    c = connect(db)
    kept = [(a.decode(), n, x.decode(), m.decode(), h.decode()) for a, n, x, m, h in c.execute(
        "SELECT f.archive, e.entry, e.crc32, e.md5, e.sha1 FROM entries e JOIN files f ON f.id = e.file")]
    problems = [p for (p,) in c.execute("SELECT problems FROM files")]
    c.close()
    absolute = [(os.path.abspath(a), n, x, m, h) for a, n, x, m, h in listed]
    if sorted(kept) != sorted(absolute) or not kept:
        failures.append("--hash: the catalogue holds %d digests, JSON gives %d" % (len(kept), len(listed)))
    if problems != [b"[]"] * len(problems):
        failures.append("--check: a clean collection's problems are %r" % problems[:3])
    out, _, status = run(lumbo, ["--db=" + db, "--duplicates"])
    lines = out.decode().splitlines()[1:]
    disk_entries = sum(1 for r in kept if r[0].endswith("a.d64"))
    if status != 0 or len(lines) != 2 * disk_entries:
        failures.append("--duplicates after --hash: status %d, %d lines for %d" % (status, len(lines),
                                                                                   2 * disk_entries))


def readme_block(text, heading, fence):
    block = text[text.index(heading):]
    start = block.index(fence) + len(fence)
    return block[start:block.index("```\n", start)]


def check_readme(lumbo, examples, scratch, source_root, failures):
    if not shutil.which("sqlite3"):
        print("catalogue_check: no sqlite3 shell: the README's queries are not run")
        return
    text = open(os.path.join(source_root, "README.md")).read()
    queries = [line for line in readme_block(text, "Queries a collector wants", "```sql\n").split("\n")
               if line and not line.startswith("--")]
    commands = [line for line in readme_block(text, "The three everyday questions", "```sh\n").split("\n")
                if line and not line.startswith("#")]
    if len(queries) != 5 or len(commands) != 3:
        failures.append("the README holds %d queries and %d commands" % (len(queries), len(commands)))
        return
    folder = os.path.join(scratch, "collection")
    shutil.rmtree(folder, ignore_errors=True)
    for part in ("games", "demos"):
        shutil.copytree(examples, os.path.join(folder, part))
    # A damaged image among them: a disk cut short.
    with open(os.path.join(folder, "games", "disk.d64"), "rb") as f:
        open(os.path.join(folder, "games", "cut.d64"), "wb").write(f.read(100000))
    db = os.path.join(folder, "c64.db")
    build(lumbo, db, ["--all", "--recursive", folder], failures, "collection")
    fill_hashes(db)
    # The catalogue passes over its own files.
    listed = [r for r in records_of(run(lumbo, ["--json", "--all", "--recursive", folder])[0])
              if not r["archive"].startswith(db)]
    summaries = [r for r in listed if "format" in r]
    entries = [r for r in listed if "format" not in r]
    disks = {r["archive"] for r in summaries if r["disk_name"] is not None}
    outs = []
    for q in queries:
        q = q.replace("/c64/games/", folder + "/games/").replace("/c64/demos/", folder + "/demos/")
        r = subprocess.run(["sqlite3", "-separator", "\t", db, q], capture_output=True, timeout=60)
        if r.returncode != 0:
            failures.append("query %r fails: %r" % (q, r.stderr))
        outs.append([line.split("\t") for line in r.stdout.decode("utf-8", "replace").splitlines()])
    if sorted(row[0] for row in outs[0]) != sorted(disks):
        failures.append("files per disk: %r" % outs[0][:3])
    holding = sorted({e["archive"] for e in entries if e["archive"] in disks and e["name"].lower().startswith("game")})
    if [row[0] for row in outs[1]] != holding or not holding:
        failures.append("the disks holding a name: %r, not %r" % (outs[1], holding))
    damaged = sorted(r["archive"] for r in summaries if r["status"] or r["messages"] or r["sector_errors"])
    if [row[0] for row in outs[2]] != damaged:
        failures.append("damaged images: %r, not %r" % (outs[2], damaged))
    largest = sorted((e["length"] for e in entries if e["type"] == "PRG"), reverse=True)[:10]
    if [int(row[2]) for row in outs[3]] != largest:
        failures.append("the largest programs: %r" % outs[3])
    pairs = {(row[1], row[2], row[3], row[4]) for row in outs[4]}
    games = os.path.join(folder, "games") + "/"
    mirrored = {(e["archive"], e["name"], e["archive"].replace(games, os.path.join(folder, "demos") + "/"), e["name"])
                for e in entries if e["archive"].startswith(games)}
    if not mirrored <= pairs or any(not a.startswith(games) or "/demos/" not in b for a, _, b, _ in pairs):
        failures.append("duplicates across two folders: %r" % outs[4][:3])
    env = dict(os.environ, PATH=os.path.dirname(lumbo) + os.pathsep + os.environ["PATH"])
    results = []
    for command in commands:
        r = subprocess.run(["sh", "-c", command], cwd=folder, env=env, capture_output=True, timeout=60)
        results.append((r.returncode, r.stdout.decode("utf-8", "replace")))
    named = [e for e in run(lumbo, ["--json", "--match=game*", "--recursive", folder])[0].decode().splitlines()]
    where = [[r["archive"], r["name"]] for r in map(json.loads, named) if "format" not in r]
    if [line.split("\t") for line in results[0][1].splitlines()[1:]] != where or not where:
        failures.append("where is a name: %r" % results[0][1][:200])
    if results[1][0] != 0 or len(results[1][1].splitlines()) < 3:
        failures.append("which files are duplicates: %r" % (results[1],))
    if [line.split("|")[0] for line in results[2][1].splitlines()] != damaged or not damaged:
        failures.append("which images are damaged: %r" % results[2][1][:200])


def main():
    lumbo, examples, scratch, corpus, source_root = sys.argv[1:6]
    lumbo = os.path.abspath(lumbo)
    corpus = os.environ.get("LUMBO_CORPUS", corpus)
    examples = os.path.abspath(examples)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    failures = []
    folders = [examples]
    if os.path.isdir(corpus):
        folders.append(os.path.abspath(corpus))
    else:
        print("catalogue_check: no sample corpus at %s: its files are not checked" % corpus)
    for folder in folders:
        check_holds_json(lumbo, folder, scratch, failures)
        check_queries(lumbo, folder, scratch, failures)
        check_queries(lumbo, folder, scratch, failures, extra=["--all"])
    check_second_run(lumbo, examples, scratch, failures)
    check_interrupted_runs(lumbo, examples, scratch, failures)
    check_crafted_names(lumbo, scratch, failures)
    check_hostile_rows(lumbo, scratch, failures)
    check_usage(lumbo, examples, scratch, failures)
    check_refused(lumbo, examples, scratch, failures)
    check_duplicates(lumbo, scratch, failures)
    check_hashes(lumbo, examples, scratch, failures)
    check_readme(lumbo, examples, scratch, source_root, failures)
    for f in failures[:50]:
        print(f)
    print("catalogue_check: %d failures" % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
