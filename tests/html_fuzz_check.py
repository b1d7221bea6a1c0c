#!/usr/bin/env python3
"""html_fuzz_check.py LUMBO CORPUS SCRATCH: lists every input of the reader fuzz
target's corpus (the damaged and hostile files the fuzzer kept) as HTML
pages, in batches, as they are (their kind by their content) with
everything shown, checked and hashed, and named as loose programs, and
parses each page with html5lib's strict parser, which fails on any parse
error of HTML5. A page that fails is split until the one input that breaks
it is named. Exits 77 (skipped) without html5lib."""
import multiprocessing
import os
import shutil
import subprocess
import sys

try:
    import html5lib
except ImportError:
    print("no html5lib (Debian: python3-html5lib): skipped")
    sys.exit(77)

BATCH = 100
AS_IS = ["--all", "--check", "--hash"]
AS_PROGRAM = ["--all"]
# A page of a parse error, which the strict parser must refuse.
BROKEN = "<!DOCTYPE html><html><head><title>x</title></head><body><p><b></p></body></html>"


def page(lumbo, options, files, cwd):
    r = subprocess.run([lumbo, "--html", "--jobs=2"] + options + files, cwd=cwd,
                       capture_output=True, timeout=600)
    return r.stdout.decode("utf-8"), r.returncode


def parse_error(text):
    try:
        html5lib.HTMLParser(strict=True).parse(text)
    except Exception as e:  # html5lib raises ParseError, or a decoding error
        return f"{type(e).__name__}: {e}"
    return None


def first_breaking(lumbo, options, files, cwd):
    """The one file of `files` whose page alone fails to parse, or None."""
    while len(files) > 1:
        half = files[: len(files) // 2]
        text, _ = page(lumbo, options, half, cwd)
        files = half if parse_error(text) else files[len(files) // 2:]
    text, _ = page(lumbo, options, files, cwd)
    return files[0] if parse_error(text) else None


def check_batch(lumbo, options, batch, scratch):
    """What is wrong with the page of the batch, or None."""
    text, status = page(lumbo, options, batch, scratch)
    if status not in (0, 2, 3, 4) or "</html>" not in text:
        return f"{' '.join(options)} {batch[0]}..: status {status}, no whole page"
    error = parse_error(text)
    if error:
        return f"{' '.join(options)} {first_breaking(lumbo, options, batch, scratch)}: {error}"
    return None


def main():
    lumbo, corpus, scratch = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    inputs = sorted(os.listdir(corpus))
    if not inputs:
        sys.exit(f"{corpus}: no inputs")
    # Each input under its own name (the kind by its content) and as a
    # loose program (by its name).
    as_is, as_program = [], []
    for name in inputs:
        shutil.copyfile(os.path.join(corpus, name), os.path.join(scratch, name))
        os.symlink(name, os.path.join(scratch, name + ".prg"))
        as_is.append(name)
        as_program.append(name + ".prg")
    if parse_error(BROKEN) is None:
        sys.exit("html5lib's strict parser took a page with a parse error")
    jobs = [(lumbo, options, files[at: at + BATCH], scratch)
            for files, options in ((as_is, AS_IS), (as_program, AS_PROGRAM))
            for at in range(0, len(files), BATCH)]
    with multiprocessing.Pool(min(8, os.cpu_count() or 1)) as pool:
        faults = [f for f in pool.starmap(check_batch, jobs) if f]
    for fault in faults:
        print(fault)
    print(f"{len(jobs)} pages of {len(inputs)} inputs, {len(faults)} failing")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
