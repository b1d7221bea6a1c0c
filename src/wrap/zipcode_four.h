// Zipcode four-packs: a 35-track 1541 disk packed sector by sector into
// four files 1!NAME to 4!NAME, each a run of tracks. The sectors are
// unpacked into a disk image that the D64 reader lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

const int zipcode_part_count = 4;
// The 683 sectors of a 35-track disk.
const size_t zipcode_image_size = 174848;
// No part can be longer: 175 sectors in records of at most 259 bytes, and
// the 4-byte start.
const size_t zipcode_part_limit = 175 * 259 + 4;

// True when `data` begins as part `part` of a set does: its load address
// and a first record on one of its tracks.
bool zipcode_part_fits(const uint8_t* data, size_t n, int part);

// Unpacks the sector records of part `part` into the image (of
// zipcode_image_size bytes). False with what is wrong with the part in
// `fault`; the sectors unpacked before the fault stay in the image.
bool zipcode_unpack(const uint8_t* data, size_t n, int part, uint8_t* image, std::string& fault);
