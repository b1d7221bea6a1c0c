// Files that wrap Commodore files, read through libarchive: archives (zip,
// 7z, tar, rar, ...) and compressed streams (gzip, bzip2, xz, zstd, ...),
// also one inside another. Each member is read into memory and listed with
// the same detection and readers as a file, under "WRAPPER:MEMBER"; the one
// stream of a compressed file is listed under the file's own name.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>

#include "formats/cbm.h"

#include "io/input.h"
#include "wrap/archive_open.h"
#include "wrap/series.h"

// What one named file's wrappers may make lumbo unpack. A member is held
// in memory up to the first bound, as far as the run's budget gives room
// (io/member_budget.h); a larger one of a Commodore kind, or a wrapper, or
// one the budget has no room for, goes to a temporary file up to the
// second, and past that is told and passed over; a member of neither kind is passed over unheld, whatever
// its size. All the wrappers of a named file together unpack at most the
// base plus the factor times the file's own size: real collections never
// reach it, bombs stop there.
const uint64_t member_limit = 16u << 20;
const uint64_t spill_limit = 256u << 20;
const uint64_t unpack_base = 256u << 20;
const uint64_t unpack_factor = 64;
const int depth_limit = 3;

// What a member's kind is decided from, with its declared size: its first
// bytes, above every disk image's size, so that a disk image is read whole.
const size_t member_head_size = image_head_size;

// The bound of everything unpacked from a named file of `size` bytes.
uint64_t unpack_bound(uint64_t size);

// Lists the members of the wrapper that `in` holds under `name`, those of
// no known kind passed over; when none is of a known kind, the wrapper is
// told to be no known archive. Returns false, having told nothing, when
// `in` is no wrapper: no compression filter and no archive format of
// libarchive's takes it. With `quiet`, false (and nothing told) also for a
// wrapper that holds nothing lumbo lists; a damaged one is still told.
// `bound` is where a zip's central directory is too large to read whole.
bool list_archive_members(input& in, const std::string& name, listing_series& series,
                          bool quiet = false,
                          const zip_directory_bound& bound = zip_directory_limit);
