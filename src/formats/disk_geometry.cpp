// The drives' geometry table and sector addressing.
#include "formats/disk_geometry.h"

const disk_geometry disk_geometries[disk_geometry_count] = {
    // 1541: 35 tracks, and the extended 40 and 42 of some copiers.
    {"1541", KIND_D64, 42, 42, {{1, 21}, {18, 19}, {25, 18}, {31, 17}}, 18, 0, 0x41, 0, 0,
     {174848, 175531, 196608, 197376, 205312, 206114}, false, 35, 18, 1, 18, 1, 0x90},
    // 1571: the second side's tracks 36-70 repeat the zones of 1-35.
    {"1571", KIND_D71, 70, 35, {{1, 21}, {18, 19}, {25, 18}, {31, 17}}, 18, 0, 0x41, 0, 0,
     {349696, 351062}, false, 70, 18, 1, 18, 1, 0x90},
    {"1581", KIND_D81, 80, 80, {{1, 40}}, 40, 0, 0x44, 0, 0, {819200, 822400}, true, 80, 40, 3,
     40, 3, 0x04},
    // 8050 and 8250: the header links to the BAM; the directory is at 39/1.
    {"8050", KIND_D80, 77, 77, {{1, 29}, {40, 27}, {54, 25}, {65, 23}}, 39, 0, 0x43, 39, 1,
     {533248, 535331}, false, 77, 38, 0, 39, 1, 0x06},
    {"8250", KIND_D82, 154, 77, {{1, 29}, {40, 27}, {54, 25}, {65, 23}}, 39, 0, 0x43, 39, 1,
     {1066496, 1070662}, false, 154, 38, 0, 39, 1, 0x06},
};

const disk_geometry* disk_geometry_of(archive_kind kind) {
    switch (kind) {
        case KIND_D64:
        case KIND_X64:
        case KIND_G64:
            return &disk_geometries[0];
        case KIND_D71: return &disk_geometries[1];
        case KIND_D81: return &disk_geometries[2];
        case KIND_D80: return &disk_geometries[3];
        case KIND_D82: return &disk_geometries[4];
        default: return nullptr;
    }
}

uint8_t disk_sectors_on(const disk_geometry& g, uint8_t track) {
    if (track < 1 || track > g.tracks) return 0;
    const uint8_t on_side = static_cast<uint8_t>((track - 1) % g.side_tracks + 1);
    uint8_t sectors = 0;
    for (const disk_zone& z : g.zones) {
        if (z.sectors == 0 || z.first_track > on_side) break;
        sectors = z.sectors;
    }
    return sectors;
}

void make_disk_layout(const disk_geometry& g, disk_layout& layout) {
    layout.geometry = &g;
    layout.first_slot[0] = 0;
    uint32_t before = 0;
    for (uint8_t t = 1; t <= g.tracks; ++t) {
        layout.first_slot[t] = static_cast<uint16_t>(before);
        before += disk_sectors_on(g, t);
    }
    layout.slot_count = uint32_t{layout.first_slot[g.tracks]} + 256;
}

bool track_in_layout(const disk_layout& layout, uint8_t track) {
    return track >= 1 && track <= layout.geometry->tracks;
}

uint32_t sector_slot(const disk_layout& layout, uint8_t track, uint8_t sector) {
    return uint32_t{layout.first_slot[track]} + sector;
}

uint32_t ts_offset(const disk_layout& layout, uint8_t track, uint8_t sector) {
    if (!track_in_layout(layout, track)) return no_sector_offset;
    return sector_slot(layout, track, sector) * 256;
}
