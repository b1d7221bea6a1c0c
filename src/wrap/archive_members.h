// Files that wrap Commodore files, read through libarchive: archives (zip,
// 7z, tar, rar, ...) and compressed streams (gzip, bzip2, xz, zstd, ...),
// also one inside another. Each member is read into memory and listed with
// the same detection and readers as a file, under "WRAPPER:MEMBER"; the one
// stream of a compressed file is listed under the file's own name.
#pragma once

#include <cstdint>
#include <string>

#include "io/input.h"
#include "wrap/series.h"

// What one named file's wrappers may make lumbo unpack: a member larger
// than the first bound is told and passed over; past the second, nothing
// more is read. Wrappers are opened inside wrappers down to the third.
const uint64_t member_limit = 16u << 20;
const uint64_t unpack_limit = 64u << 20;
const int depth_limit = 3;

// Lists the members of the wrapper that `in` holds under `name`, those of
// no known kind passed over; when none is of a known kind, the wrapper is
// told to be no known archive. Returns false, having told nothing, when
// `in` is no wrapper: no compression filter and no archive format of
// libarchive's takes it. With `quiet`, false (and nothing told) also for a
// wrapper damaged at its start or holding nothing lumbo lists.
bool list_archive_members(input& in, const std::string& name, listing_series& series,
                          bool quiet = false);
