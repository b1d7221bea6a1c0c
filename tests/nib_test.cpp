// NIB and NBZ images: the linear GCR reading of a raw track read, the disk
// rebuilt from the reads and listed as the D64 it came from, damaged and
// hostile reads, and the NBZ stream's decoding and listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_fixtures.h"
#include "formats/g64.h"
#include "formats/nib.h"
#include "nib_fixtures.h"
#include "recording_output.h"
#include "support.h"

namespace {

// Sector n of a track: 256 bytes of its own; `salt` makes another copy.
std::vector<bytes> numbered_sectors(int count, int track, int salt = 0) {
    std::vector<bytes> sectors;
    for (int n = 0; n < count; ++n) {
        bytes data(256);
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<uint8_t>(i * 13 + static_cast<size_t>(n) * 5 +
                                           static_cast<size_t>(track) + static_cast<size_t>(salt));
        }
        sectors.push_back(data);
    }
    return sectors;
}

// The sectors found in a linear read, each its first sound copy (or, with
// `ring`, in a ring, each its first header's): the data, or empty.
std::vector<bytes> decoded(const bytes& gcr, int track, int count = 21, bool ring = false) {
    gcr_track_index index;
    if (ring) {
        gcr_index_track(gcr.data(), gcr.size(), static_cast<uint8_t>(track), index);
    } else {
        gcr_index_read(gcr.data(), gcr.size(), static_cast<uint8_t>(track), 0, index);
    }
    std::vector<bytes> out;
    for (int s = 0; s < count; ++s) {
        bytes data(256);
        if (ring) {
            if (!gcr_decode_data(gcr.data(), gcr.size(), index.data_bit[s], data.data())) data.clear();
        } else {
            const int32_t bit = gcr_find_sound_copy(gcr.data(), gcr.size(), static_cast<uint8_t>(track),
                                                    static_cast<uint8_t>(s), -1, data.data());
            // The index holds the first copy, sound or not: never a later one.
            if (bit >= 0) {
                const int32_t first = index.data_bit[s];
                EXPECT_TRUE(first == gcr_not_reached || (first >= 0 && first <= bit)) << "sector " << s;
            } else {
                data.clear();
            }
        }
        out.push_back(data);
    }
    return out;
}

// Flips bit p.
void flip(bytes& gcr, size_t p) { gcr[p / 8] = static_cast<uint8_t>(gcr[p / 8] ^ (0x80u >> (p % 8))); }

TEST(GcrRead, ARevolutionAndABitReadFromAnyPoint) {
    const std::vector<bytes> sectors = numbered_sectors(21, 7);
    for (int sync = 10; sync <= 17; ++sync) {
        const bytes ring = gcr_track(sectors, 7, sync);
        // Starts inside a header, a data block, a sync and the gap.
        for (size_t start = 0; start < ring.size(); start += 331) {
            EXPECT_EQ(decoded(raw_read(ring, start), 7), sectors) << "sync " << sync << " at " << start;
        }
    }
}

TEST(GcrRead, TheFirstSoundCopyOfASectorCounts) {
    const int sync = 40;
    const size_t sector_bits = 2 * sync + 2816;
    auto header_at = [&](size_t n) { return n * sector_bits + sync; };
    auto data_at = [&](size_t n) { return n * sector_bits + 2 * sync + 152; };
    // Sectors 0 to 4, then again 0 to 2 with other bytes.
    const std::vector<bytes> first = numbered_sectors(5, 3);
    const std::vector<bytes> again = numbered_sectors(3, 3, 100);
    std::vector<bytes> written = first;
    written.insert(written.end(), again.begin(), again.end());
    const std::vector<int> numbers = {0, 1, 2, 3, 4, 0, 1, 2};
    const bytes sound = gcr_track(written, 3, sync, 0, 0, numbers);
    struct damage {
        const char* what;
        std::vector<size_t> bits;  // flipped
        std::vector<bytes> linear;
        std::vector<bytes> ring;
    };
    // The first data byte's low bit, and the header's sector number.
    const size_t data_bit = 15 + 9, header_bit = 25 + 9;
    const damage cases[] = {
        {"sound", {}, first, first},
        {"first copy's data checksum", {data_at(1) + data_bit},
         {first[0], again[1], first[2], first[3], first[4]},
         {first[0], {}, first[2], first[3], first[4]}},
        {"first copy's header", {header_at(2) + header_bit},
         {first[0], first[1], again[2], first[3], first[4]},
         {first[0], first[1], again[2], first[3], first[4]}},
        {"both copies' data", {data_at(0) + data_bit, data_at(5) + data_bit},
         {{}, first[1], first[2], first[3], first[4]},
         {{}, first[1], first[2], first[3], first[4]}},
        {"the second copy's data", {data_at(6) + data_bit}, first, first},
    };
    for (const damage& c : cases) {
        bytes gcr = sound;
        for (size_t p : c.bits) flip(gcr, p);
        EXPECT_EQ(decoded(gcr, 3, 5), c.linear) << c.what;
        EXPECT_EQ(decoded(gcr, 3, 5, true), c.ring) << c.what;
    }
}

// The index ends where a sector comes again; the sectors it did not reach
// are left for the search, which still finds them.
TEST(GcrRead, TheIndexEndsWhereASectorComesAgain) {
    const std::vector<bytes> sectors = numbered_sectors(6, 4);
    std::vector<bytes> written = {sectors[0], sectors[1], sectors[1]};
    written.insert(written.end(), sectors.begin() + 2, sectors.end());
    const bytes gcr = gcr_track(written, 4, 40, 0, 0, {0, 1, 1, 2, 3, 4, 5});
    gcr_track_index index;
    gcr_index_read(gcr.data(), gcr.size(), 4, 0, index);
    EXPECT_GE(index.data_bit[0], 0);
    EXPECT_GE(index.data_bit[1], 0);
    for (int s = 2; s < 256; ++s) EXPECT_EQ(index.data_bit[s], gcr_not_reached) << s;
    EXPECT_EQ(decoded(gcr, 4, 6), sectors);
    // Without a repeat the index is whole: a sector it lacks is absent.
    const bytes plain = gcr_track(sectors, 4);
    gcr_index_read(plain.data(), plain.size(), 4, 0, index);
    for (int s = 0; s < 6; ++s) EXPECT_GE(index.data_bit[s], 0) << s;
    for (int s = 6; s < 256; ++s) EXPECT_EQ(index.data_bit[s], -1) << s;
}

// Told how many sectors the track holds, the index ends once each has come:
// a sector past them (one a track of that zone does not have) is left for
// the search, which still finds it.
TEST(GcrRead, TheIndexEndsOnceEachSectorHasCome) {
    const std::vector<bytes> sectors = numbered_sectors(7, 4);
    const bytes gcr = gcr_track(sectors, 4);
    gcr_track_index index;
    gcr_index_read(gcr.data(), gcr.size(), 4, 6, index);
    for (int s = 0; s < 6; ++s) EXPECT_GE(index.data_bit[s], 0) << s;
    for (int s = 6; s < 256; ++s) EXPECT_EQ(index.data_bit[s], gcr_not_reached) << s;
    bytes data(256);
    EXPECT_GE(gcr_find_sound_copy(gcr.data(), gcr.size(), 4, 6, -1, data.data()), 0);
    EXPECT_EQ(data, sectors[6]);
    // The same read without the count indexes the seventh too.
    gcr_index_read(gcr.data(), gcr.size(), 4, 0, index);
    for (int s = 0; s < 7; ++s) EXPECT_GE(index.data_bit[s], 0) << s;
}

// A read's end is not followed by its start: a block cut there is lost,
// where the ring of the same bytes gives it.
TEST(GcrRead, NoBlockRunsOverTheReadsEnd) {
    const std::vector<bytes> sectors = numbered_sectors(21, 9);
    for (size_t wrap : {100, 1500, 2700, 2850}) {
        const bytes gcr = gcr_track(sectors, 9, 40, wrap);
        std::vector<bytes> expected = sectors;
        expected[20].clear();
        EXPECT_EQ(decoded(gcr, 9), expected) << wrap;
        EXPECT_EQ(decoded(gcr, 9, 21, true), sectors) << wrap;
    }
    // A read that ends inside the last data block, or right after its header.
    const bytes ring = gcr_track(sectors, 9);
    for (size_t end : {size_t{ring.size() / 2}, size_t{20 * (80 + 2816) / 8 + 15}}) {
        const bytes cut(ring.begin(), ring.begin() + static_cast<long>(end));
        const std::vector<bytes> got = decoded(cut, 9);
        const size_t whole = (end * 8 - 80 - 152 - 2580) / (80 + 2816) + 1;
        for (size_t s = 0; s < 21; ++s) {
            EXPECT_EQ(got[s], s < whole ? sectors[s] : bytes{}) << end << " sector " << s;
        }
    }
}

TEST(GcrRead, HostileReadsGiveNoSectors) {
    const bytes one_header = gcr_track(numbered_sectors(1, 5), 5, 10);
    const std::vector<bytes> reads = {
        bytes{}, bytes(1, 0xFF), bytes(8192, 0xFF), bytes(8192, 0x00), unformatted_read(7),
        bytes(one_header.begin(), one_header.begin() + 20),
        // A sync at the very end.
        [] { bytes b(100, 0x55); b[98] = b[99] = 0xFF; return b; }(),
    };
    for (const bytes& r : reads) {
        for (const bytes& s : decoded(r, 5, 256)) EXPECT_TRUE(s.empty()) << r.size();
    }
}

TEST(NibListing, ListsAsTheD64ItsSectorsForm) {
    struct variant {
        const char* what;
        int tracks;
        nib_shape shape;
    };
    const variant variants[] = {
        {"35 tracks", 35, {}},
        {"40 tracks", 40, {}},
        {"42 tracks", 42, {}},
        {"odd half-tracks between", 35, {{}, {}, true}},
        {"unformatted tracks without files", 35, {{3, 4, 5, 20, 34}, {}, false}},
        {"tracks not read", 40, {{}, {6, 7, 8, 21, 22, 37, 38, 39}, true}},
    };
    for (const variant& v : variants) {
        const bytes d64 = spread_disk(v.tracks);
        const recorded_listing disk = list_bytes(d64, KIND_D64);
        const recorded_listing nib = list_bytes(nib_of_d64(d64, v.shape));
        EXPECT_EQ(nib.kind, KIND_NIB) << v.what;
        EXPECT_EQ(nib.status, 0) << v.what;
        EXPECT_EQ(nib.messages, "") << v.what;
        EXPECT_EQ(nib.entries.size(), v.tracks > 35 ? 4u : 3u) << v.what;
        EXPECT_EQ(nib.entries, disk.entries) << v.what;
        EXPECT_EQ(nib.summary.length, disk.summary.length) << v.what;
        EXPECT_EQ(nib.summary.blocks, disk.summary.blocks) << v.what;
    }
}

// The disk has 35, 40 or 42 tracks by the highest track whose read gives a
// sector: a link past them is illegal, one inside them to a track without
// the sector unreadable.
TEST(NibListing, TracksByTheHighestThatGivesSectors) {
    auto linked_to = [](int tracks, ts target) {
        disk_fixture f(drive_1541, tracks);
        f.link({1, 0}, target);
        f.entry({18, 1}, 0, 0x82, {1, 0}, "LINKED", 2);
        return f.data;
    };
    const struct {
        const char* what;
        bytes nib;
        std::string messages;
    } cases[] = {
        {"35 tracks, a link to 36", nib_of_d64(linked_to(35, {36, 0})),
         "lumbo: Illegal track or sector (36,0)\n"},
        {"tracks 36 to 40 read but unformatted", nib_of_d64(linked_to(40, {37, 1}),
                                                            {{36, 37, 38, 39, 40}, {}, false}),
         "lumbo: Illegal track or sector (37,1)\n"},
        {"40 tracks, a link to 41", nib_of_d64(linked_to(40, {41, 0})),
         "lumbo: Illegal track or sector (41,0)\n"},
        {"40 tracks, a link to 40 past its sectors", nib_of_d64(linked_to(40, {40, 17})),
         "lumbo: Unreadable sector (40,17)\n"},
        {"42 tracks, 42 not read, a link to it", nib_of_d64(linked_to(42, {42, 3}), {{}, {42}, false}),
         "lumbo: Unreadable sector (42,3)\n"},
        {"42 tracks, a link to 43", nib_of_d64(linked_to(42, {43, 0})),
         "lumbo: Illegal track or sector (43,0)\n"},
    };
    for (const auto& c : cases) {
        const recorded_listing r = list_bytes(c.nib);
        EXPECT_EQ(r.kind, KIND_NIB) << c.what;
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_EQ(r.messages, c.messages) << c.what;
        EXPECT_EQ(r.entries, (std::vector<recorded_entry>{{"LINKED", "PRG", 0, 2}})) << c.what;
    }
}

// Replaces the read of entry k.
bytes with_read(bytes nib, size_t k, const bytes& read) {
    std::copy(read.begin(), read.end(), nib.begin() + static_cast<long>(0x100 + k * nib_read_bytes));
    return nib;
}

TEST(NibListing, DamagedAndHostileImagesEndCleanly) {
    const bytes d64 = spread_disk();
    const bytes sound = nib_of_d64(d64);
    const std::vector<recorded_entry> all = list_bytes(sound).entries;
    ASSERT_EQ(all.size(), 3u);
    const std::vector<recorded_entry> first_lost = {{"FIRST", "PRG", 0, 3}, all[1], all[2]};
    const std::vector<recorded_entry> middle_lost = {all[0], {"MIDDLE", "SEQ", 0, 3}, all[2]};
    const std::string unreadable_18 = "lumbo: Unreadable sector (18,0)\n";

    // Track 35 is the last read: 100 bytes of it, or all but its last 500
    // (still more than a revolution).
    const bytes cut_in_35(sound.begin(), sound.end() - (8192 - 100));
    const bytes end_cut(sound.begin(), sound.end() - 500);
    bytes no_reads(sound.begin(), sound.begin() + 0x100);
    bytes header_cut(sound.begin(), sound.begin() + 200);
    bytes no_table = sound;
    no_table[16] = 0;
    bytes odd_18 = sound;
    odd_18[16 + 2 * 17] = 37;
    bytes past_42 = sound;
    past_42[16 + 2 * 17] = 0x56;  // track 43
    // Track 1 read twice: the first read, unformatted, is the one kept.
    bytes twice = sound;
    twice[16 + 2 * 35] = 2;
    twice.insert(twice.end(), sound.begin() + 0x100, sound.begin() + 0x100 + 8192);
    twice = with_read(twice, 0, unformatted_read(1));
    // Every one of the 120 entries in use, the later ones repeating track 1.
    bytes full = sound;
    for (size_t k = 35; k < 120; ++k) {
        full[16 + 2 * k] = 2;
        full.insert(full.end(), sound.begin() + 0x100, sound.begin() + 0x100 + 8192);
    }
    // Track 18 read with sectors 0 to 2 twice, the first copy of the first
    // directory sector damaged, then both of its copies.
    const std::vector<bytes> track_18 = [&] {
        std::vector<bytes> sectors;
        for (int s = 0; s < 19; ++s) {
            const size_t at = sector_offset(drive_1541, 18, s);
            sectors.emplace_back(d64.begin() + static_cast<long>(at),
                                 d64.begin() + static_cast<long>(at + 256));
        }
        sectors.insert(sectors.end(), {sectors[0], sectors[1], sectors[2]});
        return sectors;
    }();
    std::vector<int> numbers;
    for (int n = 0; n < 22; ++n) numbers.push_back(n < 19 ? n : n - 19);
    const bytes twice_18 = gcr_track(track_18, 18, 40, 0, nib_read_bytes, numbers);
    ASSERT_EQ(twice_18.size(), nib_read_bytes);
    // Sector 0 twice before the others: the index ends at its second copy.
    std::vector<bytes> zero_first(track_18.begin(), track_18.begin() + 19);
    zero_first.insert(zero_first.begin(), track_18[0]);
    std::vector<int> zero_numbers = {0};
    for (int n = 0; n < 19; ++n) zero_numbers.push_back(n);
    const bytes repeat_0 = gcr_track(zero_first, 18, 40, 0, nib_read_bytes, zero_numbers);
    const size_t sector_bits = 2 * 40 + 2816, data_byte = 2 * 40 + 152 + 24;
    bytes first_bad = twice_18;
    flip(first_bad, 1 * sector_bits + data_byte);
    bytes both_bad = first_bad;
    flip(both_bad, 20 * sector_bits + data_byte);
    const struct {
        const char* what;
        bytes image;
        int status;
        std::string messages;
        std::vector<recorded_entry> entries;
    } cases[] = {
        {"sound", sound, 0, "", all},
        {"track 18 read with sectors twice", with_read(sound, 17, twice_18), 0, "", all},
        {"track 18 with its first sector twice in a row", with_read(sound, 17, repeat_0), 0, "", all},
        {"18/1's first copy damaged, its second sound", with_read(sound, 17, first_bad), 0, "", all},
        {"both copies of 18/1 damaged", with_read(sound, 17, both_bad), 2,
         "lumbo: Unreadable sector (18,1)\n", {}},
        {"every entry in use", full, 0, "", all},
        {"track 18 unformatted", with_read(sound, 17, unformatted_read(18)), 2, unreadable_18, {}},
        {"track 18 all sync", with_read(sound, 17, bytes(8192, 0xFF)), 2, unreadable_18, {}},
        {"track 18 as an odd half-track", odd_18, 2, unreadable_18, {}},
        {"track 18 as track 43", past_42, 2, unreadable_18, {}},
        {"an empty table", no_table, 2, unreadable_18, {}},
        {"no reads", no_reads, 2, unreadable_18, {}},
        {"track 1 unformatted", with_read(sound, 0, unformatted_read(1)), 2,
         "lumbo: Unreadable sector (1,0)\n", first_lost},
        {"track 1's first read unformatted", twice, 2, "lumbo: Unreadable sector (1,0)\n",
         first_lost},
        {"track 35 cut to 100 bytes", cut_in_35, 2, "lumbo: Unreadable sector (35,16)\n",
         middle_lost},
        {"track 35 cut after a revolution", end_cut, 0, "", all},
        {"header cut", header_cut, 2, "lumbo: Unexpected end of file\n", {}},
    };
    for (const auto& c : cases) {
        const recorded_listing r = list_bytes(c.image);
        EXPECT_EQ(r.kind, KIND_NIB) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.messages, c.messages) << c.what;
        EXPECT_EQ(r.entries, c.entries) << c.what;
    }
}

struct decode_case {
    const char* what;
    bytes stream;
    size_t limit;
    nbz_result result;
    bytes out;
};

TEST(NbzStream, DecodesLiteralsCopiesAndTheMarker) {
    const uint8_t m = 0xC3;
    bytes long_copy = {m, 'x', m, 0x81, 0x48, 1};  // 200 copies of the byte before
    bytes many_x(201, 'x');
    const decode_case cases[] = {
        {"literals", {m, 'A', 'B'}, 100, NBZ_WHOLE, {'A', 'B'}},
        {"the marker itself", {m, 'A', m, 0, 'B'}, 100, NBZ_WHOLE, {'A', m, 'B'}},
        {"a copy", {m, 'a', 'b', 'c', m, 3, 3}, 100, NBZ_WHOLE, {'a', 'b', 'c', 'a', 'b', 'c'}},
        {"an overlapping copy", {m, 'a', 'b', m, 5, 2}, 100, NBZ_WHOLE,
         {'a', 'b', 'a', 'b', 'a', 'b', 'a'}},
        {"a number of two groups", long_copy, 1000, NBZ_WHOLE, many_x},
        {"the limit", long_copy, 50, NBZ_WHOLE, bytes(50, 'x')},
        {"the limit inside literals", {m, 1, 2, 3, 4}, 2, NBZ_WHOLE, {1, 2}},
        {"only the marker", {m}, 100, NBZ_WHOLE, {}},
        {"nothing", {}, 100, NBZ_DAMAGED, {}},
        {"a copy from 0 back", {m, 'a', m, 1, 0}, 100, NBZ_DAMAGED, {'a'}},
        {"a copy from before the start", {m, 'a', 'b', m, 1, 3}, 100, NBZ_DAMAGED, {'a', 'b'}},
        {"cut after the marker", {m, 'a', m}, 100, NBZ_DAMAGED, {'a'}},
        {"cut inside the length", {m, 'a', m, 0x81}, 100, NBZ_DAMAGED, {'a'}},
        {"cut before the distance", {m, 'a', m, 1}, 100, NBZ_DAMAGED, {'a'}},
        {"a number of five groups", {m, 'a', m, 0x80, 0x80, 0x80, 0x80, 1, 1}, 100, NBZ_DAMAGED,
         {'a'}},
    };
    for (const decode_case& c : cases) {
        input in;
        input_from_memory(in, c.stream.data(), c.stream.size());
        bytes out(c.limit + 16, 0xEE);
        size_t produced = 99;
        EXPECT_EQ(nbz_decode(in, out.data(), c.limit, produced), c.result) << c.what;
        ASSERT_LE(produced, c.limit) << c.what;
        out.resize(produced);
        EXPECT_EQ(out, c.out) << c.what;
        // Measuring alone gives the same length and the same verdict.
        input again;
        input_from_memory(again, c.stream.data(), c.stream.size());
        size_t measured = 99;
        EXPECT_EQ(nbz_decode(again, nullptr, c.limit, measured), c.result) << c.what;
        EXPECT_EQ(measured, c.out.size()) << c.what;
    }
}

bytes decode_all(const bytes& stream) {
    input in;
    input_from_memory(in, stream.data(), stream.size());
    bytes out(nib_largest);
    size_t produced = 0;
    EXPECT_EQ(nbz_decode(in, out.data(), out.size(), produced), NBZ_WHOLE);
    out.resize(produced);
    return out;
}

TEST(NbzStream, TheToolsEncoderRoundTrips) {
    const bytes nib = nib_of_d64(spread_disk(42));
    for (int marker : {-1, 0x55, int{'M'}, 0x00, 0xFF}) {
        const bytes stream = nbz_of(nib, marker);
        EXPECT_LT(stream.size(), nib.size()) << marker;
        EXPECT_EQ(decode_all(stream), nib) << marker;
    }
}

TEST(NbzListing, ListsAsItsNib) {
    for (int tracks : {35, 40, 42}) {
        const bytes nib = nib_of_d64(spread_disk(tracks), {{20}, {}, true});
        const recorded_listing plain = list_bytes(nib);
        for (int marker : {-1, int{'M'}, 0x55}) {
            const recorded_listing packed = list_bytes(nbz_of(nib, marker));
            EXPECT_EQ(packed.kind, KIND_NBZ) << tracks << " " << marker;
            EXPECT_EQ(packed.status, 0) << tracks << " " << marker;
            EXPECT_EQ(packed.messages, "") << tracks << " " << marker;
            EXPECT_EQ(packed.entries, plain.entries) << tracks << " " << marker;
            EXPECT_EQ(packed.summary.length, plain.summary.length);
        }
        EXPECT_EQ(plain.entries.size(), tracks > 35 ? 4u : 3u);
    }
}

TEST(NbzListing, DamagedAndOverlongStreams) {
    const bytes nib = nib_of_d64(spread_disk());
    const bytes stream = nbz_of(nib);
    const std::vector<recorded_entry> all = list_bytes(nib).entries;
    // Cut inside the last track's read: what was decoded is listed.
    bytes cut(stream.begin(), stream.begin() + static_cast<long>(stream.size() * 9 / 10));
    while (cut.back() != stream[0]) cut.pop_back();  // ends on the marker
    const recorded_listing r = list_bytes(cut);
    EXPECT_EQ(r.kind, KIND_NBZ);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.messages, "lumbo: Damaged NBZ stream\nlumbo: Unreadable sector (35,16)\n");
    EXPECT_EQ(r.entries, (std::vector<recorded_entry>{all[0], {"MIDDLE", "SEQ", 0, 3}, all[2]}));
    // A copy from before the start, right after the signature.
    bytes bad = nbz_of(bytes(nib.begin(), nib.begin() + 13), 0x01);
    bad.insert(bad.end(), {0x01, 0x10, 0x7F});
    bad.resize(64, 'x');
    const recorded_listing b = list_bytes(bad);
    EXPECT_EQ(b.kind, KIND_NBZ);
    EXPECT_EQ(b.status, 2);
    EXPECT_EQ(b.messages, "lumbo: Damaged NBZ stream\n");
    EXPECT_TRUE(b.entries.empty());
    // A stream that decodes past the largest NIB stops there.
    bytes longer = nib;
    longer.resize(nib_largest_bytes + 50000, 0x55);
    const recorded_listing l = list_bytes(nbz_of(longer));
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.messages, "");
    EXPECT_EQ(l.entries, all);
}

TEST(NbzDetection, OnlyTheDecodedSignatureCounts) {
    const bytes nib = nib_of_d64(spread_disk());
    bytes near_miss = nib;
    near_miss[12] = 'X';
    const struct {
        const char* what;
        bytes data;
        archive_kind kind;
    } cases[] = {
        {"a NIB", nib, KIND_NIB},
        {"its NBZ", nbz_of(nib), KIND_NBZ},
        {"an NBZ whose marker is the signature's first byte", nbz_of(nib, 'M'), KIND_NBZ},
        {"a stream of another signature", nbz_of(near_miss), KIND_UNKNOWN},
        {"the stream's first 12 bytes", [&] {
             // Then a copy from 0 back, and the last byte of the signature.
             bytes s = nbz_of(bytes(nib.begin(), nib.begin() + 12), 0x01);
             s.insert(s.end(), {0x01, 0x01, 0x00});
             s.resize(64, 'W');
             return s;
         }(), KIND_UNKNOWN},
    };
    for (const auto& c : cases) {
        input in;
        input_from_memory(in, c.data.data(), c.data.size());
        EXPECT_EQ(probe_kind(in, "image"), c.kind) << c.what;
    }
}

TEST(NibOutput, KindsAndFormatsInTheTotalsAndJson) {
    const std::string dir = scratch_dir();
    const bytes nib = nib_of_d64(spread_disk());
    write_file(dir + "/disk.nib", nib);
    write_file(dir + "/disk.nbz", nbz_of(nib));
    const run_result text = run_lumbo({"disk.nib", "disk.nbz"}, dir);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_NE(text.out.find("   NIB        0%     7\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("   NBZ        0%     7\n"), std::string::npos) << text.out;
    const run_result json = run_lumbo({"--json", "disk.nib", "disk.nbz"}, dir);
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("\"archive\": \"disk.nib\", \"format\": \"nib\", \"kind\": \"NIB\""),
              std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"archive\": \"disk.nbz\", \"format\": \"nbz\", \"kind\": \"NBZ\""),
              std::string::npos) << json.out;
}

}  // namespace
