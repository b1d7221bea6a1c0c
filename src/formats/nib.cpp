// NIB images: the raw reads of a 1541 disk's tracks, as a nibbler takes
// them off the disk, without the ring a G64 makes of each track.
//
// Header (offset 0, 256 bytes)            Reads (from 0x100)
//   0  13  signature "MNIB-1541-RAW"        entry k: 8192 bytes at
//  13   1  version, 1 or 3 (not read)       0x100 + 8192 * k, the GCR bits
//  14   1  0 (not read)                     of a little more than one
//  15   1  half-track flag (not read)       revolution, most significant
//  16 240  up to 120 entries of 2 bytes:    bit first
//          half-track number (2t for
//          track t), density (not read);
//          a 0 ends them
//
// A read is decoded as a G64 track is (formats/g64.cpp), but from its start
// to its end only: a sector may come twice, and its first copy whose header
// and data block are both sound counts. Odd half-tracks are not read. The
// disk has 35, 40 or 42 tracks by the highest track whose read gives a
// sector, and lists through the disk walk.
#include <cstdint>
#include <memory>

#include "formats/disk_geometry.h"
#include "formats/disk_sectors.h"
#include "formats/disk_walk.h"
#include "formats/g64.h"
#include "formats/nib.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "listing/status.h"

namespace {

const size_t first_entry = 0x10;
const size_t entry_size = 2;
const uint8_t extended_first = 36;  // past a standard disk's 35 tracks
const uint8_t extended_tracks = 40;

// Whether a track's read gives one of its zone's sectors with a sound
// header: the index tells, unless it ended before the sector, when the read
// is searched. -1 when a read failed.
int gives_a_sector(input& in, g64_image& image, const disk_geometry& g, uint8_t track) {
    const g64_track_result result = g64_index_track(in, image, track);
    if (result == G64_TRACK_FAILED) return -1;
    if (result != G64_TRACK_READ) return 0;
    const uint8_t sectors = disk_sectors_on(g, track);
    for (uint8_t s = 0; s < sectors; ++s) {
        const int32_t bit = image.index[track].data_bit[s];
        if (bit >= 0) return 1;
        if (bit != gcr_not_reached) continue;
        uint8_t data[256];
        const g64_track_result read = g64_read_sector(in, image, track, s, data);
        if (read == G64_TRACK_FAILED) return -1;
        if (read == G64_TRACK_READ) return 1;
    }
    return 0;
}

// The disk's tracks: those of a standard disk, unless a track beyond them
// gives a sector. 0 when a read failed (the input tells why).
uint8_t disk_tracks(input& in, g64_image& image, const disk_geometry& g) {
    for (uint8_t t = g64_track_count; t >= extended_first; --t) {
        const int gives = gives_a_sector(in, image, g, t);
        if (gives < 0) return 0;
        if (gives > 0) return t > extended_tracks ? g64_track_count : extended_tracks;
    }
    return extended_first - 1;
}

}  // namespace

int read_nib_dir(input& in, archive_kind, listing_summary& summary, listing_output& out) {
    summary = listing_summary{};
    uint8_t header[nib_header_size];
    if (!read_at(in, 0, header, nib_header_size)) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    // Both records are large and fixed; they live on the heap for one
    // listing, and only the tracks the walk needs are read.
    std::unique_ptr<g64_image> image(new g64_image);
    gcr_reads_open(*image, nib_read_size);
    for (size_t k = 0; k < nib_read_count; ++k) {
        const uint8_t half_track = header[first_entry + entry_size * k];
        if (half_track == 0) break;
        const uint8_t track = half_track / 2;
        if (half_track % 2 != 0 || track > g64_track_count) continue;
        // A track read twice keeps its first read.
        if (image->track_offset[track] == 0) {
            image->track_offset[track] = static_cast<uint32_t>(nib_header_size + nib_read_size * k);
        }
    }
    disk_geometry geometry = *disk_geometry_of(KIND_D64);
    for (uint8_t t = 1; t <= g64_track_count; ++t) image->track_sectors[t] = disk_sectors_on(geometry, t);
    geometry.tracks = disk_tracks(in, *image, geometry);
    if (geometry.tracks == 0) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    return list_image(in, geometry, 0, geometry.tracks, 0, image.get(), DISK_DECODED, summary,
                      out);
}
