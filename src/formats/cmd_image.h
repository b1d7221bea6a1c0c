// CMD FD images (D1M, D2M, D4M): the disks of CMD's FD drives, each a run of
// partitions described by a table in the system area of the last cylinder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/input.h"
#include "listing/kind.h"

// The table's slots; slot 0 is the system partition itself.
const size_t cmd_partition_slots = 32;
const size_t cmd_partition_name_size = 16;

enum cmd_partition_type : uint8_t {
    CMD_PART_NONE = 0,
    CMD_PART_NATIVE = 1,
    CMD_PART_1541 = 2,
    CMD_PART_1571 = 3,
    CMD_PART_1581 = 4,
    CMD_PART_SYSTEM = 0xFF,
};

struct cmd_partition {
    uint8_t slot;
    uint8_t type;  // a cmd_partition_type, or another the drive knows
    uint8_t name[cmd_partition_name_size];
    size_t name_length;  // up to the padding
    uint64_t start;      // in bytes from the image's start
    uint64_t size;       // in bytes
};

// The kind of a CMD FD image by its size and the text of its system area;
// KIND_UNKNOWN otherwise. The read position is put back.
archive_kind cmd_image_kind(input& in);

// Reads the partition table of an image of the kind: every slot but the
// system's whose type is not 0, in slot order. False when the table cannot
// be read, the input's error telling why.
bool read_cmd_partitions(input& in, archive_kind kind, cmd_partition* table, size_t& count);
