// The read-only checks of a T64 tape image's directory against the bytes
// of the file, run after its listing when the output asks for them.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/reader_helpers.h"
#include "listing/output.h"

// A file's record: its name, where its data begins and how many bytes its
// addresses give it.
struct t64_data_record {
    kept_name name;
    uint32_t offset;
    uint32_t length;
};

// Tells the records whose data begin past the end of the file of
// `file_size` bytes, those that share an offset, and those whose length
// disagrees with the bytes before the next record's data (after the last
// one's data, padding is no fault).
void check_t64(std::vector<t64_data_record>& records, uint64_t file_size, listing_output& out);
