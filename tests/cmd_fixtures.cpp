#include "cmd_fixtures.h"

#include <cstring>

const cmd_shape_fixture cmd_d1m = {"d1m", " D1M", 829440, 0xC8000};
const cmd_shape_fixture cmd_d2m = {"d2m", " D2M", 1658880, 0x190000};
const cmd_shape_fixture cmd_d4m = {"d4m", " D4M", 3317760, 0x320000};

namespace {

void put_be24(uint8_t* p, size_t value) {
    p[0] = static_cast<uint8_t>(value >> 16);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value);
}

void put_name(uint8_t* p, const std::string& name) {
    for (size_t i = 0; i < 16; ++i) p[i] = i < name.size() ? static_cast<uint8_t>(name[i]) : 0xA0;
}

}  // namespace

size_t cmd_slot_offset(const cmd_shape_fixture& shape, int k) {
    return shape.system_area + 0x800 + 32 * static_cast<size_t>(k);
}

bytes make_cmd_image(const cmd_shape_fixture& shape, const std::vector<cmd_part_fixture>& parts,
                     std::vector<size_t>* where) {
    bytes image(shape.size, 0);
    const char text[] = "CMD FD SERIES   ";
    memcpy(&image[shape.system_area + 0x5F0], text, 16);
    uint8_t* system = &image[cmd_slot_offset(shape, 0)];
    system[0] = 1;
    system[1] = 1;
    system[2] = 0xFF;
    put_name(system + 5, "SYSTEM");
    size_t block = 0;
    int k = 1;
    for (const cmd_part_fixture& p : parts) {
        const size_t blocks = p.blocks ? p.blocks : (p.image.size() + 511) / 512;
        const size_t at = block * 512;
        if (where) where->push_back(at);
        const size_t n = std::min(p.image.size(), image.size() - std::min(at, image.size()));
        std::copy(p.image.begin(), p.image.begin() + static_cast<long>(n), image.begin() + static_cast<long>(at));
        uint8_t* slot = &image[cmd_slot_offset(shape, k++)];
        slot[2] = p.type;
        put_name(slot + 5, p.name);
        put_be24(slot + 21, block);
        put_be24(slot + 29, blocks);
        block += blocks;
    }
    return image;
}

native_fixture::native_fixture(int tracks_wanted, const std::string& name)
    : tracks(tracks_wanted), data(static_cast<size_t>(tracks_wanted) * 65536, 0) {
    uint8_t* header = &data[at(1, 1)];
    header[0] = 1;
    header[1] = 34;
    header[2] = 'H';
    put_name(header + 4, name);
    header[0x16] = '0';
    header[0x17] = '1';
    header[0x18] = 0xA0;
    header[0x19] = '1';
    header[0x1A] = 'H';
    uint8_t* bam = &data[at(1, 2)];
    bam[2] = 'H';
    bam[3] = 0xB7;
    bam[8] = static_cast<uint8_t>(tracks_wanted);
    data[at(1, 34) + 1] = 0xFF;
}

void native_fixture::link(ts sector, ts next) {
    data[at(sector.first, sector.second)] = static_cast<uint8_t>(next.first);
    data[at(sector.first, sector.second) + 1] = static_cast<uint8_t>(next.second);
}

void native_fixture::chain(const std::vector<ts>& sectors, uint8_t last) {
    for (size_t i = 0; i + 1 < sectors.size(); ++i) link(sectors[i], sectors[i + 1]);
    link(sectors.back(), {0, last});
}

void native_fixture::entry(ts dir, int k, uint8_t type, ts first, const std::string& name,
                           uint16_t blocks) {
    write_dir_entry(&data[at(dir.first, dir.second)], k, type, first, name, blocks);
}

void native_fixture::subdir_header(ts header, ts dir, const std::string& name) {
    uint8_t* h = &data[at(header.first, header.second)];
    h[0] = static_cast<uint8_t>(dir.first);
    h[1] = static_cast<uint8_t>(dir.second);
    h[2] = 'H';
    put_name(h + 4, name);
    h[0x19] = '1';
    h[0x1A] = 'H';
    link(dir, {0, 0xFF});
}
