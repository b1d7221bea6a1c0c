// The read-only checks of a TAP file's ROM blocks, told as the walk over
// the block pairs meets them when the output asks for them.
#pragma once

#include <cstdint>

#include "formats/reader_helpers.h"
#include "listing/output.h"

class tap_checks {
public:
    explicit tap_checks(listing_output& out) : out_(out), on_(out.checks()) {}

    // A program's header, whose data block is due next.
    void program_header(const uint8_t* name, size_t name_length, uint32_t offset);
    // Its data block came, or will not be looked for.
    void data_found() { due_ = false; }
    // Something else came, or the tape ended, where the data was due.
    void data_missing();
    // A block of which no copy is sound: a program's data where it was due,
    // else a header (or a data file's block) named by the header before it.
    void block_failed(uint32_t offset, bool is_data);

private:
    listing_output& out_;
    bool on_;
    bool due_ = false;
    bool named_ = false;  // a program's header has been seen
    kept_name name_{};
    uint32_t offset_ = 0;  // the header's
};
