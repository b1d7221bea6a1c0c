#include "zipcode_fixtures.h"

#include <algorithm>

#include "disk_fixtures.h"
#include "fixtures.h"

namespace {

const int six_first_track[] = {1, 7, 13, 19, 26, 33};
const size_t descriptor_size = 256;
const size_t stored_block = 326;
const size_t overflow = 70;
const uint8_t id1 = 'Z', id2 = 'S';

int six_last_track(int part, int tracks) {
    return part == 5 ? tracks : six_first_track[part + 1] - 1;
}

bool is_bare(const zipsix_options& options, int track) {
    return std::find(options.bare.begin(), options.bare.end(), track) != options.bare.end();
}

int stored_on(const zipsix_options& options, int track) {
    if (is_bare(options, track)) return 0;
    if (track == options.short_track) return options.short_count;
    return d64_sectors_on(track);
}

int part_of_track(int track) {
    int part = 0;
    while (part < 5 && track >= six_first_track[part + 1]) ++part;
    return part;
}

// A data block as the packer stores it: the GCR of the block and one gap
// byte, its last 70 bytes first.
bytes stored_data_block(const uint8_t* sector) {
    bytes block{0x07};
    uint8_t check = 0;
    for (int i = 0; i < 256; ++i) {
        block.push_back(sector[i]);
        check = static_cast<uint8_t>(check ^ sector[i]);
    }
    block.push_back(check);
    block.push_back(0);
    block.push_back(0);
    bytes gcr = gcr_bytes(block);
    gcr.push_back(0x55);
    bytes stored(gcr.end() - static_cast<long>(overflow), gcr.end());
    stored.insert(stored.end(), gcr.begin(), gcr.end() - static_cast<long>(overflow));
    return stored;
}

bytes header_gcr(int track, int sector) {
    const uint8_t t = static_cast<uint8_t>(track), s = static_cast<uint8_t>(sector);
    return gcr_bytes({0x08, static_cast<uint8_t>(s ^ t ^ id2 ^ id1), s, t, id2, id1, 0x0F, 0x0F});
}

const size_t file_block = 254;

}  // namespace

bytes zipcode_runs(const uint8_t* block, size_t size) {
    bool used[256] = {};
    for (size_t i = 0; i < size; ++i) used[block[i]] = true;
    int marker = 0;
    while (marker < 256 && used[marker]) ++marker;
    if (marker == 256) return bytes();
    bytes body;
    for (size_t i = 0; i < size;) {
        size_t run = 1;
        while (i + run < size && block[i + run] == block[i]) ++run;
        if (run >= 4) {
            body.push_back(static_cast<uint8_t>(marker));
            body.push_back(static_cast<uint8_t>(run));
            body.push_back(block[i]);
        } else {
            body.insert(body.end(), block + i, block + i + run);
        }
        i += run;
    }
    if (body.size() + 6 > size) return bytes();
    bytes record{static_cast<uint8_t>(body.size()), static_cast<uint8_t>(marker)};
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

std::vector<int> zipsix_read_order(int count) {
    std::vector<int> order;
    std::vector<bool> taken(static_cast<size_t>(count), false);
    int s = 0;
    for (int k = 0; k < count; ++k) {
        while (taken[static_cast<size_t>(s)]) s = (s + 1) % count;
        order.push_back(s);
        taken[static_cast<size_t>(s)] = true;
        s = (s + 8) % count;
    }
    return order;
}

std::vector<bytes> zipsix_pack(const bytes& d64, int tracks, const zipsix_options& options) {
    std::vector<bytes> parts(6);
    for (int p = 0; p < 6; ++p) {
        bytes& out = parts[static_cast<size_t>(p)];
        out = {0xFF, 0x03, static_cast<uint8_t>(tracks == 40 ? 0x29 : 0x24)};
        for (int t = six_first_track[p]; t <= six_last_track(p, tracks); ++t) {
            const int n = d64_sectors_on(t);
            const int stored = stored_on(options, t);
            bytes descriptor(descriptor_size, 0);
            for (int s = 0; s < n; ++s) {
                const bytes h = header_gcr(t, s);
                std::copy(h.begin(), h.end(), descriptor.begin() + 10 * s);
            }
            descriptor[255] = static_cast<uint8_t>(stored);
            out.insert(out.end(), descriptor.begin(), descriptor.end());
            const std::vector<int> order = zipsix_read_order(n);
            for (int k = 0; k < stored; ++k) {
                const bytes block = stored_data_block(d64.data() + d64_offset(t, order[k]));
                out.insert(out.end(), block.begin(), block.end());
            }
        }
    }
    return parts;
}

size_t zipsix_block_offset(int track, int sector, const zipsix_options& options) {
    size_t at = 3;
    for (int t = six_first_track[part_of_track(track)]; t < track; ++t) {
        at += descriptor_size + stored_block * static_cast<size_t>(stored_on(options, t));
    }
    const std::vector<int> order = zipsix_read_order(d64_sectors_on(track));
    const size_t k = static_cast<size_t>(std::find(order.begin(), order.end(), sector) -
                                         order.begin());
    return at + descriptor_size + stored_block * k;
}

bytes d64_of_zipsix(const std::vector<bytes>& parts) {
    int tracks = 35;
    for (const bytes& part : parts) {
        if (part.size() >= 3) {
            tracks = part[2] == 0x29 ? 40 : 35;
            break;
        }
    }
    bytes d64(d64_offset(tracks, 0) + 256 * static_cast<size_t>(d64_sectors_on(tracks)), 0);
    for (int p = 0; p < 6 && static_cast<size_t>(p) < parts.size(); ++p) {
        const bytes& part = parts[static_cast<size_t>(p)];
        size_t at = 3;
        for (int t = six_first_track[p]; t <= six_last_track(p, tracks); ++t) {
            if (at + descriptor_size > part.size()) break;
            const int stored = part[at + 255];
            at += descriptor_size;
            const std::vector<int> order = zipsix_read_order(d64_sectors_on(t));
            for (int k = 0; k < stored && k < d64_sectors_on(t); ++k) {
                if (at + stored_block > part.size()) break;
                bytes gcr(part.begin() + static_cast<long>(at + overflow),
                          part.begin() + static_cast<long>(at + stored_block));
                gcr.insert(gcr.end(), part.begin() + static_cast<long>(at),
                           part.begin() + static_cast<long>(at + overflow));
                at += stored_block;
                bytes block;
                if (!gcr_decode_bytes(gcr.data(), gcr.size(), 258, block) || block[0] != 0x07) {
                    continue;
                }
                uint8_t check = 0;
                for (int i = 1; i <= 256; ++i) check = static_cast<uint8_t>(check ^ block[i]);
                if (check != block[257]) continue;
                std::copy(block.begin() + 1, block.begin() + 257,
                          d64.begin() + static_cast<long>(d64_offset(t, order[k])));
            }
        }
    }
    return d64;
}

std::vector<bytes> zipfile_pack(const std::vector<zipped_file>& files, int per_part) {
    std::vector<bytes> records;
    for (const zipped_file& f : files) {
        const size_t blocks = f.data.empty() ? 1 : (f.data.size() + file_block - 1) / file_block;
        for (size_t b = 0; b < blocks; ++b) {
            bytes block(file_block, 0);
            const size_t from = b * file_block;
            const size_t used = std::min(file_block, f.data.size() - std::min(from, f.data.size()));
            std::copy(f.data.begin() + static_cast<long>(from),
                      f.data.begin() + static_cast<long>(from + used), block.begin());
            const bool last = b + 1 == blocks;
            const uint8_t link_track = last ? 0 : 17;
            const uint8_t link_sector = last ? static_cast<uint8_t>(used + 1)
                                             : static_cast<uint8_t>(b % 21);
            const bool same = std::all_of(block.begin(), block.end(),
                                          [&](uint8_t v) { return v == block[0]; });
            const bytes runs = zipcode_runs(block.data(), block.size());
            bytes record;
            if (same) {
                record = {static_cast<uint8_t>(0x40 | link_track), link_sector, block[0]};
            } else if (!runs.empty()) {
                record = {static_cast<uint8_t>(0x80 | link_track), link_sector};
                record.insert(record.end(), runs.begin(), runs.end());
            } else {
                record = {link_track, link_sector};
                record.insert(record.end(), block.begin(), block.end());
            }
            records.push_back(record);
        }
    }
    std::vector<bytes> parts;
    for (size_t r = 0; r < records.size(); r += static_cast<size_t>(per_part)) {
        const size_t end = std::min(records.size(), r + static_cast<size_t>(per_part));
        bytes part{0xFF, 0x03, static_cast<uint8_t>(end - r)};
        for (size_t k = r; k < end; ++k) part.insert(part.end(), records[k].begin(), records[k].end());
        parts.push_back(part);
    }

    bytes directory{0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E, '2', '0', '6', '1', 0, 0, 0};
    directory.resize(0x1FF, 0xEA);
    directory.push_back(static_cast<uint8_t>(parts.size()));
    directory.push_back(static_cast<uint8_t>(files.size()));
    for (size_t k = 0; k < files.size(); ++k) {
        const zipped_file& f = files[k];
        bytes name(16, 0xA0);
        std::copy(f.name.begin(), f.name.end(), name.begin());
        directory.insert(directory.end(), name.begin(), name.end());
        directory.push_back(static_cast<uint8_t>(f.type | 0x80));
        const size_t blocks = f.data.empty() ? 1 : (f.data.size() + file_block - 1) / file_block;
        put_le(directory, static_cast<uint32_t>(blocks), 2);
        directory.push_back(17);
        directory.push_back(static_cast<uint8_t>(k));
    }
    parts.insert(parts.begin(), directory);
    return parts;
}

std::vector<bytes> zipfile_unpack(const std::vector<bytes>& parts) {
    std::vector<bytes> files;
    bytes current;
    for (const bytes& part : parts) {
        size_t at = 3;
        while (at + 2 <= part.size()) {
            const uint8_t link = part[at], sector = part[at + 1];
            at += 2;
            bytes block(file_block, 0);
            switch (link & 0xC0) {
                case 0x00:
                    if (at + file_block > part.size()) return files;
                    std::copy(part.begin() + static_cast<long>(at),
                              part.begin() + static_cast<long>(at + file_block), block.begin());
                    at += file_block;
                    break;
                case 0x40:
                    if (at >= part.size()) return files;
                    std::fill(block.begin(), block.end(), part[at++]);
                    break;
                case 0x80: {
                    if (at + 2 > part.size()) return files;
                    const size_t length = part[at];
                    const uint8_t marker = part[at + 1];
                    at += 2;
                    if (at + length > part.size()) return files;
                    size_t made = 0;
                    for (size_t i = at; i < at + length && made < file_block;) {
                        if (part[i] == marker && i + 2 < at + length) {
                            for (int c = 0; c < part[i + 1] && made < file_block; ++c) {
                                block[made++] = part[i + 2];
                            }
                            i += 3;
                        } else {
                            block[made++] = part[i++];
                        }
                    }
                    at += length;
                    break;
                }
                default:
                    return files;
            }
            const bool last = (link & 0x3F) == 0;
            const size_t used = last ? (sector >= 1 ? sector - 1u : 0u) : file_block;
            current.insert(current.end(), block.begin(),
                           block.begin() + static_cast<long>(std::min(used, file_block)));
            if (last) {
                files.push_back(current);
                current.clear();
            }
        }
    }
    return files;
}
