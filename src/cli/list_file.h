// Listing one file named on the command line, from opening it to its totals.
#pragma once

#include "listing/output.h"
#include "listing/status.h"

class input;
class named_parts;

// What the files of one run share: standard input can be read only once.
// A file found by walking a folder is passed over, without a word, when it
// is of no known kind and its name is not a Commodore file's, and when it
// is a later part of a set that an earlier part lists; so is a named file
// that is a later part of a set whose earlier part is named too.
struct run_state {
    bool stdin_used;
    bool pass_over_unknown;
    // Messages name their file: the name is not repeated in the text.
    bool name_files;
    // Set by list_file once the file is opened and its listing has begun.
    bool began;
    // An input to read the file through, kept by the caller from one file
    // to the next (null: list_file makes its own).
    input* scratch;
    // Found by a walk: it may have become a FIFO or a device since, and is
    // read only when it is still a regular file.
    bool found_by_walk = false;
    // Found by a walk: the folder it was found in, open, and its name there,
    // through which it and its siblings are opened whatever the length of
    // its path; -1 and null for a file opened by its path.
    int folder_fd = -1;
    const char* entry_name = nullptr;
    // The files named on the command line: a later part of a set named
    // beside an earlier one is passed over (null: none is).
    const named_parts* named = nullptr;
};

// Lists the file named `arg` ("-" for standard input) to `out` and returns
// its status: 0, 2 (it could not be opened or read), 3 (no known kind) or
// STATUS_PASSED_OVER.
int list_file(const char* arg, listing_output& out, run_state& state);
