// Wrappers made by the tests: archives and compressed files written by
// libarchive's writer, and zip files written byte by byte for the cases no
// writer makes (false sizes, cuts at known offsets).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "support.h"

struct packed_file {
    std::string name;
    bytes data;
};

enum class packing { zip, seven_zip, tar, tar_gz, gz, bz2, xz, zst };

// The files packed in one wrapper; a compressed file (gz, bz2, xz, zst)
// takes exactly one. `options` are libarchive writer options, such as
// "zip:encryption=zipcrypt" (the passphrase is "lumbo").
bytes pack(packing how, const std::vector<packed_file>& files, const char* options = nullptr);

// The usual file name ending of each packing.
const char* packing_ending(packing how);

// gtest shows a parameter by its ending, not by its bytes.
void PrintTo(packing how, std::ostream* os);

struct stored_member {
    std::string name;
    bytes data;
    // The uncompressed size the headers claim; the true one when negative.
    long long claimed_size = -1;
    // The CRC and sizes follow the data instead of standing in the local
    // header, as a writer that cannot seek back puts them.
    bool length_after = false;
};

// A zip of stored members: local headers, data, central directory and its
// end record. `data_ends` receives the offset just past each member's data.
bytes stored_zip(const std::vector<stored_member>& members,
                 std::vector<size_t>* data_ends = nullptr);

// A zip of `count` members (at most 10), "0" + `name` to "9" + `name`, all one
// stored member: every entry of its central directory points at the one
// local header, as in a bomb of overlapping entries.
bytes overlapping_zip(const std::string& name, const bytes& data, int count);

// A listing without its "Archive:" lines, which alone name the wrapper.
std::string without_archive_lines(const std::string& listing);

// The four parts of a Zipcode set of a 35-track D64 image: each sector
// filled when it holds one byte value, run-length packed when that is
// shorter, raw otherwise.
std::vector<bytes> zipcode_pack(const bytes& d64, const char id[2]);

// A small D64 image with one file in a chain of three blocks, and a small
// T64 tape image of two files.
bytes small_d64();
bytes small_t64();
