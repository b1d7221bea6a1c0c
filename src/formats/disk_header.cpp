// The header sector's link and format byte: which drive's disk an image is,
// and where its directory begins.
#include "formats/disk_header.h"

bool disk_header_known(const disk_geometry& g, const uint8_t* header) {
    if (header[disk_header_format] == g.format_byte) return true;
    return header[disk_header_link_track] == g.header_link_track &&
           header[disk_header_link_sector] == g.header_link_sector;
}

uint8_t disk_tracks_of(const disk_geometry& g, uint64_t image_bytes) {
    const uint64_t sectors = image_bytes / 256;
    uint64_t before = 0;
    uint8_t whole = 0;
    for (uint8_t t = 1; t <= g.tracks; ++t) {
        before += disk_sectors_on(g, t);
        if (before > sectors) break;
        whole = t;
    }
    return whole > g.base_tracks ? whole : g.base_tracks;
}

void disk_directory_start(const disk_geometry& g, uint8_t tracks, const uint8_t* header,
                          uint8_t& track, uint8_t& sector) {
    // The 8050 and 8250 headers link to the BAM, never to the directory.
    if (g.dir_track != 0) {
        track = g.dir_track;
        sector = g.dir_sector;
        return;
    }
    track = header[disk_header_link_track];
    sector = header[disk_header_link_sector];
    if (track == 0) return;
    if (track > tracks || sector >= disk_sectors_on(g, track)) {
        track = g.first_dir_track;
        sector = g.first_dir_sector;
    }
}
