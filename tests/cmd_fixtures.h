// CMD FD images and native partitions for the tests, laid out as the drive
// keeps them: partitions from the disk's start, in blocks of 512 bytes, and
// the system area with its text and partition table in the last cylinder.
#pragma once

#include <string>
#include <vector>

#include "disk_fixtures.h"
#include "support.h"

// The drive's partition types.
const uint8_t cmd_type_native = 1, cmd_type_1541 = 2, cmd_type_1571 = 3, cmd_type_1581 = 4;

struct cmd_shape_fixture {
    const char* suffix;      // "d2m"
    const char* total_name;  // " D2M"
    size_t size;
    size_t system_area;
};

extern const cmd_shape_fixture cmd_d1m, cmd_d2m, cmd_d4m;

struct cmd_part_fixture {
    uint8_t type;
    std::string name;  // raw bytes, padded with 0xA0
    bytes image;       // the partition's sectors
    size_t blocks = 0;  // 0: the image's size rounded up to 512 bytes
};

// The image with the partitions one after the other from block 0, each at
// the slot after the one before; `where` receives each one's byte offset.
bytes make_cmd_image(const cmd_shape_fixture& shape, const std::vector<cmd_part_fixture>& parts,
                     std::vector<size_t>* where = nullptr);

// Slot k's bytes (slot 0 being the system partition) in an image.
size_t cmd_slot_offset(const cmd_shape_fixture& shape, int k);

// A native partition of `tracks` tracks of 256 sectors: the root header at
// 1/1 linking to its first directory sector 1/34, the BAM's marks at 1/2.
struct native_fixture {
    explicit native_fixture(int tracks, const std::string& name = "NATIVE");

    static size_t at(int track, int sector) {
        return ((static_cast<size_t>(track) - 1) * 256 + static_cast<size_t>(sector)) * 256;
    }
    void link(ts sector, ts next);
    // Links the sectors in order; the last one ends with link sector byte `last`.
    void chain(const std::vector<ts>& sectors, uint8_t last);
    void entry(ts dir, int k, uint8_t type, ts first, const std::string& name, uint16_t blocks);
    // A subdirectory's header at `header` whose empty first directory
    // sector is `dir`.
    void subdir_header(ts header, ts dir, const std::string& name);

    int tracks;
    bytes data;
};
