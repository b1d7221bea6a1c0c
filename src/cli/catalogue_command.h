// --db=FILE: a run that lists its files into a catalogue, or, without
// files, one that asks it.
#pragma once

#include "cli/options.h"
#include "listing/sink.h"

// Opens the catalogue (refusing, with status 2, a file that is none of
// lumbo's or is of a newer version), then builds or asks it.
int run_catalogue(const run_options& options, descriptor_sink& sink);
