#include "disk_fixtures.h"

#include <map>

namespace {

const std::vector<std::pair<int, int>> zones_1541 = {{1, 21}, {18, 19}, {25, 18}, {31, 17}};
// DOS 1 of the 2040 and 3040: one sector more on tracks 18 to 24.
const std::vector<std::pair<int, int>> zones_2040 = {{1, 21}, {18, 20}, {25, 18}, {31, 17}};
const std::vector<std::pair<int, int>> zones_8050 = {{1, 29}, {40, 27}, {54, 25}, {65, 23}};

const int gcr_codes[16] = {0x0A, 0x0B, 0x12, 0x13, 0x0E, 0x0F, 0x16, 0x17,
                           0x09, 0x19, 0x1A, 0x1B, 0x0D, 0x1D, 0x1E, 0x15};

using bit_vector = std::vector<int>;

void put_bits(bit_vector& bits, unsigned value, int n) {
    for (int k = n - 1; k >= 0; --k) bits.push_back((value >> k) & 1);
}

void put_gcr(bit_vector& bits, const bytes& data) {
    for (uint8_t b : data) {
        put_bits(bits, static_cast<unsigned>(gcr_codes[b >> 4]), 5);
        put_bits(bits, static_cast<unsigned>(gcr_codes[b & 15]), 5);
    }
}

size_t zone_track_size(int track) {
    return track >= 31 ? 6250 : track >= 25 ? 6666 : track >= 18 ? 7142 : 7692;
}

bit_vector bits_of(const uint8_t* p, size_t n) {
    bit_vector bits;
    for (size_t i = 0; i < n; ++i) put_bits(bits, p[i], 8);
    return bits;
}

// Decodes n bytes from bit p of the ring on; false at an invalid code.
bool decode_ring(const bit_vector& bits, size_t p, size_t n, bytes& out) {
    out.clear();
    for (size_t i = 0; i < n; ++i) {
        int nibbles[2];
        for (int& nibble : nibbles) {
            int code = 0;
            for (int k = 0; k < 5; ++k) code = code << 1 | bits[(p++) % bits.size()];
            nibble = -1;
            for (int v = 0; v < 16; ++v) {
                if (gcr_codes[v] == code) nibble = v;
            }
            if (nibble < 0) return false;
        }
        out.push_back(static_cast<uint8_t>(nibbles[0] << 4 | nibbles[1]));
    }
    return true;
}

}  // namespace

const drive_shape drive_1541 = {"1541", "d64", " D64", "d64", 35, 42, 42,
                                zones_1541, {18, 0}, 0x41, {18, 1}, true};
const drive_shape drive_1571 = {"1571", "d71", " D71", "d71", 70, 70, 35,
                                zones_1541, {18, 0}, 0x41, {18, 1}, true};
const drive_shape drive_2040 = {"2040", "d67", " D67", "d67", 35, 35, 35,
                                zones_2040, {18, 0}, 0x01, {18, 1}, true};
const drive_shape drive_1581 = {"1581", "d81", " D81", "d81", 80, 80, 80,
                                {{1, 40}}, {40, 0}, 0x44, {40, 3}, true};
const drive_shape drive_8050 = {"8050", "d80", " D80", "d80", 77, 77, 77,
                                zones_8050, {39, 0}, 0x43, {39, 1}, false};
const drive_shape drive_8250 = {"8250", "d82", " D82", "d82", 154, 154, 77,
                                zones_8050, {39, 0}, 0x43, {39, 1}, false};
const std::vector<const drive_shape*> all_drives = {&drive_1541, &drive_1571, &drive_2040,
                                                    &drive_1581, &drive_8050, &drive_8250};

int sectors_on(const drive_shape& drive, int track) {
    const int on_side = (track - 1) % drive.side_tracks + 1;
    int sectors = 0;
    for (const auto& zone : drive.zones) {
        if (zone.first <= on_side) sectors = zone.second;
    }
    return sectors;
}

int sectors_before(const drive_shape& drive, int track) {
    int before = 0;
    for (int t = 1; t < track; ++t) before += sectors_on(drive, t);
    return before;
}

size_t sector_offset(const drive_shape& drive, int track, int sector) {
    return static_cast<size_t>(sectors_before(drive, track) + sector) * 256;
}

disk_fixture::disk_fixture(const drive_shape& d, int tracks_wanted)
    : drive(d), tracks(tracks_wanted ? tracks_wanted : d.tracks) {
    data.assign(sector_offset(drive, tracks + 1, 0), 0);
    const size_t header = at(drive.header.first, drive.header.second);
    const ts header_link = drive.header_links_dir ? drive.first_dir : ts{38, 0};
    data[header] = static_cast<uint8_t>(header_link.first);
    data[header + 1] = static_cast<uint8_t>(header_link.second);
    data[header + 2] = drive.format_byte;
    if (std::string(drive.name) == "1571") data[header + 3] = 0x80;
    data[at(drive.first_dir.first, drive.first_dir.second) + 1] = 0xFF;
}

void disk_fixture::link(ts sector, ts next) {
    data[at(sector.first, sector.second)] = static_cast<uint8_t>(next.first);
    data[at(sector.first, sector.second) + 1] = static_cast<uint8_t>(next.second);
}

void disk_fixture::chain(const std::vector<ts>& sectors, uint8_t last) {
    for (size_t i = 0; i + 1 < sectors.size(); ++i) link(sectors[i], sectors[i + 1]);
    link(sectors.back(), {0, last});
}

void write_dir_entry(uint8_t* sector, int k, uint8_t type, ts first, const std::string& name,
                     uint16_t blocks) {
    uint8_t* e = sector + 32 * static_cast<size_t>(k);
    e[2] = type;
    e[3] = static_cast<uint8_t>(first.first);
    e[4] = static_cast<uint8_t>(first.second);
    for (size_t i = 0; i < 16; ++i) e[5 + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : 0xA0;
    e[30] = static_cast<uint8_t>(blocks);
    e[31] = static_cast<uint8_t>(blocks >> 8);
}

void disk_fixture::entry(ts dir, int k, uint8_t type, ts first, const std::string& name,
                         uint16_t blocks) {
    write_dir_entry(&data[at(dir.first, dir.second)], k, type, first, name, blocks);
}

std::vector<ts> disk_fixture::free_sectors() const {
    std::vector<ts> out;
    for (int t = 1; t <= tracks; ++t) {
        for (int s = 0; s < sectors_on(drive, t); ++s) {
            if (ts{t, s} != drive.header && ts{t, s} != drive.first_dir) out.push_back({t, s});
        }
    }
    return out;
}

bytes gcr_bytes(const bytes& data) {
    bit_vector bits;
    put_gcr(bits, data);
    bytes out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i) {
        out[i / 8] = static_cast<uint8_t>(out[i / 8] | bits[i] << (7 - i % 8));
    }
    return out;
}

bool gcr_decode_bytes(const uint8_t* gcr, size_t gcr_size, size_t n, bytes& out) {
    if (n * 10 > gcr_size * 8) return false;
    return decode_ring(bits_of(gcr, gcr_size), 0, n, out);
}

std::vector<bytes> track_sectors(const bytes& image, const drive_shape& drive, int track) {
    std::vector<bytes> sectors;
    for (int s = 0; s < sectors_on(drive, track); ++s) {
        const size_t at = sector_offset(drive, track, s);
        sectors.emplace_back(image.begin() + static_cast<long>(at),
                             image.begin() + static_cast<long>(at + 256));
    }
    return sectors;
}

bytes gcr_track(const std::vector<bytes>& sectors, int track, int sync_bits, size_t wrap,
                size_t size, const std::vector<int>& numbers) {
    if (size == 0) size = zone_track_size(track);
    const uint8_t id1 = '0', id2 = '0';
    bit_vector bits;
    for (size_t n = 0; n < sectors.size(); ++n) {
        const uint8_t sector = static_cast<uint8_t>(numbers.empty() ? n : numbers[n]);
        const uint8_t t = static_cast<uint8_t>(track);
        bits.insert(bits.end(), static_cast<size_t>(sync_bits), 1);
        put_gcr(bits, {0x08, static_cast<uint8_t>(sector ^ t ^ id2 ^ id1), sector, t, id2, id1,
                       0x0F, 0x0F});
        for (int i = 0; i < 9; ++i) put_bits(bits, 0x55, 8);
        bits.insert(bits.end(), static_cast<size_t>(sync_bits), 1);
        bytes block = {0x07};
        uint8_t check = 0;
        for (uint8_t b : sectors[n]) {
            block.push_back(b);
            check = static_cast<uint8_t>(check ^ b);
        }
        block.push_back(check);
        block.push_back(0);
        block.push_back(0);
        put_gcr(bits, block);
        for (int i = 0; i < 8; ++i) put_bits(bits, 0x55, 8);
    }
    if (bits.size() > size * 8) size = (bits.size() + 7) / 8;
    const size_t padding = size * 8 - bits.size();
    for (size_t i = 0; i < padding; ++i) bits.push_back(static_cast<int>(i % 2));
    if (wrap) {
        const size_t turn = padding + wrap;
        bit_vector turned(bits.end() - static_cast<long>(turn), bits.end());
        turned.insert(turned.end(), bits.begin(), bits.end() - static_cast<long>(turn));
        bits = turned;
    }
    bytes out(size, 0);
    for (size_t i = 0; i < bits.size(); ++i) {
        out[i / 8] = static_cast<uint8_t>(out[i / 8] | bits[i] << (7 - i % 8));
    }
    return out;
}

namespace {

// The slot of track t (from 1) of a GCR image whose sides have side_tracks
// tracks each: a side's 84 half-tracks, then the next side's.
size_t gcr_slot(int t, int side_tracks) {
    return static_cast<size_t>((t - 1) / side_tracks * 84 + 2 * ((t - 1) % side_tracks));
}

}  // namespace

bytes make_g64(const std::vector<bytes>& tracks, int slots) {
    return make_gcr_image(tracks, "GCR-1541", slots, static_cast<int>(tracks.size()));
}

bytes make_gcr_image(const std::vector<bytes>& tracks, const char* signature, int slots,
                     int side_tracks) {
    bytes out;
    put_text(out, signature);
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(slots));
    put_le(out, 7928, 2);
    bytes body;
    std::vector<uint32_t> offsets(static_cast<size_t>(slots), 0);
    const uint32_t start = static_cast<uint32_t>(12 + 8 * slots);
    for (size_t t = 0; t < tracks.size(); ++t) {
        const size_t slot = gcr_slot(static_cast<int>(t) + 1, side_tracks > 0 ? side_tracks : 1);
        if (tracks[t].empty() || slot >= offsets.size()) continue;
        offsets[slot] = start + static_cast<uint32_t>(body.size());
        put_le(body, static_cast<uint32_t>(tracks[t].size()), 2);
        body.insert(body.end(), tracks[t].begin(), tracks[t].end());
    }
    for (uint32_t o : offsets) put_le(out, o, 4);
    for (size_t i = 0; i < offsets.size(); ++i) put_le(out, offsets[i] ? 3 : 0, 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bytes g64_of_d64(const bytes& d64, int tracks, int sync_bits, size_t wrap, int slots) {
    return gcr_image_of(d64, drive_1541, tracks, sync_bits, wrap, slots);
}

bytes gcr_image_of(const bytes& image, const drive_shape& drive, int tracks, int sync_bits,
                   size_t wrap, int slots) {
    const bool two_sides = drive.side_tracks < drive.tracks;
    if (tracks == 0) tracks = drive.tracks;
    if (slots == 0) slots = two_sides ? 168 : 84;
    std::vector<bytes> gcr;
    for (int t = 1; t <= tracks; ++t) {
        const int on_side = (t - 1) % drive.side_tracks + 1;
        gcr.push_back(gcr_track(track_sectors(image, drive, t), t, sync_bits, wrap,
                                zone_track_size(on_side)));
    }
    return make_gcr_image(gcr, two_sides ? "GCR-1571" : "GCR-1541", slots,
                          two_sides ? drive.side_tracks : tracks);
}

bytes d64_of_g64(const bytes& g64, int tracks) { return image_of_gcr(g64, drive_1541, tracks); }

bytes image_of_gcr(const bytes& g64, const drive_shape& drive, int tracks) {
    if (tracks == 0) tracks = drive.tracks;
    const bool two_sides = drive.side_tracks < drive.tracks;
    bytes d64(sector_offset(drive, tracks + 1, 0), 0);
    const int slots = g64[9];
    for (int t = 1; t <= tracks; ++t) {
        const size_t slot = gcr_slot(t, two_sides ? drive.side_tracks : tracks);
        if (slot >= static_cast<size_t>(slots)) continue;
        const size_t entry = 12 + 4 * slot;
        const uint32_t offset = uint32_t{g64[entry]} | uint32_t{g64[entry + 1]} << 8 |
                                uint32_t{g64[entry + 2]} << 16 | uint32_t{g64[entry + 3]} << 24;
        if (offset == 0 || offset + 2 > g64.size()) continue;
        const size_t length = g64[offset] | size_t{g64[offset + 1]} << 8;
        if (offset + 2 + length > g64.size() || length == 0) continue;
        const bit_vector bits = bits_of(g64.data() + offset + 2, length);
        const size_t n = bits.size();
        // Block starts: a 0 bit after at least ten 1 bits, round the ring.
        std::vector<size_t> starts;
        for (size_t p = 0; p < n; ++p) {
            if (bits[p] != 0) continue;
            size_t ones = 0;
            while (ones < 10 && ones < n && bits[(p + n - 1 - ones) % n] == 1) ++ones;
            if (ones == 10) starts.push_back(p);
        }
        std::map<int, bool> seen;
        for (size_t i = 0; i < starts.size(); ++i) {
            bytes header;
            if (!decode_ring(bits, starts[i], 8, header) || header[0] != 0x08) continue;
            if ((header[2] ^ header[3] ^ header[4] ^ header[5]) != header[1] || header[3] != t) {
                continue;
            }
            const int sector = header[2];
            if (seen[sector] || sector >= sectors_on(drive, t)) continue;
            seen[sector] = true;
            bytes block;
            const size_t data_at = starts[(i + 1) % starts.size()];
            if (!decode_ring(bits, data_at, 258, block) || block[0] != 0x07) continue;
            uint8_t check = 0;
            for (size_t k = 1; k <= 256; ++k) check = static_cast<uint8_t>(check ^ block[k]);
            if (check != block[257]) continue;
            std::copy(block.begin() + 1, block.begin() + 257,
                      d64.begin() + static_cast<long>(sector_offset(drive, t, sector)));
        }
    }
    return d64;
}

bytes spread_disk(int tracks) {
    disk_fixture f(drive_1541, tracks);
    f.link({18, 1}, {18, 4});
    f.link({18, 4}, {0, 0xFF});
    f.chain({{1, 0}, {1, 10}, {2, 3}}, 77);
    f.chain({{17, 20}, {19, 0}, {35, 16}}, 255);
    f.chain({{18, 2}}, 5);
    f.entry({18, 1}, 0, 0x82, {1, 0}, "FIRST", 3);
    f.entry({18, 1}, 1, 0x81, {17, 20}, "MIDDLE", 3);
    f.entry({18, 4}, 7, 0x83, {18, 2}, "NEAR DIR", 1);
    if (tracks > 35) {
        f.chain({{36, 4}, {tracks, 16}}, 30);
        f.entry({18, 4}, 0, 0x82, {36, 4}, "FAR", 2);
    }
    return f.data;
}

void label_1541_disk(disk_fixture& f, const std::string& name, const std::string& id,
                     const std::string& dos_type) {
    const size_t header = f.at(18, 0);
    for (size_t i = 0; i < 16; ++i) {
        f.data[header + 0x90 + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : 0xA0;
    }
    const uint8_t tail[] = {0xA0, 0xA0, static_cast<uint8_t>(id[0]), static_cast<uint8_t>(id[1]),
                            0xA0, static_cast<uint8_t>(dos_type[0]), static_cast<uint8_t>(dos_type[1])};
    for (size_t i = 0; i < sizeof tail; ++i) f.data[header + 0xA0 + i] = tail[i];
    // 20 free on each of 30 tracks; track 18's count is not told.
    for (int t = 1; t <= 31; ++t) f.data[header + 4 + 4 * static_cast<size_t>(t - 1)] = 20;
    f.data[header + 4 + 4 * 17] = 19;
}
