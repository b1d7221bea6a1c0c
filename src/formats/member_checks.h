// The read-only check of an archive member's data: unpacked, its CRC or
// checksum against its header's, when the output asks for the checks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/lha_unpack.h"
#include "formats/reader_helpers.h"
#include "io/input.h"
#include "listing/output.h"

// An LHA member whose `packed` bytes of data begin at `data`. A method
// liblhasa does not know is not checked.
void check_lha_member(input& in, uint64_t data, uint64_t packed, const lha_packed_member& m,
                      const kept_name& name, listing_output& out);

// An ARC member whose header begins at `position`, filling `blocks`
// 254-byte blocks of the archive (fewer at the end of the file). A form
// the decoder does not know is not checked.
void check_arc_member(input& in, uint64_t position, uint16_t blocks, const kept_name& name,
                      listing_output& out);
