// G64 and G71 images: the GCR decoding of a track at every bit offset and
// over the ring's end, the blocks a sector needs to be sound, hostile tracks,
// listings of G64 images against the D64 their sectors form, and of G71
// images against the D71, its second side where a G71 keeps it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "disk_fixtures.h"
#include "formats/g64.h"
#include "recording_output.h"
#include "support.h"

namespace {

// Sector n of a track: 256 bytes of its own.
std::vector<bytes> numbered_sectors(int count, int track) {
    std::vector<bytes> sectors;
    for (int n = 0; n < count; ++n) {
        bytes data(256);
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<uint8_t>(i * 31 + static_cast<size_t>(n) * 7 + static_cast<size_t>(track));
        }
        sectors.push_back(data);
    }
    return sectors;
}

// The sectors the reader's decoder finds on a track: the data, or empty.
std::vector<bytes> decoded(const bytes& gcr, int track, int count = 21) {
    gcr_track_index index;
    gcr_index_track(gcr.data(), gcr.size(), static_cast<uint8_t>(track), index);
    std::vector<bytes> out;
    for (int s = 0; s < count; ++s) {
        bytes data(256);
        if (!gcr_decode_data(gcr.data(), gcr.size(), index.data_bit[s], data.data())) data.clear();
        out.push_back(data);
    }
    return out;
}

TEST(GcrTrack, EveryBitOffsetAndOverTheRingsEnd) {
    const std::vector<bytes> sectors = numbered_sectors(21, 7);
    for (int sync = 10; sync <= 17; ++sync) {
        // Turns that put the end of the ring in the last data block, its
        // sync, the gap before it and the header before that.
        for (size_t wrap = 0; wrap <= 3000; wrap += 97) {
            const bytes gcr = gcr_track(sectors, 7, sync, wrap);
            EXPECT_EQ(decoded(gcr, 7), sectors) << "sync " << sync << " wrap " << wrap;
        }
    }
}

// Sets the 5 bits of the ring from bit p on.
void set_code(bytes& gcr, size_t p, unsigned code) {
    for (int k = 0; k < 5; ++k, ++p) {
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (p % 8));
        if ((code >> (4 - k)) & 1) {
            gcr[p / 8] = static_cast<uint8_t>(gcr[p / 8] | mask);
        } else {
            gcr[p / 8] = static_cast<uint8_t>(gcr[p / 8] & ~mask);
        }
    }
}

TEST(GcrTrack, ASectorNeedsASoundHeaderAndDataBlock) {
    const int sync = 40;
    const size_t sector_bits = 2 * sync + 2816;
    auto data_at = [&](int n) { return static_cast<size_t>(n) * sector_bits + 2 * sync + 152; };
    auto header_at = [&](int n) { return static_cast<size_t>(n) * sector_bits + sync; };
    const std::vector<bytes> sectors = numbered_sectors(21, 3);
    struct damage {
        const char* what;
        void (*apply)(bytes& gcr, size_t header_bit, size_t data_bit);
        int sector;
    };
    const damage cases[] = {
        // The first data byte's high nibble 0x?: a code of no nibble.
        {"invalid code in the data", [](bytes& g, size_t, size_t d) { set_code(g, d + 10, 0); }, 4},
        // Sector 9's first data byte, 0x42, becomes 0x40: the checksum fails.
        {"data checksum", [](bytes& g, size_t, size_t d) { set_code(g, d + 15, 0x0A); }, 9},
        {"invalid code in the checksum",
         [](bytes& g, size_t, size_t d) { set_code(g, d + 2570, 0x1F); }, 12},
        {"data block identifier 0x08",
         [](bytes& g, size_t, size_t d) { set_code(g, d + 5, 0x09); }, 2},
        // The header's checksum field, its track field and its identifier.
        {"header checksum", [](bytes& g, size_t h, size_t) { set_code(g, h + 10, 0x1E); }, 6},
        // Track 14 instead of 3, with the checksum that holds for it.
        {"header of another track", [](bytes& g, size_t h, size_t) {
             set_code(g, h + 35, 0x1E);
             set_code(g, h + 15, 0x19);
         }, 7},
        {"header identifier", [](bytes& g, size_t h, size_t) { set_code(g, h + 5, 0x0B); }, 8},
        // Nine 1 bits before the header: no sync.
        {"sync too short", [](bytes& g, size_t h, size_t) {
             for (size_t p = h - 40; p < h - 9; ++p) {
                 g[p / 8] = static_cast<uint8_t>(g[p / 8] & ~(0x80u >> (p % 8)));
             }
         }, 10},
    };
    for (const damage& c : cases) {
        bytes gcr = gcr_track(sectors, 3, sync);
        c.apply(gcr, header_at(c.sector), data_at(c.sector));
        std::vector<bytes> expected = sectors;
        expected[static_cast<size_t>(c.sector)].clear();
        EXPECT_EQ(decoded(gcr, 3), expected) << c.what;
    }

    // Exactly ten 1 bits are a sync.
    bytes ten = gcr_track(sectors, 3, sync);
    for (size_t p = header_at(10) - 40; p < header_at(10) - 10; ++p) {
        ten[p / 8] = static_cast<uint8_t>(ten[p / 8] & ~(0x80u >> (p % 8)));
    }
    EXPECT_EQ(decoded(ten, 3), sectors);

    // A sector written twice: the first header in the ring counts, even when
    // its data block is the bad one.
    std::vector<bytes> twice = numbered_sectors(3, 3);
    twice.push_back(twice[1]);
    bytes gcr = gcr_track(twice, 3, sync, 0, 0, {0, 1, 2, 1});
    const std::vector<bytes> good = decoded(gcr, 3, 3);
    EXPECT_EQ(good, numbered_sectors(3, 3));
    set_code(gcr, data_at(1) + 15, 0x0B ^ 0x01);
    EXPECT_EQ(decoded(gcr, 3, 3), (std::vector<bytes>{twice[0], {}, twice[2]}));
}

TEST(GcrTrack, HostileTracksGiveNoSectors) {
    std::mt19937 rng(64);
    std::vector<bytes> tracks = {bytes{}, bytes(1, 0xFF), bytes(1, 0x00), bytes(7142, 0xFF),
                                 bytes(7142, 0x00), bytes(65535, 0xFF), bytes(65535, 0x55)};
    // One header and nothing after it but gap, in a ring of 20 bytes.
    const bytes whole = gcr_track(numbered_sectors(1, 5), 5, 10);
    tracks.emplace_back(whole.begin(), whole.begin() + 20);
    for (const bytes& t : tracks) {
        for (const bytes& s : decoded(t, 5)) EXPECT_TRUE(s.empty()) << t.size();
    }
    // Noise and a track shorter than a data block: whatever is found, the
    // decoder stays inside the ring.
    for (int round = 0; round < 50; ++round) {
        bytes noise(1 + rng() % 400);
        for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
        decoded(noise, 5, 256);
    }
}

TEST(G64Listing, ListsAsTheD64ItsSectorsForm) {
    struct variant {
        const char* what;
        int tracks;
        int sync;
        size_t wrap;
        int slots;
    };
    const variant variants[] = {
        {"aligned", 35, 40, 0, 84},       {"shifted blocks", 35, 43, 0, 84},
        {"over the ring's end", 35, 41, 1500, 84}, {"70 slots", 35, 40, 0, 70},
        {"40 tracks", 40, 40, 0, 84},     {"42 tracks", 42, 13, 2000, 84},
    };
    for (const variant& v : variants) {
        const bytes d64 = spread_disk(v.tracks);
        const recorded_listing disk = list_bytes(d64, KIND_D64);
        const recorded_listing gcr = list_bytes(g64_of_d64(d64, v.tracks, v.sync, v.wrap, v.slots));
        EXPECT_EQ(gcr.kind, KIND_G64) << v.what;
        EXPECT_EQ(gcr.status, 0) << v.what;
        EXPECT_EQ(gcr.messages, "") << v.what;
        EXPECT_EQ(gcr.entries.size(), v.tracks > 35 ? 4u : 3u) << v.what;
        EXPECT_EQ(gcr.entries, disk.entries) << v.what;
        EXPECT_EQ(gcr.summary.length, disk.summary.length) << v.what;
        EXPECT_EQ(gcr.summary.blocks, disk.summary.blocks) << v.what;
    }
}

// The tracks of the three-file disk, for damaging.
std::vector<bytes> three_file_tracks() {
    const bytes d64 = spread_disk();
    std::vector<bytes> tracks;
    for (int t = 1; t <= 35; ++t) tracks.push_back(gcr_track(track_sectors(d64, drive_1541, t), t));
    return tracks;
}

void set_le32(bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(G64Listing, HostileImagesEndCleanly) {
    const std::vector<bytes> tracks = three_file_tracks();
    const bytes sound = make_g64(tracks);
    const size_t slot_18 = 12 + 4 * 34, slot_1 = 12;
    auto with_track = [&](int t, const bytes& gcr) {
        std::vector<bytes> changed = tracks;
        changed[static_cast<size_t>(t - 1)] = gcr;
        return make_g64(changed);
    };
    bytes far_18 = sound;
    set_le32(far_18, slot_18, static_cast<uint32_t>(sound.size() + 10));
    bytes huge_18 = sound;
    set_le32(huge_18, slot_18, 0xFFFFFFF0u);
    bytes far_1 = sound;
    set_le32(far_1, slot_1, static_cast<uint32_t>(sound.size() - 1));
    bytes cut_18 = sound;
    cut_18.resize(cut_18.size() - 100);
    auto le32_at = [&](size_t at) {
        return uint32_t{sound[at]} | uint32_t{sound[at + 1]} << 8 | uint32_t{sound[at + 2]} << 16 |
               uint32_t{sound[at + 3]} << 24;
    };
    const bytes cut_in_18(sound.begin(), sound.begin() + static_cast<long>(le32_at(slot_18) + 100));
    bytes no_slots = sound;
    no_slots[9] = 0;
    bytes bad_first_block = sound;
    {
        // Sector 0 of track 1: its data block's first data byte.
        const uint32_t at = le32_at(slot_1);
        const size_t bit = 8 * (at + 2) + 2 * 40 + 152 + 15;
        bad_first_block[bit / 8] = static_cast<uint8_t>(bad_first_block[bit / 8] ^ (0x80u >> (bit % 8)));
    }
    const bytes table_cut(sound.begin(), sound.begin() + 40);

    const std::vector<recorded_entry> all = list_bytes(sound).entries;
    const std::vector<recorded_entry> first_lost = {{"FIRST", "PRG", 0, 3}, all[1], all[2]};
    const std::string unreadable_18 = "lumbo: Unreadable sector (18,0)\n";
    const struct {
        const char* what;
        bytes image;
        int status;
        std::string messages;
        std::vector<recorded_entry> entries;
    } cases[] = {
        {"sound", sound, 0, "", all},
        {"track 18 past the file's end", far_18, 2, unreadable_18, {}},
        {"track 18 at offset 2^32 - 16", huge_18, 2, unreadable_18, {}},
        {"track 18 cut by the file's end", cut_in_18, 2, unreadable_18, {}},
        {"track 18 all sync", with_track(18, bytes(7142, 0xFF)), 2, unreadable_18, {}},
        {"track 18 all zero bits", with_track(18, bytes(7142, 0x00)), 2, unreadable_18, {}},
        {"track 18 of no bytes", with_track(18, bytes{}), 2, unreadable_18, {}},
        {"no slots", no_slots, 2, unreadable_18, {}},
        {"track 1 past the file's end", far_1, 2, "lumbo: Unreadable sector (1,0)\n", first_lost},
        {"track 1 all sync", with_track(1, bytes(7692, 0xFF)), 2,
         "lumbo: Unreadable sector (1,0)\n", first_lost},
        {"a bad data checksum in the first block", bad_first_block, 2,
         "lumbo: Unreadable sector (1,0)\n", first_lost},
        {"the last track cut", cut_18, 2, "lumbo: Unreadable sector (35,16)\n",
         {all[0], {"MIDDLE", "SEQ", 0, 3}, all[2]}},
        {"track table cut", table_cut, 2, "lumbo: Unexpected end of file\n", {}},
    };
    for (const auto& c : cases) {
        const recorded_listing r = list_bytes(c.image);
        EXPECT_EQ(r.kind, KIND_G64) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.messages, c.messages) << c.what;
        EXPECT_EQ(r.entries, c.entries) << c.what;
    }
    EXPECT_EQ(all.size(), 3u);
}

// Links a 35-track G64 cannot follow: a track it does not hold, one past
// the 1541's table, and a sector number past the last track's.
TEST(G64Listing, LinksBeyondItsTracks) {
    disk_fixture f(drive_1541);
    f.link({1, 0}, {36, 0});
    f.link({2, 0}, {43, 1});
    f.link({3, 0}, {42, 200});
    f.entry({18, 1}, 0, 0x82, {1, 0}, "A", 2);
    f.entry({18, 1}, 1, 0x82, {2, 0}, "B", 2);
    f.entry({18, 1}, 2, 0x82, {3, 0}, "C", 2);
    const recorded_listing r = list_bytes(g64_of_d64(f.data));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.messages,
              "lumbo: Unreadable sector (36,0)\nlumbo: Illegal track or sector (43,1)\n"
              "lumbo: Unreadable sector (42,200)\n");
    EXPECT_EQ(r.entries, (std::vector<recorded_entry>{
                             {"A", "PRG", 0, 2}, {"B", "PRG", 0, 2}, {"C", "PRG", 0, 2}}));
}

// A 1571 disk with a file on each side, one across the sides and one whose
// last block is on the last track.
disk_fixture two_sided_disk() {
    disk_fixture f(drive_1571);
    f.chain({{1, 0}, {17, 20}}, 100);
    f.chain({{36, 0}, {52, 20}, {70, 16}}, 200);
    f.chain({{35, 16}, {36, 1}, {35, 15}}, 9);
    f.chain({{70, 0}}, 50);
    f.entry({18, 1}, 0, 0x82, {1, 0}, "FRONT", 2);
    f.entry({18, 1}, 1, 0x81, {36, 0}, "BACK", 3);
    f.entry({18, 1}, 2, 0x83, {35, 16}, "ACROSS", 3);
    f.entry({18, 1}, 3, 0x82, {70, 0}, "LAST", 1);
    return f;
}

TEST(G71Listing, ListsAsTheD71ItsSectorsForm) {
    const struct {
        const char* what;
        int sync;
        size_t wrap;
    } variants[] = {{"aligned", 40, 0}, {"shifted blocks", 43, 0}, {"over the ring's end", 41, 1500}};
    const bytes d71 = two_sided_disk().data;
    const recorded_listing disk = list_bytes(d71);
    ASSERT_EQ(disk.kind, KIND_D71);
    ASSERT_EQ(disk.entries, (std::vector<recorded_entry>{{"FRONT", "PRG", 353, 2},
                                                         {"BACK", "SEQ", 707, 3},
                                                         {"ACROSS", "USR", 516, 3},
                                                         {"LAST", "PRG", 49, 1}}));
    for (const auto& v : variants) {
        const bytes g71 = gcr_image_of(d71, drive_1571, 0, v.sync, v.wrap);
        ASSERT_EQ(std::string(g71.begin(), g71.begin() + 8), "GCR-1571");
        const recorded_listing gcr = list_bytes(g71);
        EXPECT_EQ(gcr.kind, KIND_G71) << v.what;
        EXPECT_EQ(gcr.status, 0) << v.what;
        EXPECT_EQ(gcr.messages, "") << v.what;
        EXPECT_EQ(gcr.entries, disk.entries) << v.what;
        EXPECT_EQ(gcr.summary.length, disk.summary.length) << v.what;
        EXPECT_EQ(gcr.summary.blocks, disk.summary.blocks) << v.what;
    }
}

// The second side is in the slots from 84 on, its headers naming tracks 36
// to 70: a G71 of the first side only, one whose second side's headers name
// the tracks 1 to 35 of the side, and one that keeps the second side in the
// first side's slots from 70 on all lose the second side's sectors; a link
// past track 70 is illegal.
TEST(G71Listing, SecondSideWhereTheG71KeepsIt) {
    disk_fixture f = two_sided_disk();
    f.link({1, 0}, {71, 0});
    const bytes d71 = f.data;
    std::vector<bytes> tracks, side_numbers;
    for (int t = 1; t <= 70; ++t) {
        const std::vector<bytes> sectors = track_sectors(d71, drive_1571, t);
        tracks.push_back(gcr_track(sectors, t));
        side_numbers.push_back(gcr_track(sectors, (t - 1) % 35 + 1));
    }
    const std::vector<bytes> first_side(tracks.begin(), tracks.begin() + 35);
    const recorded_entry front_cut = {"FRONT", "PRG", 0, 2};
    const std::string illegal = "lumbo: Illegal track or sector (71,0)\n";
    const std::string side_lost = illegal + "lumbo: Unreadable sector (36,0)\n" +
                                  "lumbo: Unreadable sector (36,1)\n" +
                                  "lumbo: Unreadable sector (70,0)\n";
    const std::vector<recorded_entry> lost = {
        front_cut, {"BACK", "SEQ", 0, 3}, {"ACROSS", "USR", 0, 3}, {"LAST", "PRG", 0, 1}};
    const struct {
        const char* what;
        bytes image;
        std::string messages;
        std::vector<recorded_entry> entries;
    } cases[] = {
        {"both sides", make_gcr_image(tracks, "GCR-1571", 168, 35), illegal,
         {front_cut, {"BACK", "SEQ", 707, 3}, {"ACROSS", "USR", 516, 3}, {"LAST", "PRG", 49, 1}}},
        {"the first side only", make_gcr_image(first_side, "GCR-1571", 84, 35), side_lost, lost},
        {"the side's own track numbers", make_gcr_image(side_numbers, "GCR-1571", 168, 35),
         side_lost, lost},
        {"in the first side's slots", make_gcr_image(tracks, "GCR-1571", 168, 70), side_lost,
         lost},
    };
    for (const auto& c : cases) {
        const recorded_listing r = list_bytes(c.image);
        EXPECT_EQ(r.kind, KIND_G71) << c.what;
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(r.messages, c.messages) << c.what;
        EXPECT_EQ(r.entries, c.entries) << c.what;
    }
}

}  // namespace
