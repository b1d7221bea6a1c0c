#include "crt_fixtures.h"

#include <algorithm>
#include <cstdio>

void put_be(bytes& out, uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bytes make_crt(const crt_header& header, const std::vector<crt_chip>& chips) {
    bytes out;
    put_text(out, header.signature);
    put_be(out, header.header_length, 4);
    out.push_back(header.major);
    out.push_back(header.minor);
    put_be(out, header.hardware, 2);
    out.push_back(header.exrom);
    out.push_back(header.game);
    out.push_back(header.subtype);
    out.resize(0x20, 0);
    put_text(out, header.name.substr(0, 32));
    out.resize(std::max<size_t>(0x40, header.header_length), 0);
    for (const crt_chip& chip : chips) {
        const uint32_t length = chip.packet_length ? chip.packet_length : 16u + chip.size;
        put_text(out, chip.magic);
        put_be(out, length, 4);
        put_be(out, chip.chip_type, 2);
        put_be(out, chip.bank, 2);
        put_be(out, chip.load, 2);
        put_be(out, chip.size, 2);
        // A length past what a test would write stands for a cut file.
        const size_t data = length >= 16 ? std::min<size_t>(length - 16, 0x20000) : 0;
        for (size_t i = 0; i < data; ++i) out.push_back(static_cast<uint8_t>(i * 3 + chip.bank));
    }
    return out;
}

crt_walk walk_crt(const bytes& file) {
    crt_walk walk;
    if (file.size() < 0x40) return walk;
    const auto be = [&](size_t at, int width) {
        uint32_t value = 0;
        for (int i = 0; i < width; ++i) value = value << 8 | file[at + static_cast<size_t>(i)];
        return value;
    };
    size_t at = std::max<size_t>(0x40, be(0x10, 4));
    while (at + 16 <= file.size() && std::equal(file.begin() + static_cast<long>(at),
                                                file.begin() + static_cast<long>(at) + 4, "CHIP")) {
        const uint32_t length = be(at + 4, 4);
        if (length < 16 || at + length > file.size()) break;
        crt_chip chip{static_cast<uint16_t>(be(at + 8, 2)), static_cast<uint16_t>(be(at + 10, 2)),
                      static_cast<uint16_t>(be(at + 12, 2)), static_cast<uint16_t>(be(at + 14, 2)),
                      length};
        walk.chips.push_back(chip);
        at += length;
    }
    walk.whole = at == file.size();
    return walk;
}

std::string crt_chip_name(const crt_chip& chip) {
    char name[32];
    snprintf(name, sizeof name, "BANK %03u $%04X", unsigned{chip.bank}, unsigned{chip.load});
    return name;
}
