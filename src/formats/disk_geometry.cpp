// The drives' geometry table and sector addressing.
#include "formats/disk_geometry.h"

namespace {

// The place of a BAM's counts, by name: counts_of_tracks(1, 35)
// .in_sector(18, 0).from(0x04).every(4).
struct bam_counts {
    disk_bam_part part;
    bam_counts in_sector(uint8_t track, uint8_t sector) const {
        return bam_counts{{track, sector, part.offset, part.stride, part.first_track,
                           part.last_track}};
    }
    bam_counts from(uint8_t offset) const {
        return bam_counts{{part.track, part.sector, offset, part.stride, part.first_track,
                           part.last_track}};
    }
    bam_counts every(uint8_t stride) const {
        return bam_counts{{part.track, part.sector, part.offset, stride, part.first_track,
                           part.last_track}};
    }
};

bam_counts counts_of_tracks(uint8_t first_track, uint8_t last_track) {
    return bam_counts{{0, 0, 0, 0, first_track, last_track}};
}

// A drive's row, field by field by name: drive_row("1541", KIND_D64)
// .tracks(42)...geometry(). A field left out stays 0 (no directory sector
// of its own, no partitions, no flagged sides). A list fills its array from
// the front; a list longer than the array does not build.
class drive_row {
    template <typename T>
    drive_row with(T disk_geometry::*field, T value) const {
        drive_row r = *this;
        r.g_.*field = value;
        return r;
    }
    template <typename T, size_t N, size_t M>
    drive_row filled(T (disk_geometry::*field)[N], const T (&items)[M]) const {
        static_assert(M <= N, "a list longer than the row's array");
        drive_row r = *this;
        for (size_t i = 0; i < M; ++i) (r.g_.*field)[i] = items[i];
        return r;
    }

    disk_geometry g_;

public:
    drive_row(const char* drive, archive_kind image_kind) : g_() {
        g_.drive = drive;
        g_.image_kind = image_kind;
        for (archive_kind& k : g_.other_kinds) k = KIND_UNKNOWN;
    }
    template <size_t M>
    drive_row other_kinds(const archive_kind (&kinds)[M]) const {
        return filled(&disk_geometry::other_kinds, kinds);
    }
    drive_row tracks(uint8_t n) const { return with(&disk_geometry::tracks, n); }
    drive_row side_tracks(uint8_t n) const { return with(&disk_geometry::side_tracks, n); }
    drive_row base_tracks(uint8_t n) const { return with(&disk_geometry::base_tracks, n); }
    // Each zone as {first track, sectors of each of its tracks}.
    template <size_t M>
    drive_row sectors_per_track(const disk_zone (&zones)[M]) const {
        return filled(&disk_geometry::zones, zones);
    }
    template <size_t M>
    drive_row sizes(const long (&sizes)[M]) const {
        return filled(&disk_geometry::sizes, sizes);
    }
    drive_row header(uint8_t track, uint8_t sector) const {
        return with(&disk_geometry::header_track, track)
            .with(&disk_geometry::header_sector, sector);
    }
    drive_row format_byte(uint8_t b) const { return with(&disk_geometry::format_byte, b); }
    drive_row header_name(uint8_t offset) const { return with(&disk_geometry::header_name, offset); }
    drive_row header_link(uint8_t track, uint8_t sector) const {
        return with(&disk_geometry::header_link_track, track)
            .with(&disk_geometry::header_link_sector, sector);
    }
    drive_row first_dir(uint8_t track, uint8_t sector) const {
        return with(&disk_geometry::first_dir_track, track)
            .with(&disk_geometry::first_dir_sector, sector);
    }
    // A directory that starts here whatever the header links to.
    drive_row dir(uint8_t track, uint8_t sector) const {
        return with(&disk_geometry::dir_track, track).with(&disk_geometry::dir_sector, sector);
    }
    drive_row partitions() const { return with(&disk_geometry::partitions, true); }
    template <size_t M>
    drive_row bam(const bam_counts (&parts)[M]) const {
        static_assert(M <= disk_bam_part_capacity, "more parts of the BAM than the row holds");
        drive_row r = *this;
        for (size_t i = 0; i < M; ++i) r.g_.bam[i] = parts[i].part;
        return r;
    }
    drive_row bam_sides_flagged() const { return with(&disk_geometry::bam_sides_flagged, true); }
    disk_geometry geometry() const { return g_; }
};

// What the 1541's disks keep where the 2040's DOS 1 put it: the header,
// its name and where the directory starts, on track 18.
drive_row on_track_18(const char* drive, archive_kind image_kind) {
    return drive_row(drive, image_kind)
        .header(18, 0)
        .header_name(0x90)
        .header_link(18, 1)
        .first_dir(18, 1);
}

// What the 1571 shares with the 1541, whose disks it reads: the zones of a
// side and the format byte.
drive_row like_1541(const char* drive, archive_kind image_kind) {
    return on_track_18(drive, image_kind)
        .sectors_per_track({{1, 21}, {18, 19}, {25, 18}, {31, 17}})
        .format_byte(0x41);
}

// What the 8250 shares with the 8050: the header links to the BAM, and the
// directory is at 39/1.
drive_row like_8050(const char* drive, archive_kind image_kind) {
    return drive_row(drive, image_kind)
        .side_tracks(77)
        .sectors_per_track({{1, 29}, {40, 27}, {54, 25}, {65, 23}})
        .header(39, 0)
        .format_byte(0x43)
        .header_name(0x06)
        .header_link(38, 0)
        .first_dir(39, 1)
        .dir(39, 1);
}

}  // namespace

// The table is built when first asked for, once: a constant of the
// program, which no listing changes.
const disk_geometry* disk_geometries() {
    // A new drive is one more row.
    static const disk_geometry rows[] = {
        // 1541: 35 tracks, and the extended 40 and 42 of some copiers; an X64
        // and a G64 hold its disks too. The Zipcode readers take its zones as
        // the first row. Tracks beyond 35 are counted by no stock drive.
        like_1541("1541", KIND_D64)
            .other_kinds({KIND_X64, KIND_G64})
            .tracks(42)
            .side_tracks(42)
            .base_tracks(35)
            .sizes({174848, 175531, 196608, 197376, 205312, 206114})
            .bam({counts_of_tracks(1, 35).in_sector(18, 0).from(0x04).every(4)})
            .geometry(),
        // 2040 (and 3040), DOS 1: 35 tracks of one more sector on 18-24 than the
        // 1541's, 690 sectors, format byte 0x01; the BAM as the 1541 keeps it.
        on_track_18("2040", KIND_D67)
            .tracks(35)
            .side_tracks(35)
            .base_tracks(35)
            .sectors_per_track({{1, 21}, {18, 20}, {25, 18}, {31, 17}})
            .format_byte(0x01)
            .sizes({176640, 177330})
            .bam({counts_of_tracks(1, 35).in_sector(18, 0).from(0x04).every(4)})
            .geometry(),
        // 1571: the second side's tracks 36-70 repeat the zones of 1-35, and
        // their counts follow those of the first side's BAM; a G71 holds its
        // disks too.
        like_1541("1571", KIND_D71)
            .other_kinds({KIND_G71})
            .tracks(70)
            .side_tracks(35)
            .base_tracks(70)
            .sizes({349696, 351062})
            .bam({counts_of_tracks(1, 35).in_sector(18, 0).from(0x04).every(4),
                  counts_of_tracks(36, 70).in_sector(18, 0).from(0xDD).every(1)})
            .bam_sides_flagged()
            .geometry(),
        drive_row("1581", KIND_D81)
            .tracks(80)
            .side_tracks(80)
            .base_tracks(80)
            .sectors_per_track({{1, 40}})
            .sizes({819200, 822400})
            .header(40, 0)
            .format_byte(0x44)
            .header_name(0x04)
            .header_link(40, 3)
            .first_dir(40, 3)
            .partitions()
            .bam({counts_of_tracks(1, 40).in_sector(40, 1).from(0x10).every(6),
                  counts_of_tracks(41, 80).in_sector(40, 2).from(0x10).every(6)})
            .geometry(),
        like_8050("8050", KIND_D80)
            .tracks(77)
            .base_tracks(77)
            .sizes({533248, 535331})
            .bam({counts_of_tracks(1, 50).in_sector(38, 0).from(0x06).every(5),
                  counts_of_tracks(51, 77).in_sector(38, 3).from(0x06).every(5)})
            .geometry(),
        like_8050("8250", KIND_D82)
            .tracks(154)
            .base_tracks(154)
            .sizes({1066496, 1070662})
            .bam({counts_of_tracks(1, 50).in_sector(38, 0).from(0x06).every(5),
                  counts_of_tracks(51, 100).in_sector(38, 3).from(0x06).every(5),
                  counts_of_tracks(101, 150).in_sector(38, 6).from(0x06).every(5),
                  counts_of_tracks(151, 154).in_sector(38, 9).from(0x06).every(5)})
            .geometry(),
    };
    static_assert(sizeof rows / sizeof rows[0] == disk_geometry_count, "a row for each drive counted");
    return rows;
}

const disk_geometry* disk_geometry_of(archive_kind kind) {
    const disk_geometry* rows = disk_geometries();
    for (size_t i = 0; i < disk_geometry_count; ++i) {
        const disk_geometry& g = rows[i];
        if (g.image_kind == kind) return &g;
        for (archive_kind other : g.other_kinds) {
            if (other == KIND_UNKNOWN) break;
            if (other == kind) return &g;
        }
    }
    return nullptr;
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
