// Recognising the kind of a file and handing it to the reader of that kind.
#pragma once

#include <cstdio>

#include "cli/listing.h"
#include "detect/kind.h"

// Reads the 32-byte probe from the current position (never seeking back to
// it) and decides the kind; the name gives the kind of a PC64 container and
// may be null. Prints the unknown-archive message when it returns
// KIND_UNKNOWN, and only then.
archive_kind detect_kind(FILE* f, const char* name);

// Runs the reader of the kind; 3 without a message for a kind no reader takes.
int list_directory(FILE* f, archive_kind kind, listing_summary& summary,
                   entry_fn entry);
