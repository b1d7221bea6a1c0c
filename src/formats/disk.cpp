// Disk images of the Commodore drives: the directory as the drive keeps it.
// A D64 (1541), D71 (1571), D81 (1581), D80 (8050) or D82 (8250) image holds
// every 256-byte sector of the disk, track after track; an X64 image is a D64
// behind a 64-byte header, and a G64 holds the GCR bits of a 1541 disk's
// tracks (formats/g64.cpp). Geometries in formats/disk_geometry.cpp.
//
// X64 header (offset 0, 64 bytes)    Header sector (D64, D71: 18/0; D81: 40/0;
//   0   4  signature (detection)       D80, D82: 39/0)
//   4   1  major version               0   1  first directory track
//   5   1  minor version               1   1  first directory sector (D80 and
//   6   1  device type, 0                     D82 link to the BAM instead: the
//   7  57  not read                           directory starts at 39/1)
//                                      2   1  format byte: 0x41 (D64, D71),
//                                             0x44 (D81), 0x43 (D80, D82)
//                                      3 166  read, not used
//
// Directory sector: a link, then 8 entries of 32 bytes, entry k at
// sector offset 2 + 32 * k (the last one runs 2 bytes past the sector)
//   0   1  type: bit 7 closed, bits 0-2 the file type
//   1   1  track of the first block (of a 1581 partition: its first sector)
//   2   1  sector of the first block
//   3  16  name, padded with 0xA0
//  19   9  not used
//  28   2  size in blocks
#include <cstdint>
#include <cstring>
#include <memory>

#include "formats/disk_geometry.h"
#include "formats/disk_sectors.h"
#include "formats/disk_walk.h"
#include "formats/g64.h"
#include "formats/names.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "io/bytes.h"
#include "io/input.h"

namespace {

const uint32_t sector_size = 256;

const uint32_t x64_header_size = 64;
const size_t x64_read_size = 8;
const size_t x64_major = 4;
const size_t x64_minor = 5;
const size_t x64_device_type = 6;

// The link, the format byte and the BAM, disk name and identifiers.
const size_t header_read_size = 169;
const size_t header_format = 2;

const size_t link_track = 0;
const size_t link_sector = 1;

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
const uint8_t type_partition = 5;
const uint8_t name_pad = 0xA0;

// The sectors the directory chain has entered, by their place in the image;
// two names of the same place (17/21 and 18/0) are the same sector. Every
// step of the walk enters a new slot, so it takes at most slot_count steps.
struct visited_set {
    uint8_t bits[(disk_max_slots + 7) / 8];
};

// Enters a sector of the directory chain and reads its first n bytes. Prints
// the message of whatever stops the chain there and returns 2; 0 on success.
int enter_sector(disk_image& d, listing_output& out, visited_set& visited, uint8_t track,
                 uint8_t sector, uint8_t* buffer, size_t n) {
    if (!track_in_layout(d.layout, track)) {
        tell(out, "Illegal track or sector (%u,%u)", unsigned{track}, unsigned{sector});
        return 2;
    }
    const uint32_t slot = sector_slot(d.layout, track, sector);
    const uint8_t mask = static_cast<uint8_t>(1u << (slot % 8));
    if (visited.bits[slot / 8] & mask) {
        tell(out, "Sector chain loops (%u,%u)", unsigned{track}, unsigned{sector});
        return 2;
    }
    visited.bits[slot / 8] = static_cast<uint8_t>(visited.bits[slot / 8] | mask);
    return read_disk_sector(d, out, track, sector, buffer, n);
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

// Lists the entries of the directory chain from its first sector on.
int walk_directory(disk_image& d, const uint8_t* header, listing_summary& summary,
                   listing_output& out, visited_set& visited) {
    const disk_geometry& g = *d.layout.geometry;
    // A damaged file is listed with length 0 and does not hide the rest of
    // the directory; it only sets the status returned at the end.
    int status = 0;
    uint8_t track = g.dir_track != 0 ? g.dir_track : header[link_track];
    uint8_t sector = g.dir_track != 0 ? g.dir_sector : header[link_sector];
    uint8_t dir[dir_read_size];
    while (track != 0) {
        if (enter_sector(d, out, visited, track, sector, dir, dir_read_size) != 0) return 2;
        for (size_t k = 0; k < dir_entries; ++k) {
            const uint8_t* record = dir + dir_first_entry + k * entry_size;
            if (!(record[entry_type] & type_closed)) continue;
            const uint8_t type = record[entry_type] & type_bits;
            const uint16_t blocks = le16(record + entry_blocks);
            // A partition is a run of whole sectors, not a chain of blocks.
            const bool partition = g.partitions && type == type_partition;
            const uint32_t length =
                partition ? uint32_t{blocks} * sector_size
                          : chain_length(d, out, record[entry_track], record[entry_sector], status);
            emit_entry(out, record + entry_name, disk_name_length(record + entry_name),
                       partition ? "CBM" : cbm_type_names[type], length, blocks, "Stored", 0,
                       blocks, -1);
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

}  // namespace

int read_disk_dir(input& in, archive_kind kind, listing_summary& summary,
                  listing_output& out) {
    summary = listing_summary{};
    const disk_geometry* geometry = disk_geometry_of(kind);
    if (!geometry) return 3;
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
    // Both records are large and fixed; they live on the heap for one
    // listing. Only what the image uses is touched.
    std::unique_ptr<g64_image> g64;
    if (kind == KIND_G64) {
        g64.reset(new g64_image);
        if (!g64_open(in, *g64)) {
            report_io_failure(in, out);
            return 2;
        }
    }
    std::unique_ptr<disk_image> d(new disk_image);
    open_disk_image(*d, in, *geometry, image_offset, g64.get());
    return list_disk_image(*d, summary, out);
}

int list_disk_image(disk_image& d, listing_summary& summary, listing_output& out) {
    const disk_geometry& geometry = *d.layout.geometry;
    // The header sector heads the directory chain: a link back to it is a
    // loop like any other.
    visited_set visited{};
    uint8_t header[header_read_size];
    if (enter_sector(d, out, visited, geometry.header_track, geometry.header_sector, header,
                     header_read_size) != 0) {
        return 2;
    }
    if (header[header_format] != geometry.format_byte) {
        tell(out, "Unsupported disk image format (%c)", header[header_format]);
        return 3;
    }
    return walk_directory(d, header, summary, out, visited);
}
