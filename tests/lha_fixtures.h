// LHA member headers for the tests, written byte by byte: levels 0 and 1 as
// C64 archivers write them, levels 2 and 3 as PC archivers do, with any
// chain of extended headers a case asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

struct lha_member {
    std::string field;  // the name field, type letter and all
    char method;
    uint32_t packed;
    uint32_t unpacked;
    uint16_t check;
    uint8_t level;  // 0 to 3
};

// A level 0 or 1 header; H counts the bytes from offset 2 to the end of the
// check value.
bytes lha_header(const lha_member& m);

// One extended header: its type and data.
struct lha_extension {
    uint8_t type;
    std::string data;
};

// The usual chain: the common header and the file name header of `field`.
// The common header's CRC of the header is left 0, which lumbo does not
// examine and lhasa rejects: a chain for lhasa leaves the common header out.
std::vector<lha_extension> lha_named(const std::string& field);

// A level 2 or 3 header (as m.level says) of these extended headers and
// `padding` zero bytes behind their chain, counted in the header's size.
bytes lha_extended_header(const lha_member& m, const std::vector<lha_extension>& extensions,
                          size_t padding = 0);

// Offsets a case may change: a level 2 header's own size and its first
// extended header's size.
const size_t lha_level2_size_at = 0;
const size_t lha_level2_first_size_at = 24;
