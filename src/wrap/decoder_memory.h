// What a wrapper's decoder will hold in memory, read from the wrapper's
// first bytes before libarchive is let at it: an xz stream's dictionary,
// which its decoder fills as far as the stream unpacks, and the header of a
// 7z archive, which libarchive's 7z reader unpacks whole and keeps an entry
// of its own for each file of.
#pragma once

#include <cstdint>

#include "io/input.h"

// The dictionary of an xz stream's first block (`xz -9`: 64 MiB); false for
// no xz stream, or one whose first block header does not read.
bool read_xz_dictionary(input& in, uint64_t& bytes);

// The unpacked size of a 7z archive's header: the start header's for a
// plain one, the folder's unpack size for a packed one; UINT64_MAX when
// the packing cannot be read. False for no 7z archive.
bool read_7z_header_size(input& in, uint64_t& bytes);
