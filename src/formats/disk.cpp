// Disk images of the Commodore drives: the directory as the drive keeps it.
// A D64 (1541), D67 (2040), D71 (1571), D81 (1581), D80 (8050) or D82 (8250)
// image holds every 256-byte sector of the disk, track after track; an X64
// image is a D64 behind a 64-byte header, and a G64 or G71 holds the GCR bits
// of a 1541 or 1571 disk's tracks (formats/g64.cpp). Geometries in
// formats/disk_geometry.cpp.
//
// X64 header (offset 0, 64 bytes)    Header sector (D64, D71: 18/0; D81: 40/0;
//   0   4  signature (detection)       D80, D82: 39/0)
//   4   1  major version               0   1  first directory track
//   5   1  minor version               1   1  first directory sector (D80 and
//   6   1  device type, 0 to 3                D82 link to the BAM instead: the
//   7  57  not read                           directory starts at 39/1)
//                                      2   1  format byte: 0x41 (D64, D71),
//                                             0x01 (D67), 0x44 (D81), 0x43
//                                             (D80, D82)
//                                      3 166  read, not used
//
// A drive reads a disk whatever its format byte (any other value only
// protects it from writing), and a header link to no sector of the disk
// does not stop it: it reads its own first directory sector then
// (formats/disk_header.cpp).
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

#include "formats/cbm.h"
#include "formats/cbm_directory.h"
#include "formats/disk_bam.h"
#include "formats/disk_checks.h"
#include "formats/disk_geometry.h"
#include "formats/disk_geos.h"
#include "formats/disk_header.h"
#include "formats/disk_sectors.h"
#include "formats/disk_walk.h"
#include "formats/g64.h"
#include "formats/names.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "io/bytes.h"
#include "io/input.h"
#include "listing/messages.h"
#include "listing/status.h"

namespace {


const uint32_t x64_header_size = 64;
const size_t x64_read_size = 8;
const size_t x64_major = 4;
const size_t x64_minor = 5;
const size_t x64_device_type = 6;
// The 1540, 1541, 1542 and 1551 all write the same disks.
const uint8_t x64_last_1541_device = 3;

// The link, the format byte and the BAM, disk name and identifiers.
const size_t header_read_size = 169;
// From the disk's name (its place in the header sector is the drive's).
const size_t header_id = 18;
const size_t header_id_gap = 20;
const size_t header_dos_type = 21;

const size_t link_track = 0;
const size_t link_sector = 1;

// A whole sector and the two bytes that the last 32-byte entry runs past it.
const size_t dir_read_size = 258;
using namespace cbm_directory;

const uint8_t type_partition = 5;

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
        tell_illegal_sector(out, track, sector);
        return STATUS_READ_FAILED;
    }
    const uint32_t slot = sector_slot(d.layout, track, sector);
    const uint8_t mask = static_cast<uint8_t>(1u << (slot % 8));
    if (visited.bits[slot / 8] & mask) {
        tell_chain_loops(out, track, sector);
        return STATUS_READ_FAILED;
    }
    visited.bits[slot / 8] = static_cast<uint8_t>(visited.bits[slot / 8] | mask);
    return read_disk_sector(d, out, track, sector, buffer, n);
}

// Minor numbers of 10 and above carry the digit in their tens.
format_version x64_version(uint8_t major, uint8_t minor) {
    return major_minor_version(major, minor < 10 ? minor : minor / 10);
}

// The stored name: the bytes up to its first zero or padding byte.
size_t disk_name_length(const uint8_t* field) {
    size_t n = 0;
    while (n < name_size && field[n] != 0 && field[n] != name_pad) ++n;
    return n;
}

// The digests of a file's data as a drive reads them, or null, told why: a
// file whose chain failed has no data to hash (its fault is told already),
// and a partition is a run of sectors, no file.
const data_digests* digest_file(disk_image& d, listing_output& out, const uint8_t* record,
                                bool partition, uint32_t length, int entry_status,
                                data_digests& digests) {
    const char* why = nullptr;
    if (partition) {
        why = "a partition is no file";
    } else if (entry_status != STATUS_LISTED) {
        why = "its chain is broken";
    } else {
        data_hash hash;
        const uint8_t track = record[entry_track];
        const uint8_t sector = record[entry_sector];
        const bool whole = geos_vlir(record) ? hash_vlir(d, out, track, sector, length, hash)
                                             : hash_chain(d, track, sector, length, hash);
        if (whole) {
            hash.finish(digests);
            return &digests;
        }
        why = "a sector of its data cannot be read";
    }
    tell_no_digests(out, record + entry_name, disk_name_length(record + entry_name), why);
    return nullptr;
}

// Lists the entries of the directory chain from its first sector on.
int walk_directory(disk_image& d, uint8_t track, uint8_t sector, listing_summary& summary,
                   listing_output& out, visited_set& visited) {
    const disk_geometry& g = *d.layout.geometry;
    const bool show_all = out.shows_all();
    // A damaged file is listed with length 0 and does not hide the rest of
    // the directory; it only sets the status returned at the end.
    int status = STATUS_LISTED;
    uint8_t dir[dir_read_size];
    while (track != 0) {
        if (enter_sector(d, out, visited, track, sector, dir, dir_read_size) != STATUS_LISTED) {
            return STATUS_READ_FAILED;
        }
        for (size_t k = 0; k < dir_entries; ++k) {
            const uint8_t* record = dir + dir_first_entry + k * entry_size;
            const bool closed = (record[entry_type] & type_closed) != 0;
            // The drive lists an unclosed file too, only a type byte of 0 is
            // an empty or scratched entry.
            if (!closed && (!show_all || record[entry_type] == 0)) continue;
            const uint8_t type = record[entry_type] & type_bits;
            const uint16_t blocks = le16(record + entry_blocks);
            // A partition is a run of whole sectors, not a chain of blocks.
            const bool partition = g.partitions && type == type_partition;
            uint32_t length = 0;
            int entry_status = STATUS_LISTED;
            if (partition) {
                length = uint32_t{blocks} * cbm_sector_bytes;
            } else if (geos_vlir(record)) {
                length = vlir_length(d, out, record[entry_track], record[entry_sector], entry_status);
            } else {
                length = chain_length(d, out, record[entry_track], record[entry_sector], entry_status);
            }
            if (entry_status != STATUS_LISTED) status = entry_status;
            data_digests digests;
            const data_digests* hashed = nullptr;
            if (out.wants_data()) {
                hashed = digest_file(d, out, record, partition, length, entry_status, digests);
            }
            disk_entry_facts facts{closed, (record[entry_type] & type_locked) != 0,
                                   geos_type_name(record), geos_vlir(record), nullptr, nullptr, 0};
            emit_disk_entry(out, record + entry_name, partition ? "CBM" : cbm_type_names[type],
                            length, blocks, facts, hashed);
            // A directory that breaks off leaves the blocks now at 0.
            count_entry(summary, length, blocks, 0);
        }
        track = dir[link_track];
        sector = dir[link_sector];
    }
    count_now_as_blocks(summary);
    return status;
}

// Tells the output the disk's name, ID, DOS type, format byte, blocks free
// and the sectors whose error bytes (`error_sectors` of them, 0 for none)
// tell an error.
void tell_disk_header(disk_image& d, const uint8_t* header, uint32_t error_sectors,
                      listing_output& out) {
    const disk_geometry& g = *d.layout.geometry;
    disk_header_facts facts{};
    const uint8_t* field = header + g.header_name;
    memcpy(facts.raw_name, field, name_size);
    facts.name_length = disk_name_length(field);
    memcpy(facts.name, field, facts.name_length);
    facts.name[facts.name_length] = '\0';
    clean_name(facts.name);
    memcpy(facts.id, field + header_id, sizeof facts.id);
    facts.id_gap = field[header_id_gap];
    memcpy(facts.dos_type, field + header_dos_type, sizeof facts.dos_type);
    facts.format_byte = header[disk_header_format];
    facts.has_blocks_free = disk_blocks_free(d, facts.blocks_free);
    facts.sectors_with_errors = count_sector_errors(d, error_sectors);
    out.disk_header(facts);
}

// The kinds whose images hold a disk's GCR tracks.
bool is_gcr_kind(archive_kind kind) { return kind == KIND_G64 || kind == KIND_G71; }

// The tracks of the disk in the image: those a G64 or G71 holds, or those the
// plain sectors fill.
uint8_t disk_tracks(const disk_geometry& g, uint64_t image_bytes, const g64_image* g64) {
    if (g64) {
        uint8_t last = 0;
        for (uint8_t t = 1; t <= g.tracks && t <= gcr_max_tracks; ++t) {
            if (g64->track_offset[t] != 0) last = t;
        }
        return last > g.base_tracks ? last : g.base_tracks;
    }
    return disk_tracks_of(g, image_bytes);
}

}  // namespace

// Hands one directory entry to the output: the name up to its first zero
// or padding byte, all 16 stored bytes beside it, and what follows a
// shifted blank as its art.
void emit_disk_entry(listing_output& out, const uint8_t* field, const char* type,
                     uint32_t length, uint16_t blocks, disk_entry_facts& facts,
                     const data_digests* digests) {
    const size_t n = disk_name_length(field);
    char name[name_size + 1];
    memcpy(name, field, n);
    name[n] = '\0';
    char art[name_size + 1];
    size_t art_length = 0;
    const uint8_t* art_start = field + name_size;
    if (n < name_size && field[n] == name_pad) {
        art_start = field + n + 1;
        art_length = name_size - n - 1;
        while (art_length > 0 && art_start[art_length - 1] == name_pad) --art_length;
    }
    memcpy(art, art_start, art_length);
    art[art_length] = '\0';
    facts.art = art_length > 0 ? clean_name(art) : art;
    facts.raw_art = art_start;
    facts.raw_art_length = art_length;
    listing_entry e;
    e.name = clean_name(name);
    e.raw_name = field;
    e.raw_length = name_size;
    e.type = type;
    e.length = length;
    e.blocks = blocks;
    e.now = blocks;
    e.disk = &facts;
    e.digests = digests;
    out.entry(e);
}

// Lists the directory of a disk of `tracks` tracks of the drive whose
// sectors begin at image_offset, `image_bytes` of them with any error bytes
// (0 when they come from raw tracks), or come from the GCR image.
int list_image(input& in, const disk_geometry& geometry, uint32_t image_offset, uint8_t tracks,
               uint64_t image_bytes, g64_image* g64, disk_source source,
               listing_summary& summary, listing_output& out) {
    std::unique_ptr<disk_image> d(new disk_image);
    open_disk_image(*d, in, geometry, image_offset, g64);
    if (source == DISK_PARTITION) d->image_end = image_bytes;

    // The header sector heads the directory chain: a link back to it is a
    // loop like any other.
    visited_set visited{};
    uint8_t header[header_read_size];
    if (enter_sector(*d, out, visited, geometry.header_track, geometry.header_sector, header,
                     header_read_size) != STATUS_LISTED) {
        return STATUS_READ_FAILED;
    }
    if (!disk_header_known(geometry, header)) {
        tell_unsupported_format(out, header[disk_header_format],
                                source == DISK_IMAGE_FILE ? BYTE_AS_CHARACTER : BYTE_IN_HEX);
        return STATUS_UNSUPPORTED;
    }
    const bool wants_header = out.takes_disk_header();
    // Each sector of the disk may be followed by its error byte.
    uint32_t error_sectors = 0;
    if (!g64) {
        uint32_t sectors = 0;
        for (uint8_t t = 1; t <= tracks; ++t) sectors += disk_sectors_on(geometry, t);
        if (image_bytes == uint64_t{sectors} * (cbm_sector_bytes + 1)) error_sectors = sectors;
    }
    if (wants_header) tell_disk_header(*d, header, error_sectors, out);
    uint8_t track = 0, sector = 0;
    disk_directory_start(geometry, tracks, header, track, sector);
    const int status = walk_directory(*d, track, sector, summary, out, visited);
    if (wants_header && error_sectors > 0) tell_sector_errors(*d, out, error_sectors);
    if (out.checks()) check_disk(*d, track, sector, error_sectors, out);
    return status;
}

int read_disk_dir(input& in, archive_kind kind, listing_summary& summary,
                  listing_output& out) {
    summary = listing_summary{};
    const disk_geometry* geometry = disk_geometry_of(kind);
    if (!geometry) return STATUS_UNSUPPORTED;
    uint32_t image_offset = 0;
    if (kind == KIND_X64) {
        uint8_t x64[x64_read_size];
        if (!read_at(in, 0, x64, x64_read_size)) {
            report_io_failure(in, out);
            return STATUS_READ_FAILED;
        }
        if (x64[x64_device_type] > x64_last_1541_device) {
            tell_unsupported_image_type(out, x64[x64_device_type]);
            return STATUS_UNSUPPORTED;
        }
        summary.version = x64_version(x64[x64_major], x64[x64_minor]);
        image_offset = x64_header_size;
    }
    // Both records are large and fixed; they live on the heap for one
    // listing. Only what the image uses is touched.
    std::unique_ptr<g64_image> g64;
    if (is_gcr_kind(kind)) {
        g64.reset(new g64_image);
        if (!g64_open(in, *g64, geometry->tracks, geometry->side_tracks)) {
            report_io_failure(in, out);
            return STATUS_READ_FAILED;
        }
    }
    const int64_t size = input_size(in);
    const uint64_t image_bytes = size > int64_t{image_offset} ? uint64_t(size - image_offset) : 0;
    return list_image(in, *geometry, image_offset, disk_tracks(*geometry, image_bytes, g64.get()),
                      image_bytes, g64.get(), DISK_IMAGE_FILE, summary, out);
}

int read_disk_dir_at(input& in, archive_kind kind, uint32_t offset, uint64_t size,
                     disk_source source, listing_summary& summary, listing_output& out) {
    summary = listing_summary{};
    const disk_geometry* geometry = disk_geometry_of(kind);
    if (!geometry || kind == KIND_X64 || is_gcr_kind(kind)) return STATUS_UNSUPPORTED;
    return list_image(in, *geometry, offset, disk_tracks_of(*geometry, size), size, nullptr,
                      source, summary, out);
}
