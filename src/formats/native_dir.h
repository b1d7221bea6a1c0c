// The directories of a CMD native partition, in a CMD FD image or alone as
// a DNP file: tracks of 256 sectors, and subdirectories that are directories
// of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "io/input.h"
#include "listing/entry.h"
#include "listing/output.h"

const uint32_t native_sectors_per_track = 256;
const uint32_t native_max_tracks = 255;
const uint32_t native_max_slots = native_max_tracks * native_sectors_per_track;
const uint8_t native_root_track = 1;
const uint8_t native_root_sector = 1;
const size_t native_name_size = 16;

// A subdirectory entry of a directory: its name and its header sector.
struct native_subdir {
    uint8_t name[native_name_size];
    size_t name_length;  // up to the padding
    uint8_t track;
    uint8_t sector;
};

struct native_partition;
struct native_partition_free {
    void operator()(native_partition* p) const;
};
using native_partition_ptr = std::unique_ptr<native_partition, native_partition_free>;

// A native partition of `size` bytes (at most 255 tracks of it are read)
// from `offset` on. One record serves every directory of the partition, so
// that no sector serves two directories and chains are walked once. A
// partition `within` a larger file (a CMD FD image's) is read within its
// size: a sector past it is told, not read.
native_partition_ptr open_native_partition(input& in, uint64_t offset, uint64_t size,
                                           bool within);

// Lists the directory whose header is at track and sector: one entry per
// file, a subdirectory with type DIR and, when `subdirs` is given, also
// appended there. Returns 0, 2 (a damaged chain or header, told) or 3 (a
// header that is none). A directory sector or header that another
// directory's walk entered is told as a loop.
int read_native_directory(native_partition& p, uint8_t track, uint8_t sector,
                          listing_summary& summary, listing_output& out,
                          std::vector<native_subdir>* subdirs);

// Whether the file is a DNP: a multiple of 256 bytes, at most 255 tracks,
// with a native header at 1/1 and the BAM's marks at 1/2. The read position
// is put back.
bool is_dnp(input& in);
