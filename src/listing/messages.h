// The messages of lumbo's own about the file being listed, each written
// once. Each goes to the output as one line on standard error.
#pragma once

#include "listing/output.h"

void tell_not_known(listing_output& out);
void tell_unexpected_end(listing_output& out);
// A failed read: the end of the input for an error number of 0, the
// system's text otherwise.
void tell_read_failure(listing_output& out, int error);
void tell_illegal_sector(listing_output& out, unsigned track, unsigned sector);
void tell_chain_loops(listing_output& out, unsigned track, unsigned sector);
void tell_unreadable_sector(listing_output& out, unsigned track, unsigned sector);
// A sector past the bytes a partition's table entry gives it.
void tell_outside_partition(listing_output& out, unsigned track, unsigned sector);
void tell_unsupported_image_type(listing_output& out, int type);
// How a message shows a byte of the file: as its character, in the texts
// of the classic readers (ARC, LHA, Lynx, T64, D64 and X64, PC64), or in
// hex (0x1B) in those of the others, so that no control byte reaches a
// pipe or a file.
enum byte_form : uint8_t { BYTE_AS_CHARACTER, BYTE_IN_HEX };
void tell_unsupported_format(listing_output& out, uint8_t format, byte_form form);
void tell_damaged_lynx(listing_output& out);
void tell_damaged_cartridge(listing_output& out);
void tell_damaged_tape_header(listing_output& out);
void tell_damaged_nbz(listing_output& out);
void tell_too_short_program(listing_output& out);
// Two records of one VLIR file run through the same sector, the first such.
void tell_records_share_sectors(listing_output& out, unsigned track, unsigned sector);
