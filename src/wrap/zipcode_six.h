// Zipcode six-packs: a 35- or 40-track 1541 disk kept as the GCR bytes its
// drive read, track by track, in six files 1!!NAME to 6!!NAME. The sectors
// are decoded into a disk image that the D64 reader lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

const int zipsix_part_count = 6;
// The 768 sectors of a 40-track disk; a 35-track one uses the first 683.
const size_t zipsix_image_size = 196608;
const size_t zipsix_image_size_35 = 174848;
// No part can be longer: tracks 33-40 whole, behind the 3-byte start.
const size_t zipsix_part_limit = 3 + 8 * (256 + 17 * 326);

// True when `data` begins as a six-pack part does: FF 03, then the disk's
// tracks, 0x24 (35) or 0x29 (40).
bool zipsix_part_fits(const uint8_t* data, size_t n);

// The tracks of the disk a part belongs to, 35 or 40; 0 for no part.
uint8_t zipsix_tracks(const uint8_t* data, size_t n);

// Decodes the sectors of part `part` into the image (of zipsix_image_size
// bytes) of a disk of `tracks` tracks. False with what is wrong with the
// part in `fault`; the sectors decoded soundly stay in the image.
bool zipsix_unpack(const uint8_t* data, size_t n, int part, uint8_t tracks, uint8_t* image,
                   std::string& fault);
