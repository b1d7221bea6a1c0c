// How a disk fuzz input reads: byte 0 chooses one of the example images of
// every drive (and a D1M and a D4M made of the D2M); then patches of
//   2  block number, little-endian (taken modulo the image's 256-byte blocks)
//   1  offset in the block
//   1  length n (at most 32)
//   n  the bytes
// Shared by the fuzz target and the test that replays its corpus.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "io/bytes.h"

inline std::vector<std::vector<uint8_t>> disk_fuzz_images(const std::string& examples) {
    static const char* const names[] = {"disk.d64", "disk.x64", "disk.d71", "disk.d81",
                                        "disk.d80", "disk.d82", "disk.g64", "disk.dnp",
                                        "cmd.d2m", "disk.nib", "disk.nbz", "disk.d67",
                                        "disk.g71"};
    std::vector<std::vector<uint8_t>> images;
    for (const char* name : names) {
        std::vector<uint8_t> data;
        if (FILE* f = fopen((examples + "/" + name).c_str(), "rb")) {
            uint8_t chunk[65536];
            size_t n;
            while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
            fclose(f);
        }
        if (!data.empty()) images.push_back(std::move(data));
    }
    // No example is a D1M or a D4M: both are made of the D2M's partitions
    // laid from block 0 and its system area moved to their last cylinder
    // (a D1M's cuts the D2M's partitions short).
    const size_t d2m_size = 1658880, d2m_system = 0x190000;
    for (const std::vector<uint8_t>& d2m : std::vector<std::vector<uint8_t>>(images)) {
        if (d2m.size() != d2m_size) continue;
        const struct {
            size_t size, system;
        } shapes[] = {{829440, 0xC8000}, {3317760, 0x320000}};
        for (const auto& shape : shapes) {
            std::vector<uint8_t> image(shape.size, 0);
            const size_t area = shape.size - shape.system;
            const size_t kept = shape.system < d2m_system ? shape.system : d2m_system;
            std::copy(d2m.begin(), d2m.begin() + kept, image.begin());
            std::copy(d2m.begin() + d2m_system,
                      d2m.begin() + d2m_system + (area < d2m_size - d2m_system ? area : d2m_size - d2m_system),
                      image.begin() + shape.system);
            images.push_back(std::move(image));
        }
    }
    return images;
}

// The image the input makes, patched; empty for an input of no bytes.
inline std::vector<uint8_t> disk_fuzz_image(const std::vector<std::vector<uint8_t>>& images,
                                            const uint8_t* data, size_t size) {
    const size_t block_size = 256;
    const size_t longest_patch = 32;
    if (images.empty() || size < 1) return {};
    std::vector<uint8_t> image = images[data[0] % images.size()];
    const size_t blocks = image.size() / block_size;
    size_t at = 1;
    while (at + 4 <= size && blocks > 0) {
        const size_t block = le16(data + at) % blocks;
        const size_t offset = data[at + 2];
        size_t n = data[at + 3] % (longest_patch + 1);
        at += 4;
        if (n > size - at) n = size - at;
        for (size_t i = 0; i < n; ++i) image[block * block_size + (offset + i) % block_size] = data[at + i];
        at += n;
    }
    return image;
}
