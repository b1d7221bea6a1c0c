// The read-only checks of a CMD native partition (also a DNP file): the BAM
// against the sectors its directories and files use, and chains that two
// entries share; with the output's show_all also each entry's block count
// and the sectors marked used that no chain reaches.
#pragma once

#include <cstdint>

#include "io/input.h"
#include "listing/output.h"

// The partition of `tracks` tracks (256 sectors each) from `offset` on.
void check_native_partition(input& in, uint64_t offset, uint32_t tracks, listing_output& out);
