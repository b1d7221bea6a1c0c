// Files of no Commodore kind that hold Commodore files: a Zipcode set, or
// an archive or compressed file that libarchive reads. They are tried only
// after every Commodore kind has failed, so that no Commodore file is ever
// taken for one.
#pragma once

#include "io/input.h"
#include "listing/kind.h"
#include "listing/output.h"

// Lists what the file holds, each file a listing of its own, and returns
// true with the file's status (0, 2 or 3); returns false, having told
// nothing, when the file holds nothing of the kind. With `quiet`, a wrapper
// that holds nothing lumbo lists also tells nothing and gives false, as a
// file of no known kind that a walk passes over; a damaged wrapper is still
// told. `folder`: the open folder a walk found the file in, where a Zipcode
// part's siblings are read; -1 for a file named by its path.
bool list_wrapped_file(input& in, const char* name, listing_output& out,
                       int& status, bool quiet = false, int folder = -1);

// Lists a file of a known kind: one listing, or for a CMD FD image or a
// DNP one per partition and directory. Returns the status.
int list_known_kind(input& in, archive_kind kind, const char* name, listing_output& out);

// Lists a file as a named file is listed: of a Commodore kind, or the files
// it wraps, or with the unknown-archive message. Returns the status. With
// `by_content` (a file a walk found, whose name is no Commodore file's),
// nothing but its content makes it a Commodore file: one of no known kind
// that wraps none is passed over untold, STATUS_PASSED_OVER. `folder`: as
// for list_wrapped_file.
int list_input(input& in, const char* name, listing_output& out,
               bool by_content = false, int folder = -1);

// Whether the bytes `source` holds, from their start, begin a wrapper: for
// a file read from a pipe, which is copied only when it could be listed.
bool begins_wrapper(input& source);
