// Running the listings of one command line: in order on one thread, or by
// several workers whose outputs are printed in the order of the files.
#pragma once

#include "cli/options.h"
#include "listing/sink.h"

class catalogue_db;

// Lists every file of the run to `sink`, or with `catalogue` into it, and
// returns the exit status (the last failure's, 0 when there was none).
int run_listings(const run_options& options, descriptor_sink& sink, catalogue_db* catalogue = nullptr);
