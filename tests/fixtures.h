// Small archive builders shared by the tests of the driver, detection and
// the tape and PC64 readers.
#pragma once

#include <string>
#include <vector>

#include "support.h"

struct t64_record {
    std::string name;  // padded to 16 bytes with `pad`
    uint8_t file_type;
    uint16_t start;
    uint16_t end;
    uint8_t pad = 0x20;
};

// A T64 image: header with signature, version and count, then the records.
bytes make_t64(const std::vector<t64_record>& records, uint8_t minor = 0,
               uint8_t major = 1, int count = -1,
               const std::string& signature = "C64 tape image file");

// A PC64 container of `total_size` bytes (at least 26).
bytes make_pc64(const std::string& name, uint8_t record_size, size_t total_size);
