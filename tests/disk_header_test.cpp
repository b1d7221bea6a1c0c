// The header sector as each drive reads it: a disk is known by its size and
// either its format byte or the link the drive writes into its header,
// before any signature its first sector may carry; a header link to no
// sector of the disk starts the directory at the drive's own first sector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_fixtures.h"
#include "drive_kind.h"
#include "formats/disk_geometry.h"
#include "formats/disk_header.h"
#include "recording_output.h"
#include "support.h"

namespace {

// A disk of the drive with one file, whose only block is the image's first
// sector, linked like a GEOS disk's to track 2 so that the file begins with
// the ARC signature byte.
disk_fixture one_file_from_track_1(const drive_shape& d) {
    disk_fixture f(d);
    f.chain({{1, 0}, {2, 0}}, 120);
    f.entry(d.first_dir, 0, 0x82, {1, 0}, "ONLY", 2);
    return f;
}

void set_header(disk_fixture& f, ts link, uint8_t format) {
    const size_t header = f.at(f.drive.header.first, f.drive.header.second);
    f.data[header] = static_cast<uint8_t>(link.first);
    f.data[header + 1] = static_cast<uint8_t>(link.second);
    f.data[header + 2] = format;
}

ts header_link(const drive_shape& d) { return d.header_links_dir ? d.first_dir : ts{38, 0}; }

TEST(DiskHeader, AnyFormatByteBehindTheDrivesLink) {
    const uint8_t formats[] = {0x00, 'A', 'B', 'C', 'D', 'H', 0xFF};
    for (const drive_shape* d : all_drives) {
        for (const uint8_t format : formats) {
            for (const bool error_bytes : {false, true}) {
                SCOPED_TRACE(std::string(d->name) + " format " + std::to_string(format) +
                             (error_bytes ? " with error bytes" : ""));
                disk_fixture f = one_file_from_track_1(*d);
                set_header(f, header_link(*d), format);
                if (error_bytes) f.data.resize(f.data.size() + f.data.size() / 256, 1);
                ASSERT_EQ(f.data[0], 0x02);
                const recorded_listing r = list_bytes(f.data);
                EXPECT_EQ(r.kind, image_kind_of(*d));
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(r.messages, "");
                EXPECT_EQ(r.entries, (std::vector<recorded_entry>{{"ONLY", "PRG", 373, 2}}));
            }
        }
    }
}

// Neither the format byte nor the link: the signatures decide, and a 1541
// image of no signature is refused with its byte.
TEST(DiskHeader, NeitherFormatByteNorLink) {
    for (const drive_shape* d : all_drives) {
        SCOPED_TRACE(d->name);
        disk_fixture arc = one_file_from_track_1(*d);
        const ts link = header_link(*d);
        set_header(arc, {link.first, link.second + 3}, 'B');
        EXPECT_EQ(list_bytes(arc.data).kind, KIND_ARC);

        disk_fixture plain = one_file_from_track_1(*d);
        plain.link({1, 0}, {0, 120});
        set_header(plain, {link.first, link.second + 3}, 'B');
        const recorded_listing r = list_bytes(plain.data);
        if (d == &drive_1541) {
            EXPECT_EQ(r.kind, KIND_D64);
            EXPECT_EQ(r.status, 3);
            EXPECT_EQ(r.messages, "lumbo: Unsupported disk image format (B)\n");
            EXPECT_TRUE(r.entries.empty());
        } else {
            EXPECT_EQ(r.kind, KIND_UNKNOWN);
        }
        // Forced to the drive's kind, the reader refuses it the same way.
        const recorded_listing forced = list_bytes(plain.data, image_kind_of(*d));
        EXPECT_EQ(forced.status, 3);
        EXPECT_EQ(forced.messages, "lumbo: Unsupported disk image format (B)\n");
    }
}

// Where the directory walk starts for each header link.
TEST(DiskHeader, LinksOffTheDiskStartAtTheDrivesFirstSector) {
    const struct {
        const char* what;
        const drive_shape* drive;
        int tracks;  // of the image; 0: the standard number
        ts link;
        ts start;  // {0, x}: no directory
    } cases[] = {
        {"a copier's link", &drive_1541, 0, {87, 1}, {18, 1}},
        {"track 36 of 35", &drive_1541, 0, {36, 0}, {18, 1}},
        {"track 36 of 40", &drive_1541, 40, {36, 0}, {36, 0}},
        {"track 41 of 40", &drive_1541, 40, {41, 0}, {18, 1}},
        {"track 42 of 42", &drive_1541, 42, {42, 3}, {42, 3}},
        {"track 43 of 42", &drive_1541, 42, {43, 0}, {18, 1}},
        {"the last sector of track 17", &drive_1541, 0, {17, 20}, {17, 20}},
        {"sector 21 of track 17", &drive_1541, 0, {17, 21}, {18, 1}},
        {"sector 19 of track 18", &drive_1541, 0, {18, 19}, {18, 1}},
        {"sector 17 of track 31", &drive_1541, 0, {31, 17}, {18, 1}},
        {"sector 255", &drive_1541, 0, {1, 255}, {18, 1}},
        {"track 255", &drive_1541, 0, {255, 255}, {18, 1}},
        {"another sector of the disk", &drive_1541, 0, {18, 4}, {18, 4}},
        {"track 0", &drive_1541, 0, {0, 1}, {0, 1}},
        {"track 71 of the 1571", &drive_1571, 0, {71, 0}, {18, 1}},
        {"track 53 of the 1571", &drive_1571, 0, {53, 1}, {53, 1}},
        {"sector 40 of the 1581", &drive_1581, 0, {40, 40}, {40, 3}},
        {"track 81 of the 1581", &drive_1581, 0, {81, 0}, {40, 3}},
        {"the 1581's link", &drive_1581, 0, {40, 3}, {40, 3}},
        {"the 8050 always at 39/1", &drive_8050, 0, {87, 1}, {39, 1}},
        {"the 8250 always at 39/1", &drive_8250, 0, {0, 0}, {39, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const disk_geometry& g = *disk_geometry_of(image_kind_of(*c.drive));
        const disk_fixture f(*c.drive, c.tracks);
        const uint8_t tracks = disk_tracks_of(g, f.data.size());
        EXPECT_EQ(tracks, c.tracks ? c.tracks : c.drive->tracks);
        const uint8_t header[3] = {static_cast<uint8_t>(c.link.first),
                                   static_cast<uint8_t>(c.link.second), g.format_byte};
        uint8_t track = 99, sector = 99;
        disk_directory_start(g, tracks, header, track, sector);
        EXPECT_EQ(track, c.start.first);
        if (c.start.first != 0) {
            EXPECT_EQ(sector, c.start.second);
        }
    }
}

// The tracks of a disk by its image's size: error bytes add none, a cut
// image is still the drive's common disk.
TEST(DiskHeader, TracksBySize) {
    const disk_geometry& g = *disk_geometry_of(KIND_D64);
    EXPECT_EQ(disk_tracks_of(g, 174848), 35);
    EXPECT_EQ(disk_tracks_of(g, 175531), 35);
    EXPECT_EQ(disk_tracks_of(g, 196608), 40);
    EXPECT_EQ(disk_tracks_of(g, 197376), 40);
    EXPECT_EQ(disk_tracks_of(g, 205312), 42);
    EXPECT_EQ(disk_tracks_of(g, 206114), 42);
    EXPECT_EQ(disk_tracks_of(g, 0), 35);
    EXPECT_EQ(disk_tracks_of(g, 100000), 35);
    EXPECT_EQ(disk_tracks_of(g, uint64_t{1} << 40), 42);
    EXPECT_EQ(disk_tracks_of(*disk_geometry_of(KIND_D81), 822400), 80);
    EXPECT_EQ(disk_tracks_of(*disk_geometry_of(KIND_D82), 1070662), 154);
}

// The whole listing of a disk whose header links off the disk: the files of
// 18/1 and of the chain from there, and the chain's own faults.
TEST(DiskHeader, ListingFromTheFirstDirectorySector) {
    disk_fixture f(drive_1541);
    set_header(f, {87, 1}, 'A');
    f.chain({{1, 0}}, 101);
    f.entry({18, 1}, 0, 0x82, {1, 0}, "FIRST", 1);
    f.link({18, 1}, {18, 4});
    f.link({18, 4}, {0, 0xFF});
    f.entry({18, 4}, 0, 0x81, {1, 0}, "SECOND", 1);
    recorded_listing r = list_bytes(f.data);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.entries, (std::vector<recorded_entry>{{"FIRST", "PRG", 100, 1},
                                                      {"SECOND", "SEQ", 100, 1}}));
    // A chain from 18/1 that loops back to it, or links off the disk, stops
    // there with its message as any directory chain.
    f.link({18, 4}, {18, 1});
    r = list_bytes(f.data);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.messages, "lumbo: Sector chain loops (18,1)\n");
    EXPECT_EQ(r.entries.size(), 2u);
    f.link({18, 4}, {43, 1});
    r = list_bytes(f.data);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.messages, "lumbo: Illegal track or sector (43,1)\n");
}

}  // namespace
