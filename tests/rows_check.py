#!/usr/bin/env python3
"""rows_check.py LUMBO EXAMPLES SCRATCH CORPUS: lists every example, every file of the sample corpus (when it
is there; LUMBO_CORPUS names another place) and files whose names hold every byte value, once with --json,
once with --tsv and once with --csv, and checks every TSV and CSV line against its JSON entry, value by
value (CSV read by Python's csv module); checks --match and --type against the JSON listing filtered here;
checks that the parts of each Zipcode set named at once list the set once; and runs the README's recipes."""
import csv
import fnmatch
import io
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import json_check  # noqa: E402

ENTRY_KEYS = json_check.ENTRY_KEYS


def run(lumbo, args, cwd):
    r = subprocess.run([lumbo] + args, cwd=cwd, capture_output=True, timeout=120)
    return r.stdout, r.stderr, r.returncode


def records_of(out):
    return [json.loads(line) for line in out.decode("utf-8").split("\n") if line]


def field(value):
    """A JSON value as the columns write it."""
    if value is None:
        return ""
    if value is True:
        return "true"
    if value is False:
        return "false"
    return str(value)


def tsv_unescape(text):
    """A TSV field's value; a backslash that begins none of the four escapes is no valid field."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\":
            escaped = {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(text[i + 1:i + 2])
            if escaped is None:
                raise ValueError("a lone backslash in %r" % text)
            out.append(escaped)
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def check_rows(lumbo, folder, args, failures):
    """One run as JSON, TSV and CSV: the same entries, value for value."""
    where = " ".join(args) + " in " + folder
    json_out, json_err, json_status = run(lumbo, ["--json"] + args, folder)
    tsv_out, tsv_err, tsv_status = run(lumbo, ["--tsv"] + args, folder)
    csv_out, csv_err, csv_status = run(lumbo, ["--csv"] + args, folder)
    if not (json_status == tsv_status == csv_status) or not (json_err == tsv_err == csv_err):
        failures.append("%s: status or messages differ between JSON, TSV and CSV" % where)
        return 0
    entries = [r for r in records_of(json_out) if "format" not in r]
    wanted = [[field(e[k]) for k in ENTRY_KEYS] for e in entries]
    # Lines are cut at line feeds only: names may hold any other control.
    lines = tsv_out.decode("utf-8").split("\n")
    if lines[-1] != "" or lines[0] != "\t".join(ENTRY_KEYS):
        failures.append("%s: TSV heads %r" % (where, lines[0]))
        return 0
    try:
        rows = [[tsv_unescape(f) for f in line.split("\t")] for line in lines[1:-1]]
    except ValueError as e:
        failures.append("%s: %s" % (where, e))
        return 0
    if rows != wanted:
        bad = next((i for i, (a, b) in enumerate(zip(rows, wanted)) if a != b), min(len(rows), len(wanted)))
        failures.append("%s: TSV line %d: %r, JSON %r" % (where, bad + 1, rows[bad:bad + 1], wanted[bad:bad + 1]))
    text = csv_out.decode("utf-8")
    if text and not text.endswith("\r\n"):
        failures.append("%s: CSV does not end in CRLF" % where)
    parsed = list(csv.reader(io.StringIO(text, newline="")))
    if not parsed or parsed[0] != ENTRY_KEYS or parsed[1:] != wanted:
        failures.append("%s: CSV rows differ from JSON (%d rows, %d entries)" % (where, len(parsed) - 1,
                                                                               len(wanted)))
    return len(wanted)


def passes(entry, patterns, types):
    if types and entry["type"].lower() not in [t.lower() for t in types]:
        return False
    return not patterns or any(fnmatch.fnmatchcase(entry["name"].lower(), p.lower()) for p in patterns)


def check_match(lumbo, folder, names, patterns, types, failures):
    """--match and --type against the whole JSON listing filtered here."""
    where = "%r %r on %r" % (patterns, types, names[:3])
    options = ["--match=" + p for p in patterns] + ["--type=" + t for t in types]
    whole = records_of(run(lumbo, ["--json"] + names, folder)[0])
    filtered = records_of(run(lumbo, ["--json"] + options + names, folder)[0])
    wanted, entries = [], []
    for r in whole:
        if "format" not in r:
            entries.append(r)
            continue
        kept = [e for e in entries if passes(e, patterns, types)]
        if kept:
            wanted += kept + [dict(r, matched=len(kept))]
        entries = []
    if filtered != wanted:
        failures.append("%s: JSON with the filter differs from the listing filtered by hand" % where)
    # The table: the files shown, their entries, and totals of those entries.
    text = run(lumbo, options + names, folder)[0].decode("latin-1")
    shown = re.findall(r"(?m)^Archive: (.*)$", text)
    if shown != [r["archive"] for r in wanted if "format" in r]:
        failures.append("%s: table shows %r" % (where, shown))
    totals = [(int(m.group(1)), int(m.group(2))) for m in
              re.finditer(r"(?m)^\*total +(\d+) +(\d+) ", text)]
    sums, count, length = [], 0, 0
    for r in wanted:
        if "format" in r:
            sums.append((count, length))
            count = length = 0
        else:
            count, length = count + 1, length + r["length"]
    if totals != sums:
        failures.append("%s: table totals %r, entries shown add up to %r" % (where, totals, sums))
    return len(wanted)


def check_named_sets(lumbo, examples, failures):
    names = sorted(n for n in os.listdir(examples) if not n.startswith("."))
    out = run(lumbo, names, examples)[0].decode("latin-1")
    sets = [a for a in re.findall(r"(?m)^Archive: (.*)$", out) if "!" in a]
    if sets != ["1!!sixdemo", "1!zipdemo", "a!filedemo"]:
        failures.append("lumbo * in examples/ lists the sets as %r" % sets)
    # Where its first part stands; a later part named alone lists the set.
    out = run(lumbo, ["3!zipdemo", "tape.t64", "1!zipdemo", "2!zipdemo"], examples)[0].decode("latin-1")
    if re.findall(r"(?m)^Archive: (.*)$", out) != ["tape.t64", "1!zipdemo"]:
        failures.append("named parts list as %r" % re.findall(r"(?m)^Archive: (.*)$", out))
    alone = run(lumbo, ["3!zipdemo"], examples)
    if alone[2] != 0 or not re.search(r"(?m)^Archive: 3!zipdemo$", alone[0].decode("latin-1")):
        failures.append("a later part named alone does not list its set")


def readme_recipes(source_root):
    text = open(os.path.join(source_root, "README.md")).read()
    block = text[text.index("Recipes, each run in `examples/` by the tests:"):]
    block = block[block.index("```sh\n") + 6:block.index("```\n", block.index("```sh\n") + 6)]
    return [line for line in block.split("\n") if line.startswith("lumbo ")]


def check_recipes(lumbo, examples, scratch, source_root, failures):
    recipes = readme_recipes(source_root)
    if len(recipes) != 3:
        failures.append("the README holds %d recipes" % len(recipes))
        return
    folder = os.path.join(scratch, "recipes")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(examples, folder)
    entries = [r for r in records_of(run(lumbo, ["--json", "--recursive", "."], folder)[0]) if "format" not in r]
    env = dict(os.environ, PATH=os.path.dirname(lumbo) + os.pathsep + os.environ["PATH"])
    outs = []
    for recipe in recipes:
        r = subprocess.run(["sh", "-c", recipe], cwd=folder, env=env, capture_output=True, timeout=60)
        outs.append(r.stdout.decode("utf-8"))
    which = [line.split("\t") for line in outs[0].split("\n")[1:] if line]
    if which != [[e["archive"], e["name"]] for e in entries if e["name"].lower().startswith("game")] or not which:
        failures.append("recipe %r gives %r" % (recipes[0], which))
    with open(os.path.join(folder, "prgs.csv"), newline="") as f:
        prgs = list(csv.reader(f))
    if prgs[1:] != [[field(e[k]) for k in ENTRY_KEYS] for e in entries if e["type"] == "PRG"] or len(prgs) < 10:
        failures.append("recipe %r gives %d rows" % (recipes[1], len(prgs) - 1))
    largest = [int(line.split("\t")[5]) for line in outs[2].split("\n") if line]
    if largest != sorted((e["length"] for e in entries), reverse=True)[:5]:
        failures.append("recipe %r gives the lengths %r" % (recipes[2], largest))


def main():
    lumbo, examples, scratch, corpus = sys.argv[1:5]
    lumbo = os.path.abspath(lumbo)
    corpus = os.environ.get("LUMBO_CORPUS", corpus)
    source_root = os.path.dirname(os.path.abspath(examples))
    os.makedirs(scratch, exist_ok=True)
    failures = []
    rows = files = 0
    names = sorted(n for n in os.listdir(examples) if not n.startswith("."))
    for name in names:
        for options in ([], ["--all"], ["--unicode"], ["--unicode=lower"]):
            rows += check_rows(lumbo, examples, options + [name], failures)
        files += 1
    rows += check_rows(lumbo, examples, ["--recursive", "--jobs=4", "."], failures)
    if os.path.isdir(corpus):
        for root, _, found in os.walk(corpus):
            for name in sorted(found):
                for options in ([], ["--unicode"]):
                    rows += check_rows(lumbo, root, options + [name], failures)
                files += 1
    else:
        print("rows_check: no sample corpus at %s: its files are not checked" % corpus)
    # Names holding every byte value, inside the files and as file names.
    folder = os.path.join(scratch, "names")
    os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, "every.t64"), "wb").write(json_check.t64_with_every_name_byte())
    open(os.path.join(folder, "every.lha"), "wb").write(json_check.lha_with_every_name_byte())
    strange = [bytes(b for b in range(1, 128) if b != ord("/")) + b".t64", bytes(range(128, 256))]
    for name in strange:
        open(os.path.join(folder.encode(), name), "wb").write(json_check.t64_with_every_name_byte())
    for options in ([], ["--unicode"], ["--unicode=lower"]):
        rows += check_rows(lumbo, folder, options + ["every.t64", "every.lha"] +
                           [os.fsdecode(n) for n in strange], failures)
        files += 4
    matched = 0
    for patterns, types in ((["*o*"], []), (["game*", "[h-n]*"], []), ([], ["prg"]), ([], ["SEQ", "usr"]),
                            (["?????"], ["PRG"]), (["NO SUCH NAME"], []), (["*"], ["DIR", "CBM"])):
        matched += check_match(lumbo, examples, names, patterns, types, failures)
    check_named_sets(lumbo, examples, failures)
    check_recipes(lumbo, examples, scratch, source_root, failures)
    for f in failures:
        print(f)
    print("rows_check: %d files, %d lines, %d filtered records, %d failures" % (files, rows, matched, len(failures)))
    return 1 if failures or rows < 100 or matched < 20 else 0


if __name__ == "__main__":
    sys.exit(main())
