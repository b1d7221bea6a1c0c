// Listing one file named on the command line, from opening it to its totals.
#pragma once

#include "listing/output.h"

// What the files of one run share: standard input can be read only once.
struct run_state {
    bool stdin_used;
};

// Lists the file named `arg` ("-" for standard input) to `out` and returns
// its status: 0, 2 (it could not be opened or read) or 3 (no known kind).
// `last` tells whether another file follows.
int list_file(const char* arg, bool last, listing_output& out, run_state& state);
