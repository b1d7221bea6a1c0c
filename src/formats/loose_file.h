// Loose program files: one Commodore file as a host file, its CBM type in
// its name's extension.
#pragma once

#include "io/input.h"
#include "listing/entry.h"
#include "listing/output.h"

// "PRG", "SEQ", "USR" or "REL" for a name that ends in .prg, .seq, .usr or
// .rel (any case); null for any other name, and for a null one.
const char* loose_file_type(const char* name);

// Lists the file of that name as its one entry; 0, or 2 for a program too
// short to hold its load address.
int read_loose_file(input& in, const char* name, listing_summary& summary, listing_output& out);
