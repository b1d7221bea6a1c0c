// D64 disk images: every 256-byte sector of a 1541 disk, track after track.
// X64 images are the same behind a 64-byte header. Each sector starts with a
// link (track, sector) to the next one of its chain; track 0 ends a chain,
// and then the sector byte is the position of the last byte in use.
//
// X64 header (offset 0, 64 bytes)    Header sector (track 18, sector 0)
//   0   4  signature (detection)       0   1  first directory track
//   4   1  major version               1   1  first directory sector
//   5   1  minor version               2   1  format byte, 0x41
//   6   1  device type, 0              3 166  read, not used
//   7  57  not read
//
// Directory sector: a link, then 8 entries of 32 bytes, entry k at
// sector offset 2 + 32 * k (the last one runs 2 bytes past the sector)
//   0   1  type: bit 7 closed, bits 0-2 the file type
//   1   1  track of the first block
//   2   1  sector of the first block
//   3  16  name, padded with 0xA0
//  19   9  not used
//  28   2  size in blocks
#include "formats/disk.h"

#include <cstdint>
#include <cstring>

#include "formats/names.h"
#include "formats/reader_helpers.h"
#include "io/bytes.h"
#include "io/input.h"
#include "formats/readers.h"

// Zones of the disk: 21 sectors on tracks 1-17, 19 on 18-24, 18 on 25-30,
// 17 on 31-42.
constexpr uint16_t sectors_before_track[disk_track_count] = {
    0,   21,  42,  63,  84,  105, 126, 147, 168, 189, 210, 231, 252, 273,
    294, 315, 336,                                 // tracks 1-17
    357, 376, 395, 414, 433, 452, 471,             // tracks 18-24
    490, 508, 526, 544, 562, 580,                  // tracks 25-30
    598, 615, 632, 649, 666, 683, 700, 717, 734,   // tracks 31-39
    751, 768, 785,                                 // tracks 40-42
};

namespace {

const uint32_t sector_size = 256;

const uint32_t x64_header_size = 64;
const size_t x64_read_size = 8;
const size_t x64_major = 4;
const size_t x64_minor = 5;
const size_t x64_device_type = 6;

const uint8_t header_track = 18;
const uint8_t header_sector = 0;
// The link, the format byte and the BAM, disk name and identifiers.
const size_t header_read_size = 169;
const size_t header_format = 2;
const uint8_t format_1541 = 0x41;

const size_t link_track = 0;
const size_t link_sector = 1;
const size_t link_size = 2;

// A whole sector and the two bytes that the last 32-byte entry runs past it.
const size_t dir_read_size = 258;
const size_t dir_entries = 8;
const size_t dir_first_entry = 2;
const size_t entry_size = 32;
const size_t entry_type = 0;
const size_t entry_track = 1;
const size_t entry_sector = 2;
const size_t entry_name = 3;
const size_t entry_blocks = 28;
const size_t name_size = 16;

const uint8_t type_closed = 0x80;
const uint8_t type_bits = 0x07;
const uint8_t name_pad = 0xA0;

const uint32_t block_bytes = 254;

const size_t sector_numbers = 256;

// One slot for every sector a link can name: the last track's first sector
// plus any sector byte, since sector numbers are not checked.
const size_t sector_slots =
    sectors_before_track[disk_track_count - 1] + sector_numbers;

// The sectors one chain has entered, by their place in the image; two names
// of the same place (17/21 and 18/0) are the same sector. Every step of a
// walk enters a new slot, so no walk takes more than sector_slots steps.
struct visited_set {
    uint8_t bits[(sector_slots + 7) / 8];
};

bool track_in_table(uint8_t track) {
    return track >= 1 && track <= disk_track_count;
}

// Enters a sector of a chain and reads its first n bytes. Prints the message
// of whatever stops the chain there and returns 2; 0 on success.
int enter_sector(input& in, listing_output& out, uint32_t image_offset, visited_set& visited,
                 uint8_t track, uint8_t sector, uint8_t* buffer, size_t n) {
    if (!track_in_table(track)) {
        tell(out, "Illegal track or sector (%u,%u)", unsigned{track}, unsigned{sector});
        return 2;
    }
    const size_t slot = size_t{sectors_before_track[track - 1]} + sector;
    const uint8_t mask = static_cast<uint8_t>(1u << (slot % 8));
    if (visited.bits[slot / 8] & mask) {
        tell(out, "Sector chain loops (%u,%u)", unsigned{track}, unsigned{sector});
        return 2;
    }
    visited.bits[slot / 8] = static_cast<uint8_t>(visited.bits[slot / 8] | mask);
    if (!seek_to(in, image_offset + ts_offset(track, sector)) ||
        !read_exact(in, buffer, n)) {
        report_io_failure(in, out);
        return 2;
    }
    return 0;
}

// Minor numbers of 10 and above carry the digit in their tens.
int16_t x64_version(uint8_t major, uint8_t minor) {
    const int m = minor < 10 ? minor : minor / 10;
    return static_cast<int16_t>(-(major * 10 + m));
}

// The stored name: the bytes up to its first zero or padding byte.
size_t disk_name_length(const uint8_t* field) {
    size_t n = 0;
    while (n < name_size && field[n] != 0 && field[n] != name_pad) ++n;
    return n;
}

}  // namespace

uint32_t ts_offset(uint8_t track, uint8_t sector) {
    if (!track_in_table(track)) return no_sector_offset;
    return (uint32_t{sectors_before_track[track - 1]} + sector) * sector_size;
}

uint32_t chain_length(input& in, listing_output& out, uint32_t image_offset, uint8_t track,
                      uint8_t sector, int& status) {
    if (track == 0) return 0;
    visited_set visited{};
    uint8_t link[link_size];
    uint32_t count = 0;
    // Ends at a link track of 0 or at the first failure; the visited set
    // stops a loop.
    for (;;) {
        if (enter_sector(in, out, image_offset, visited, track, sector, link, link_size) != 0) {
            status = 2;
            return 0;
        }
        ++count;
        if (link[link_track] == 0) break;
        track = link[link_track];
        sector = link[link_sector];
    }
    // The last block holds its last-used position minus one bytes; a single
    // block whose position is 0 or 1 holds none.
    const uint32_t through_last = (count - 1) * block_bytes + link[link_sector];
    return through_last > 0 ? through_last - 1 : 0;
}

int read_disk_dir(input& in, archive_kind kind, listing_summary& summary,
                  listing_output& out) {
    summary = listing_summary{};
    uint32_t image_offset = 0;
    if (kind == KIND_X64) {
        uint8_t x64[x64_read_size];
        if (!seek_to(in, 0) || !read_exact(in, x64, x64_read_size)) {
            report_io_failure(in, out);
            return 2;
        }
        if (x64[x64_device_type] != 0) {
            tell(out, "Unsupported disk image type (%d)", x64[x64_device_type]);
            return 3;
        }
        summary.version = x64_version(x64[x64_major], x64[x64_minor]);
        image_offset = x64_header_size;
    }

    // The header sector heads the directory chain: a link back to it is a
    // loop like any other.
    visited_set visited{};
    uint8_t header[header_read_size];
    if (enter_sector(in, out, image_offset, visited, header_track, header_sector,
                     header, header_read_size) != 0) {
        return 2;
    }
    if (header[header_format] != format_1541) {
        tell(out, "Unsupported disk image format (%c)", header[header_format]);
        return 3;
    }

    // A damaged file is listed with length 0 and does not hide the rest of
    // the directory; it only sets the status returned at the end.
    int status = 0;
    uint8_t track = header[link_track];
    uint8_t sector = header[link_sector];
    uint8_t dir[dir_read_size];
    while (track != 0) {
        if (enter_sector(in, out, image_offset, visited, track, sector, dir,
                         dir_read_size) != 0) {
            return 2;
        }
        for (size_t k = 0; k < dir_entries; ++k) {
            const uint8_t* record = dir + dir_first_entry + k * entry_size;
            if (!(record[entry_type] & type_closed)) continue;
            const uint32_t length = chain_length(
                in, out, image_offset, record[entry_track], record[entry_sector], status);
            const uint16_t blocks = le16(record + entry_blocks);
            emit_entry(out, record + entry_name, disk_name_length(record + entry_name),
                  cbm_type_names[record[entry_type] & type_bits], length, blocks,
                  "Stored", 0, blocks, -1);
            summary.length += length;
            summary.blocks = static_cast<uint16_t>(summary.blocks + blocks);
            ++summary.files;
        }
        track = dir[link_track];
        sector = dir[link_sector];
    }
    summary.blocks_now = summary.blocks;
    return status;
}
