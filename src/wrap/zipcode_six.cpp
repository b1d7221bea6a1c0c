// Zipcode six-packs. Each part holds the GCR bytes of a run of tracks:
//   1!!NAME tracks 1-6, 2!! 7-12, 3!! 13-18, 4!! 19-25, 5!! 26-32,
//   6!! 33-35 (or 33-40).
//
// Part file                          Track
//   0  2  load address 0x03FF          0  256  descriptor: the GCR header
//   2  1  tracks of the disk: 0x24             blocks of the sectors, 10
//         (35) or 0x29 (40)                    bytes each, in sector order,
//   3     the part's tracks in order            each naming the track;
//                                               byte 255 the sectors
//                                               stored, 0 for none
//                                     256  326  each stored sector's data
//                                               block, as the drive's
//                                               buffers held it
// A track whose headers name another is of another part (a part copied
// under another's name), and is not decoded where this one belongs.
// The data blocks come in the order the drive met them on the disk, the
// zone's interleave, not in sector order. A block is the drive's 256-byte
// buffer behind its 70-byte overflow buffer: the overflow holds the block's
// last 70 GCR bytes. Put back in order, it decodes as any 1541 data block;
// its two trailing bytes are often damaged and are not needed.
#include "wrap/zipcode_six.h"

#include <cstring>

#include "formats/disk_geometry.h"
#include "formats/g64.h"
#include "formats/zipcode_runs.h"
#include "io/bytes.h"
#include "wrap/wrap_messages.h"

namespace {

const size_t sector_size = 256;
const uint16_t load_address = 0x03FF;
const size_t tracks_at = 2;
const size_t start_size = 3;
const size_t descriptor_size = 256;
const size_t stored_at = 255;
const size_t header_gcr_size = 10;
const size_t block_size = 326;
const size_t overflow_size = 70;

const uint8_t tracks_35 = 0x24;
const uint8_t tracks_40 = 0x29;

struct part_tracks {
    uint8_t first;
    uint8_t last;  // of a 40-track disk; 35 on a 35-track one
};

const part_tracks part_runs[zipsix_part_count] = {
    {1, 6}, {7, 12}, {13, 18}, {19, 25}, {26, 32}, {33, 40},
};

// The order in which the sectors of a track of each zone were read.
const uint8_t order_21[21] = {0, 8, 16, 3, 11, 19, 6, 14, 1, 9, 17, 4, 12, 20, 7, 15, 2, 10, 18, 5, 13};
const uint8_t order_19[19] = {0, 8, 16, 5, 13, 2, 10, 18, 7, 15, 4, 12, 1, 9, 17, 6, 14, 3, 11};
const uint8_t order_18[18] = {0, 8, 16, 6, 14, 4, 12, 2, 10, 1, 9, 17, 7, 15, 5, 13, 3, 11};
const uint8_t order_17[17] = {0, 8, 16, 7, 15, 6, 14, 5, 13, 4, 12, 3, 11, 2, 10, 1, 9};

// The zones of a 1541 disk.
unsigned sectors_on(unsigned track) {
    return disk_sectors_on(*disk_geometry_of(KIND_D64), static_cast<uint8_t>(track));
}

const uint8_t* read_order(unsigned track) {
    if (track <= 17) return order_21;
    if (track <= 24) return order_19;
    if (track <= 30) return order_18;
    return order_17;
}

// The track the descriptor's first sound header names, or 0 when none is
// sound: a damaged descriptor does not tell.
unsigned named_track(const uint8_t* descriptor, unsigned sectors) {
    for (unsigned s = 0; s < sectors; ++s) {
        const int track = gcr_header_track(descriptor + s * header_gcr_size, header_gcr_size);
        if (track >= 0) return static_cast<unsigned>(track);
    }
    return 0;
}

size_t sector_offset(unsigned track, unsigned sector) {
    size_t index = sector;
    for (unsigned t = 1; t < track; ++t) index += sectors_on(t);
    return index * sector_size;
}

}  // namespace

bool zipsix_part_fits(const uint8_t* data, size_t n) {
    return zipsix_tracks(data, n) != 0;
}

uint8_t zipsix_tracks(const uint8_t* data, size_t n) {
    if (n < start_size || le16(data) != load_address) return 0;
    if (data[tracks_at] == tracks_35) return 35;
    if (data[tracks_at] == tracks_40) return 40;
    return 0;
}

bool zipsix_unpack(const uint8_t* data, size_t n, int part, uint8_t tracks, uint8_t* image,
                   std::string& fault) {
    if (part < 1 || part > zipsix_part_count || !zipsix_part_fits(data, n)) {
        return fail_with(fault, text_not_six_pack_part);
    }
    if (zipsix_tracks(data, n) != tracks) {
        return fail_with(fault, text_other_disk_tracks(zipsix_tracks(data, n), tracks));
    }
    const part_tracks& run = part_runs[part - 1];
    const unsigned last = run.last < tracks ? run.last : tracks;
    unsigned bad_sectors = 0;
    unsigned first_bad_track = 0;
    unsigned first_bad_sector = 0;
    std::string short_track;
    uint8_t block[block_size];
    uint8_t sector[sector_size];
    size_t at = start_size;
    for (unsigned track = run.first; track <= last; ++track) {
        if (n - at < descriptor_size) return fail_with(fault, zipcode_cut_short(at));
        const unsigned zone = sectors_on(track);
        const unsigned named = named_track(data + at, zone);
        if (named != 0 && named != track) {
            return fail_with(fault, text_other_track(named, track, at));
        }
        const unsigned stored = data[at + stored_at];
        if (stored > zone) return fail_with(fault, text_track_descriptor_damaged(at));
        at += descriptor_size;
        // A track stored without sectors is one the packer found empty.
        if (stored != 0 && stored < zone && short_track.empty()) {
            short_track = text_track_short(track, stored, zone);
        }
        const uint8_t* order = read_order(track);
        for (unsigned k = 0; k < stored; ++k) {
            if (n - at < block_size) return fail_with(fault, zipcode_cut_short(at));
            memcpy(block, data + at + overflow_size, block_size - overflow_size);
            memcpy(block + block_size - overflow_size, data + at, overflow_size);
            at += block_size;
            if (gcr_decode_data(block, block_size, 0, sector)) {
                memcpy(image + sector_offset(track, order[k]), sector, sector_size);
            } else if (bad_sectors++ == 0) {
                first_bad_track = track;
                first_bad_sector = order[k];
            }
        }
    }
    if (at != n) return fail_with(fault, text_bytes_after_last_track(at));
    if (bad_sectors != 0) {
        return fail_with(fault, bad_sectors == 1
                                    ? text_sector_undecoded(first_bad_track, first_bad_sector)
                                    : text_sectors_undecoded(bad_sectors, first_bad_track,
                                                             first_bad_sector));
    }
    if (!short_track.empty()) return fail_with(fault, short_track);
    return true;
}
