// Recognising the kind of a file and handing it to the reader of that kind.
#pragma once

#include "io/input.h"
#include "listing/entry.h"
#include "listing/kind.h"
#include "listing/output.h"

// Reads the probe from the current position (never seeking back to it) and
// tries the rules of the list of kinds in their order (src/listing/
// kind_list.h); the name gives the kind of a PC64 container and may be null.
// Tests that read further put the position back behind the probe.
// KIND_UNKNOWN is for the caller to tell.
archive_kind probe_kind(input& in, const char* name);

// The same, but a file of a D64's size whose header is no disk's is of no
// known kind: for files that nothing but their size would make an image.
archive_kind probe_kind_by_content(input& in, const char* name);

// Runs the reader of the kind; 3 without a message for a kind no reader takes.
int list_directory(input& in, archive_kind kind, listing_summary& summary,
                   listing_output& out);
