#include "nib_fixtures.h"

#include <algorithm>
#include <unordered_map>

namespace {

int d64_tracks(const bytes& d64) {
    for (int tracks : {35, 40, 42}) {
        if (d64.size() == sector_offset(drive_1541, tracks + 1, 0)) return tracks;
    }
    return 35;
}

bool listed(const std::vector<int>& tracks, int track) {
    return std::find(tracks.begin(), tracks.end(), track) != tracks.end();
}

void put_number(bytes& out, size_t value) {
    bytes groups = {static_cast<uint8_t>(value & 0x7F)};
    for (value >>= 7; value != 0; value >>= 7) {
        groups.push_back(static_cast<uint8_t>((value & 0x7F) | 0x80));
    }
    out.insert(out.end(), groups.rbegin(), groups.rend());
}

}  // namespace

bytes raw_read(const bytes& ring, size_t start, size_t size) {
    bytes out;
    while (out.size() < size) {
        out.insert(out.end(), ring.begin() + static_cast<long>(start % ring.size()), ring.end());
        out.insert(out.end(), ring.begin(), ring.begin() + static_cast<long>(start % ring.size()));
    }
    out.resize(size);
    return out;
}

bytes unformatted_read(uint32_t seed, size_t size) {
    bytes out(size);
    for (uint8_t& b : out) {
        seed = seed * 1103515245u + 12345u;
        // No more than three 1 bits in a row, within a byte or across two.
        b = static_cast<uint8_t>((seed >> 16) & 0xEE);
    }
    return out;
}

bytes make_nib(const std::vector<nib_read>& reads, uint8_t version) {
    bytes out(0x100, 0);
    const std::string signature = "MNIB-1541-RAW";
    std::copy(signature.begin(), signature.end(), out.begin());
    out[13] = version;
    for (size_t k = 0; k < reads.size() && k < 120; ++k) {
        out[16 + 2 * k] = static_cast<uint8_t>(reads[k].half_track);
        out[17 + 2 * k] = 3;
    }
    for (const nib_read& r : reads) out.insert(out.end(), r.data.begin(), r.data.end());
    return out;
}

bytes nib_of_d64(const bytes& d64, const nib_shape& shape) {
    std::vector<nib_read> reads;
    const int tracks = d64_tracks(d64);
    for (int t = 1; t <= tracks; ++t) {
        if (listed(shape.absent, t)) continue;
        std::vector<bytes> sectors, other;
        for (int s = 0; s < sectors_on(drive_1541, t); ++s) {
            const size_t at = sector_offset(drive_1541, t, s);
            sectors.emplace_back(d64.begin() + static_cast<long>(at),
                                 d64.begin() + static_cast<long>(at + 256));
            other.emplace_back(256, static_cast<uint8_t>(0xE5 ^ s));
        }
        if (shape.half_tracks) {
            reads.push_back({2 * t - 1, raw_read(gcr_track(other, t), 0)});
        }
        if (listed(shape.unformatted, t)) {
            reads.push_back({2 * t, unformatted_read(static_cast<uint32_t>(t))});
            continue;
        }
        const bytes ring = gcr_track(sectors, t, 40 + t % 8);
        reads.push_back({2 * t, raw_read(ring, 1000 + 97 * static_cast<size_t>(t))});
    }
    return make_nib(reads);
}

bytes nbz_of(const bytes& data, int marker) {
    if (marker < 0) {
        size_t counts[256] = {};
        for (uint8_t b : data) ++counts[b];
        marker = static_cast<int>(std::min_element(counts, counts + 256) - counts);
    }
    const uint8_t m = static_cast<uint8_t>(marker);
    bytes out = {m};
    auto key = [&](size_t i) {
        return uint32_t{data[i]} | uint32_t{data[i + 1]} << 8 | uint32_t{data[i + 2]} << 16 |
               uint32_t{data[i + 3]} << 24;
    };
    std::unordered_map<uint32_t, size_t> last;
    const size_t min_match = 5;
    for (size_t i = 0; i < data.size();) {
        size_t length = 0, from = 0;
        if (i + 4 <= data.size()) {
            const auto seen = last.find(key(i));
            if (seen != last.end()) {
                from = seen->second;
                while (i + length < data.size() && data[from + length] == data[i + length]) {
                    ++length;
                }
            }
            last[key(i)] = i;
        }
        if (length >= min_match) {
            out.push_back(m);
            put_number(out, length);
            put_number(out, i - from);
            for (size_t k = i + 1; k < i + length && k + 4 <= data.size(); ++k) last[key(k)] = k;
            i += length;
            continue;
        }
        out.push_back(data[i]);
        if (data[i] == m) out.push_back(0);
        ++i;
    }
    return out;
}

namespace {

const int gcr_nibble[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, 8,  0,  1,  -1, 12, 4,  5,
                            -1, -1, 2,  3,  -1, 15, 6,  7,  -1, 9,  10, 11, -1, 13, 14, -1};

// n bytes decoded from bit p of the bits on; false at an invalid code or the end.
bool decode_bits(const std::vector<int>& bits, size_t p, size_t n, bytes& out) {
    out.clear();
    if (p + 10 * n > bits.size()) return false;
    for (size_t i = 0; i < 2 * n; ++i) {
        int code = 0;
        for (int k = 0; k < 5; ++k) code = code << 1 | bits[p++];
        if (gcr_nibble[code] < 0) return false;
        if (i % 2 == 0) {
            out.push_back(static_cast<uint8_t>(gcr_nibble[code] << 4));
        } else {
            out.back() = static_cast<uint8_t>(out.back() | gcr_nibble[code]);
        }
    }
    return true;
}

}  // namespace

bytes d64_of_nib(const bytes& nib) {
    std::vector<std::vector<bytes>> found(43);
    int highest = 35;
    std::vector<bool> read(43, false);
    for (size_t k = 0; k < 120 && 16 + 2 * k < nib.size() && nib[16 + 2 * k] != 0; ++k) {
        const int half = nib[16 + 2 * k];
        const int t = half / 2;
        if (half % 2 != 0 || t < 1 || t > 42 || read[static_cast<size_t>(t)]) continue;
        read[static_cast<size_t>(t)] = true;
        const size_t at = 0x100 + k * nib_read_bytes;
        if (at >= nib.size()) continue;
        const size_t end = std::min(nib.size(), at + nib_read_bytes);
        std::vector<int> bits;
        for (size_t i = at; i < end; ++i) {
            for (int b = 7; b >= 0; --b) bits.push_back((nib[i] >> b) & 1);
        }
        std::vector<size_t> starts;
        size_t ones = 0;
        for (size_t p = 0; p < bits.size(); ++p) {
            if (bits[p] == 0 && ones >= 10) starts.push_back(p);
            ones = bits[p] ? ones + 1 : 0;
        }
        std::vector<bytes>& sectors = found[static_cast<size_t>(t)];
        sectors.assign(static_cast<size_t>(sectors_on(drive_1541, t)), bytes{});
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            bytes h, block;
            if (!decode_bits(bits, starts[i], 8, h) || h[0] != 0x08) continue;
            if ((h[2] ^ h[3] ^ h[4] ^ h[5]) != h[1] || h[3] != t) continue;
            if (h[2] >= sectors.size() || !sectors[h[2]].empty()) continue;
            if (!decode_bits(bits, starts[i + 1], 258, block) || block[0] != 0x07) continue;
            uint8_t check = 0;
            for (size_t j = 1; j <= 256; ++j) check = static_cast<uint8_t>(check ^ block[j]);
            if (check != block[257]) continue;
            sectors[h[2]].assign(block.begin() + 1, block.begin() + 257);
            if (t > highest) highest = t > 40 ? 42 : 40;
        }
    }
    bytes d64(sector_offset(drive_1541, highest + 1, 0), 0);
    for (int t = 1; t <= highest; ++t) {
        const std::vector<bytes>& sectors = found[static_cast<size_t>(t)];
        for (size_t s = 0; s < sectors.size(); ++s) {
            if (sectors[s].empty()) continue;
            std::copy(sectors[s].begin(), sectors[s].end(),
                      d64.begin() + static_cast<long>(sector_offset(drive_1541, t, static_cast<int>(s))));
        }
    }
    return d64;
}
