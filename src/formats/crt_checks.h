// The read-only checks of a CRT cartridge image's packets, told as its
// walk meets them when the output asks for them.
#pragma once

#include <cstdint>
#include <set>

#include "listing/output.h"

class crt_checks {
public:
    explicit crt_checks(listing_output& out) : out_(out), on_(out.checks()) {}

    // A packet for a bank at a load address, at its offset in the file:
    // told when an earlier packet has the same bank and address.
    void packet(uint16_t bank, uint16_t load, uint64_t offset);
    // Bytes after the last packet that begin none: a note.
    void trailing(uint64_t offset, uint64_t count);

private:
    listing_output& out_;
    bool on_;
    std::set<uint32_t> seen_;  // bank and load address
};
