// How large a zip's central directory is, from the records at the end of
// the file, before libarchive is let at it: its seeking zip reader keeps
// the whole directory in memory.
#pragma once

#include <cstdint>

#include "io/input.h"

struct zip_directory_size {
    uint64_t entries;
    uint64_t bytes;
};

// Reads the end-of-central-directory record (and the zip64 one its locator
// points at) from the last bytes of `in`; false when there is none.
bool read_zip_directory_size(input& in, zip_directory_size& size);
