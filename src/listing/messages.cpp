// The texts of lumbo's messages about a file.
#include "listing/messages.h"

#include <cstring>

void tell_not_known(listing_output& out) { out.message(nullptr, "Not a known Commodore archive"); }

void tell_unexpected_end(listing_output& out) { out.message(nullptr, "Unexpected end of file"); }

void tell_read_failure(listing_output& out, int error) {
    if (error == 0) {
        tell_unexpected_end(out);
    } else {
        out.message(nullptr, strerror(error));
    }
}

void tell_illegal_sector(listing_output& out, unsigned track, unsigned sector) {
    tell(out, "Illegal track or sector (%u,%u)", track, sector);
}

void tell_records_share_sectors(listing_output& out, unsigned track, unsigned sector) {
    tell(out, "VLIR records share sectors (%u,%u)", track, sector);
}

void tell_chain_loops(listing_output& out, unsigned track, unsigned sector) {
    tell(out, "Sector chain loops (%u,%u)", track, sector);
}

void tell_unreadable_sector(listing_output& out, unsigned track, unsigned sector) {
    tell(out, "Unreadable sector (%u,%u)", track, sector);
}

void tell_outside_partition(listing_output& out, unsigned track, unsigned sector) {
    tell(out, "Sector outside the partition (%u,%u)", track, sector);
}

void tell_unsupported_image_type(listing_output& out, int type) {
    tell(out, "Unsupported disk image type (%d)", type);
}

void tell_unsupported_format(listing_output& out, uint8_t format, byte_form form) {
    if (form == BYTE_IN_HEX) {
        tell(out, "Unsupported disk image format (0x%02X)", unsigned{format});
    } else {
        tell(out, "Unsupported disk image format (%c)", static_cast<char>(format));
    }
}

void tell_damaged_lynx(listing_output& out) { out.message(nullptr, "Damaged Lynx directory"); }

void tell_damaged_cartridge(listing_output& out) { out.message(nullptr, "Damaged cartridge image"); }

void tell_damaged_tape_header(listing_output& out) { out.message(nullptr, "Damaged tape header"); }

void tell_damaged_nbz(listing_output& out) { out.message(nullptr, "Damaged NBZ stream"); }

void tell_too_short_program(listing_output& out) { out.message(nullptr, "too short for a program"); }
