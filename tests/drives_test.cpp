// Disk images of every drive: the geometry table against each drive's own
// zones, listings known by size and format byte from a file, the directory
// where each drive keeps it, chain failures and bounds on every geometry,
// chains shared by many entries against a walk of each entry's own, 1581
// partitions, and the GEOS disk whose first byte is the ARC signature.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "disk_fixtures.h"
#include "drive_kind.h"
#include "fixtures.h"
#include "detect/kind_table.h"
#include "formats/disk_geometry.h"
#include "recording_output.h"
#include "support.h"

namespace {

std::string totals(unsigned files, unsigned length, unsigned blocks, const char* kind) {
    return stored_totals(files, length, blocks, std::string(kind) + "    ");
}

TEST(DriveGeometry, TableMatchesEveryDrive) {
    uint32_t most_slots = 0;
    for (const drive_shape* d : all_drives) {
        const disk_geometry* g = disk_geometry_of(image_kind_of(*d));
        ASSERT_NE(g, nullptr) << d->name;
        EXPECT_STREQ(g->drive, d->name);
        EXPECT_EQ(g->image_kind, image_kind_of(*d)) << d->name;
        EXPECT_EQ(g->tracks, d->table_tracks) << d->name;
        EXPECT_EQ(g->header_track, d->header.first) << d->name;
        EXPECT_EQ(g->header_sector, d->header.second) << d->name;
        EXPECT_EQ(g->format_byte, d->format_byte) << d->name;
        disk_layout layout;
        make_disk_layout(*g, layout);
        for (int t = 1; t <= d->table_tracks; ++t) {
            EXPECT_EQ(disk_sectors_on(*g, static_cast<uint8_t>(t)), sectors_on(*d, t))
                << d->name << " track " << t;
            EXPECT_EQ(ts_offset(layout, static_cast<uint8_t>(t), 1), sector_offset(*d, t, 1))
                << d->name << " track " << t;
        }
        EXPECT_EQ(ts_offset(layout, static_cast<uint8_t>(d->table_tracks + 1), 0),
                  no_sector_offset);
        EXPECT_EQ(layout.slot_count,
                  static_cast<uint32_t>(sectors_before(*d, d->table_tracks) + 256));
        EXPECT_LE(layout.slot_count, disk_max_slots) << d->name;
        most_slots = std::max(most_slots, layout.slot_count);
        // The sizes: every sector, and one error byte more for each.
        std::vector<long> sizes;
        for (long s : g->sizes) {
            if (s) sizes.push_back(s);
        }
        const std::vector<int> standard =
            d == &drive_1541 ? std::vector<int>{35, 40, 42} : std::vector<int>{d->tracks};
        std::vector<long> expected;
        for (int tracks : standard) {
            const long n = sectors_before(*d, tracks + 1);
            expected.push_back(n * 256);
            expected.push_back(n * 257);
        }
        EXPECT_EQ(sizes, expected) << d->name;
    }
    EXPECT_EQ(most_slots, disk_max_slots);
    EXPECT_EQ(disk_geometry_of(KIND_X64), disk_geometry_of(KIND_D64));
    EXPECT_EQ(disk_geometry_of(KIND_G64), disk_geometry_of(KIND_D64));
    EXPECT_EQ(disk_geometry_of(KIND_T64), nullptr);
}

// Rows are found by the kind they name: every kind the disk reader lists
// is named by exactly one row, which is the row disk_geometry_of gives, and
// every kind a row names is one the disk reader lists.
TEST(DriveGeometry, EachDiskKindNamedByOneRow) {
    std::set<archive_kind> named;
    for (size_t i = 0; i < disk_geometry_count; ++i) {
        const disk_geometry& g = disk_geometries()[i];
        std::vector<archive_kind> kinds = {g.image_kind};
        for (archive_kind k : g.other_kinds) {
            if (k != KIND_UNKNOWN) kinds.push_back(k);
        }
        for (archive_kind k : kinds) {
            EXPECT_TRUE(named.insert(k).second) << g.drive << " " << kind_infos[k].format;
            EXPECT_EQ(kind_readers[k], &read_disk_dir) << g.drive << " " << kind_infos[k].format;
            EXPECT_EQ(disk_geometry_of(k), &g) << g.drive << " " << kind_infos[k].format;
        }
    }
    for (int k = 0; k < KIND_UNKNOWN; ++k) {
        const archive_kind kind = static_cast<archive_kind>(k);
        EXPECT_EQ(named.count(kind), kind_readers[k] == &read_disk_dir ? 1u : 0u)
            << kind_infos[k].format;
        if (kind_readers[k] != &read_disk_dir) {
            EXPECT_EQ(disk_geometry_of(kind), nullptr) << kind_infos[k].format;
        }
    }
    EXPECT_EQ(disk_geometry_of(KIND_UNKNOWN), nullptr);
    EXPECT_GE(named.size(), disk_geometry_count);
}

// Three files on each drive: one block on track 1, two on the last track, and
// one through the last sector of every track from 2 on, so that every track's
// place in the file is used; a second directory sector holds the third. On
// the 8050 and 8250 the header links to the BAM, which holds a closed entry
// that must not be listed.
disk_fixture three_files_on(const drive_shape& d) {
    disk_fixture f(d);
    const ts dir2 = {d.first_dir.first, d.first_dir.second + 3};
    f.link(d.first_dir, dir2);
    f.link(dir2, {0, 0xFF});
    f.chain({{1, 0}}, 10);
    const int last = d.tracks;
    f.chain({{last, sectors_on(d, last) - 1}, {last, 0}}, 255);
    std::vector<ts> every;
    for (int t = 2; t <= last; ++t) {
        const ts s = {t, sectors_on(d, t) - 1};
        if (s != d.header && s != d.first_dir && s != dir2 && t != last) every.push_back(s);
    }
    f.chain(every, 100);
    f.entry(d.first_dir, 0, 0x82, {1, 0}, "FIRST", 1);
    f.entry(d.first_dir, 5, 0x81, {last, sectors_on(d, last) - 1}, "LAST", 2);
    f.entry(dir2, 7, 0x83, every.front(), "EVERY TRACK", static_cast<uint16_t>(every.size()));
    if (!d.header_links_dir) {
        f.link({38, 0}, {0, 0xFF});
        f.entry({38, 0}, 1, 0x82, {1, 0}, "BAM TRAP", 1);
    }
    return f;
}

uint32_t every_track_length(const drive_shape& d) {
    int n = 0;
    for (int t = 2; t < d.tracks; ++t) {
        const ts s = {t, sectors_on(d, t) - 1};
        if (s != d.header && s != d.first_dir && s != ts{d.first_dir.first, d.first_dir.second + 3}) {
            ++n;
        }
    }
    return static_cast<uint32_t>((n - 1) * 254 + 99);
}

TEST(DriveListing, EveryDriveKnownBySizeFromAFile) {
    const std::string dir = scratch_dir();
    for (const drive_shape* d : all_drives) {
        const disk_fixture f = three_files_on(*d);
        const uint32_t every = every_track_length(*d);
        const unsigned blocks = 3 + static_cast<unsigned>((every + 1 + 253) / 254);
        const std::string body =
            listing_header + "FIRST             PRG        9     1  Stored      0%     1\n" + "LAST              SEQ      508     2  Stored      0%     2\n" +
            stored_line("EVERY TRACK", "USR", every, blocks - 3) + listing_rule +
            totals(3, 9 + 508 + every, blocks, d->total_name);
        for (const bool error_bytes : {false, true}) {
            bytes image = f.data;
            if (error_bytes) image.resize(image.size() + image.size() / 256, 1);
            const std::string file = std::string("x.") + d->suffix;
            write_file(dir + "/" + file, image);
            const run_result r = run_lumbo({file}, dir);
            EXPECT_EQ(r.out, "Archive: " + file + "\n" + body) << d->name << " " << error_bytes;
            EXPECT_EQ(r.err, "") << d->name;
            EXPECT_EQ(r.status, 0) << d->name;
            const run_result json = run_lumbo({"--json", file}, dir);
            EXPECT_NE(json.out.find(std::string("\"format\": \"") + d->format + "\""),
                      std::string::npos)
                << d->name << json.out;
        }
    }
}

// A 1581 partition is a run of whole sectors: its length is theirs, and its
// first sector's bytes are no link. Type 5 elsewhere is a file like any other.
TEST(DriveListing, PartitionsOfThe1581) {
    disk_fixture d81(drive_1581);
    d81.link({50, 0}, {200, 7});  // would be an illegal link
    d81.entry(drive_1581.first_dir, 0, 0x85, {50, 0}, "PART", 120);
    d81.entry(drive_1581.first_dir, 1, 0x82, {1, 0}, "AFTER", 1);
    d81.chain({{1, 0}}, 3);
    const recorded_listing r = list_bytes(d81.data);
    EXPECT_EQ(r.kind, KIND_D81);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.entries,
              (std::vector<recorded_entry>{{"PART", "CBM", 120 * 256, 120}, {"AFTER", "PRG", 2, 1}}));

    disk_fixture d64(drive_1541);
    d64.link({5, 0}, {200, 7});
    d64.entry(drive_1541.first_dir, 0, 0x85, {5, 0}, "FIVE", 3);
    const recorded_listing r64 = list_bytes(d64.data);
    EXPECT_EQ(r64.status, 2);
    EXPECT_EQ(r64.messages, "lumbo: Illegal track or sector (200,7)\n");
    EXPECT_EQ(r64.entries, (std::vector<recorded_entry>{{"FIVE", "?5?", 0, 3}}));
}

TEST(DriveListing, FailuresOnEveryGeometry) {
    for (const drive_shape* d : all_drives) {
        const ts dir = d->first_dir;
        const int beyond = d->table_tracks + 1;
        const int last = d->tracks;
        struct failure {
            const char* what;
            std::vector<std::pair<ts, ts>> links;
            const char* message;
        };
        char illegal[80], loops[80];
        snprintf(illegal, sizeof illegal, "lumbo: Illegal track or sector (%d,3)\n", beyond);
        snprintf(loops, sizeof loops, "lumbo: Sector chain loops (%d,0)\n", last);
        const failure cases[] = {
            {"beyond the last track", {{{last, 0}, {beyond, 3}}}, illegal},
            {"loop on the last track", {{{last, 0}, {last, 1}}, {{last, 1}, {last, 0}}}, loops},
        };
        for (const failure& c : cases) {
            disk_fixture f(*d);
            for (const auto& l : c.links) f.link(l.first, l.second);
            f.entry(dir, 0, 0x82, {last, 0}, "BROKEN", 4);
            f.entry(dir, 1, 0x82, {1, 0}, "GOOD", 1);
            f.chain({{1, 0}}, 40);
            const recorded_listing r = list_bytes(f.data);
            EXPECT_EQ(r.kind, image_kind_of(*d)) << d->name;
            EXPECT_EQ(r.status, 2) << d->name << " " << c.what;
            EXPECT_EQ(r.messages, c.message) << d->name << " " << c.what;
            EXPECT_EQ(r.entries, (std::vector<recorded_entry>{{"BROKEN", "PRG", 0, 4},
                                                              {"GOOD", "PRG", 39, 1}}))
                << d->name << " " << c.what;
        }
        // The directory chain stops at the same faults.
        disk_fixture looping(*d);
        looping.link(dir, {d->header.first, d->header.second});
        looping.entry(dir, 2, 0x82, {0, 0}, "ONLY", 1);
        const recorded_listing r = list_bytes(looping.data);
        char back[80];
        snprintf(back, sizeof back, "lumbo: Sector chain loops (%d,%d)\n", d->header.first,
                 d->header.second);
        EXPECT_EQ(r.status, 2) << d->name;
        EXPECT_EQ(r.messages, back) << d->name;
        EXPECT_EQ(r.entries.size(), 1u) << d->name;

        // Another drive's format byte, with a link the drive never writes
        // into its header, is refused with the byte.
        disk_fixture other(*d);
        const size_t header = other.at(d->header.first, d->header.second);
        other.data[header + 1] = static_cast<uint8_t>(other.data[header + 1] + 3);
        other.data[header + 2] = 0x42;
        const recorded_listing refused = list_bytes(other.data, image_kind_of(*d));
        EXPECT_EQ(refused.status, 3) << d->name;
        EXPECT_EQ(refused.messages, "lumbo: Unsupported disk image format (B)\n") << d->name;
    }
}

// A chain through every sector of the image, once as a file and once as a
// loop back to its start, and a directory chain through every sector: each
// walk ends within the image's sector count.
TEST(DriveListing, ChainsBoundedByTheImage) {
    for (const drive_shape* d : all_drives) {
        disk_fixture f(*d);
        const std::vector<ts> all = f.free_sectors();
        f.chain(all, 255);
        f.entry(d->first_dir, 0, 0x82, all.front(), "ALL", 1);
        f.entry(d->first_dir, 1, 0x82, all[all.size() / 2], "HALF", 2);
        const uint32_t length = static_cast<uint32_t>(all.size()) * 254;
        const uint32_t half = static_cast<uint32_t>(all.size() - all.size() / 2) * 254;
        recorded_listing r = list_bytes(f.data);
        EXPECT_EQ(r.status, 0) << d->name;
        EXPECT_EQ(r.entries, (std::vector<recorded_entry>{{"ALL", "PRG", length, 1},
                                                          {"HALF", "PRG", half, 2}}))
            << d->name;

        f.link(all.back(), all.front());
        r = list_bytes(f.data);
        char loops[80];
        snprintf(loops, sizeof loops, "lumbo: Sector chain loops (%d,%d)\n", all.front().first,
                 all.front().second);
        char loops_half[80];
        snprintf(loops_half, sizeof loops_half, "lumbo: Sector chain loops (%d,%d)\n",
                 all[all.size() / 2].first, all[all.size() / 2].second);
        EXPECT_EQ(r.status, 2) << d->name;
        EXPECT_EQ(r.messages, std::string(loops) + loops_half) << d->name;

        // The image's last sector cannot give the two bytes a directory
        // sector is read with beyond it.
        disk_fixture dirs(*d);
        std::vector<ts> chain = {d->first_dir};
        for (const ts& s : dirs.free_sectors()) chain.push_back(s);
        chain.pop_back();
        for (size_t i = 0; i + 1 < chain.size(); ++i) dirs.link(chain[i], chain[i + 1]);
        dirs.link(chain.back(), d->first_dir);
        r = list_bytes(dirs.data);
        snprintf(loops, sizeof loops, "lumbo: Sector chain loops (%d,%d)\n", d->first_dir.first,
                 d->first_dir.second);
        EXPECT_EQ(r.status, 2) << d->name;
        EXPECT_EQ(r.messages, loops) << d->name;
    }
}

// The plain walk, one entry at a time, with a set of the sectors
// this entry's chain has entered.
struct walked {
    uint32_t length;
    std::string message;
};

walked walk_alone(const bytes& image, const drive_shape& d, int track, int sector) {
    if (track == 0) return {0, ""};
    std::set<int> entered;
    uint32_t count = 0;
    char text[80];
    for (;;) {
        if (track < 1 || track > d.table_tracks) {
            snprintf(text, sizeof text, "lumbo: Illegal track or sector (%d,%d)\n", track, sector);
            return {0, text};
        }
        const int slot = sectors_before(d, track) + sector;
        if (!entered.insert(slot).second) {
            snprintf(text, sizeof text, "lumbo: Sector chain loops (%d,%d)\n", track, sector);
            return {0, text};
        }
        const size_t at = static_cast<size_t>(slot) * 256;
        if (at + 2 > image.size()) return {0, "lumbo: Unexpected end of file\n"};
        ++count;
        if (image[at] == 0) {
            const uint32_t through = (count - 1) * 254 + image[at + 1];
            return {through > 0 ? through - 1 : 0, ""};
        }
        track = image[at];
        sector = image[at + 1];
    }
}

// Random links over every sector: runs through a shuffled order (long chains
// that many entries enter at different points), loops back into the run,
// jumps anywhere, ends, names of a sector beyond its track's count, illegal
// tracks; the directory's entries start anywhere, in a loop or before it. The image is listed whole and cut short.
TEST(DriveListing, SharedChainsMatchEachEntrysOwnWalk) {
    std::mt19937 rng(15);
    for (const drive_shape* d : all_drives) {
        for (int round = 0; round < 6; ++round) {
            disk_fixture f(*d);
            std::vector<ts> sectors = f.free_sectors();
            const int dir_track = d->first_dir.first;
            std::vector<ts> dirs = {d->first_dir};
            for (int s = d->first_dir.second + 1; s < sectors_on(*d, dir_track) && dirs.size() < 12;
                 s += 2) {
                if (ts{dir_track, s} != d->header) dirs.push_back({dir_track, s});
            }
            std::vector<ts> order = sectors;
            std::shuffle(order.begin(), order.end(), rng);
            auto any_name = [&](void) -> ts {
                const ts s = sectors[rng() % sectors.size()];
                switch (rng() % 16) {
                    case 0: return {0, static_cast<int>(rng() % 256)};
                    case 1: return {d->table_tracks + 1 + static_cast<int>(rng() % 20), 1};
                    case 2: return {s.first, s.second + sectors_on(*d, s.first)};  // a second name
                    default: return s;
                }
            };
            for (size_t i = 0; i < order.size(); ++i) {
                if (std::find(dirs.begin(), dirs.end(), order[i]) != dirs.end()) continue;
                const unsigned pick = rng() % 8;
                if (pick < 5 && i + 1 < order.size()) {
                    f.link(order[i], order[i + 1]);
                } else if (pick == 5 && i >= 30) {
                    f.link(order[i], order[i - rng() % 30]);  // a loop
                } else {
                    f.link(order[i], any_name());
                }
            }
            for (size_t k = 0; k + 1 < dirs.size(); ++k) f.link(dirs[k], dirs[k + 1]);
            f.link(dirs.back(), {0, 0xFF});
            for (size_t k = 0; k < dirs.size(); ++k) {
                for (int e = 0; e < 8; ++e) {
                    const ts first = rng() % 3 ? order[rng() % order.size()] : any_name();
                    f.entry(dirs[k], e, 0x82, first, "E" + std::to_string(8 * k + e), 1);
                }
            }
            // Cut inside the tracks after the directory's, or not at all.
            bytes image = f.data;
            if (round % 2) {
                const int cut_track = dir_track + 1 + static_cast<int>(rng() % (f.tracks - dir_track));
                image.resize(f.at(cut_track, 0) + rng() % 256);
            }
            std::vector<recorded_entry> expected;
            std::string messages;
            for (size_t k = 0; k < dirs.size(); ++k) {
                for (int e = 0; e < 8; ++e) {
                    const size_t at = f.at(dirs[k].first, dirs[k].second) + 2 + 32 * e;
                    const walked w = walk_alone(image, *d, image[at + 1], image[at + 2]);
                    expected.push_back({"E" + std::to_string(8 * k + e), "PRG", w.length, 1});
                    messages += w.message;
                }
            }
            const recorded_listing r = list_bytes(image, image_kind_of(*d));
            EXPECT_EQ(r.entries, expected) << d->name << " round " << round;
            EXPECT_EQ(r.messages, messages) << d->name << " round " << round;
            EXPECT_EQ(r.status, messages.empty() ? 0 : 2) << d->name << " round " << round;
        }
    }
}

// A GEOS disk's first sector links to track 2, so the file begins with the
// ARC signature byte; its size and format byte make it a disk all the same.
TEST(DriveListing, GeosDiskIsNoArcArchive) {
    const std::string dir = scratch_dir();
    disk_fixture f(drive_1541);
    f.chain({{1, 0}, {2, 0}}, 120);
    f.entry(drive_1541.first_dir, 0, 0x83, {1, 0}, "GEOS KERNAL", 2);
    ASSERT_EQ(f.data[0], 0x02);
    write_file(dir + "/geos.d64", f.data);
    const run_result r = run_lumbo({"geos.d64"}, dir);
    EXPECT_EQ(r.out, "Archive: geos.d64\n" + listing_header + "GEOS KERNAL       USR      373     2  Stored      0%     2\n" +
                         listing_rule + totals(1, 373, 2, " D64"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
