// Recognising the kind of a file and handing it to the reader of that kind.
#pragma once

#include "io/input.h"
#include "listing/entry.h"
#include "listing/kind.h"
#include "listing/output.h"

// Reads the 32-byte probe from the current position (never seeking back to
// it) and decides the kind: a file of a disk image's size whose header sector
// holds its drive's format byte is that image before any signature; the name
// gives the kind of a PC64 container and may be null. The Arkive test reads
// the directory at offset 0 and puts the position back behind the probe.
// Tells the output the unknown-archive message when it returns KIND_UNKNOWN,
// and only then.
archive_kind detect_kind(input& in, const char* name, listing_output& out);

// The same without the message: KIND_UNKNOWN is for the caller to tell.
archive_kind probe_kind(input& in, const char* name);

// The same, but a file of a D64's size whose format byte is wrong is of no
// known kind: for files that nothing but their size makes an image.
archive_kind probe_kind_by_content(input& in, const char* name);

// The message for a file of no known kind.
void tell_unknown_kind(listing_output& out);

// One listing of a file whose kind probe_kind gave: its "Archive:" line,
// then the header, entries and totals, or the unknown-archive message for
// KIND_UNKNOWN. Returns the status: 0, 2 or 3. `last` tells whether another
// listing follows.
int list_kind(input& in, archive_kind kind, const char* name, bool last, listing_output& out);

// Runs the reader of the kind; 3 without a message for a kind no reader takes.
int list_directory(input& in, archive_kind kind, listing_summary& summary,
                   listing_output& out);
