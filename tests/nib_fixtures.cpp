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
