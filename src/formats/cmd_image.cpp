// CMD FD images. The image holds the disk's sectors in order; its last
// cylinder is the system area, which the drive keeps out of every partition.
//
// System area (at 0xC8000 in a D1M, 0x190000 in a D2M, 0x320000 in a D4M)
//   0x5F0  16  "CMD FD SERIES   "
//   0x800      the partition table: 32 slots of 32 bytes, slot 0 the
//              system partition itself
//
// Partition slot (32 bytes)
//   0   2  link (in the first slot of each table sector), not read
//   2   1  type: 0 none, 1 native, 2 1541, 3 1571, 4 1581, 0xFF system
//   5  16  name, padded with 0xA0
//  21   3  first block, big-endian, in blocks of 512 bytes
//  29   3  size in blocks, big-endian
//
// An image may carry one error byte per sector after them; the system area
// stays where it is.
#include "formats/cmd_image.h"

#include <cstring>

#include "formats/readers.h"
#include "io/bytes.h"

namespace {

struct cmd_shape {
    archive_kind kind;
    long sizes[2];  // without and with the error bytes
    uint32_t system_area;
};

const cmd_shape cmd_shapes[] = {
    // A D1M has the size of an 81-track D81: only the text tells them apart.
    {KIND_D1M, {829440, 832680}, 0xC8000},
    {KIND_D2M, {1658880, 1665360}, 0x190000},
    {KIND_D4M, {3317760, 3330720}, 0x320000},
};

const uint32_t signature_at = 0x5F0;
const char signature[] = "CMD FD SERIES   ";
const size_t signature_size = sizeof signature - 1;

const uint32_t table_at = 0x800;
const size_t slot_size = 32;
const size_t slot_type = 2;
const size_t slot_name = 5;
const size_t slot_start = 21;
const size_t slot_blocks = 29;
const uint64_t block_size = 512;
const uint8_t name_pad = 0xA0;

const cmd_shape* shape_of(archive_kind kind) {
    for (const cmd_shape& s : cmd_shapes) {
        if (s.kind == kind) return &s;
    }
    return nullptr;
}

}  // namespace

archive_kind cmd_image_kind(input& in) {
    const long size = input_size(in);
    const input_offset position = read_position(in);
    archive_kind kind = KIND_UNKNOWN;
    for (const cmd_shape& s : cmd_shapes) {
        if (size != s.sizes[0] && size != s.sizes[1]) continue;
        char text[signature_size];
        if (read_at(in, s.system_area + signature_at, text, signature_size) &&
            memcmp(text, signature, signature_size) == 0) {
            kind = s.kind;
        }
        break;
    }
    seek_to(in, position);
    return kind;
}

bool read_cmd_partitions(input& in, archive_kind kind, cmd_partition* table, size_t& count) {
    count = 0;
    const cmd_shape* shape = shape_of(kind);
    if (!shape) return false;
    // The table is 1 KB, read whole.
    uint8_t slots[cmd_partition_slots * slot_size];
    if (!read_at(in, shape->system_area + table_at, slots, sizeof slots)) {
        return false;
    }
    for (size_t k = 1; k < cmd_partition_slots; ++k) {
        const uint8_t* slot = slots + k * slot_size;
        if (slot[slot_type] == CMD_PART_NONE || slot[slot_type] == CMD_PART_SYSTEM) continue;
        cmd_partition& p = table[count++];
        p.slot = static_cast<uint8_t>(k);
        p.type = slot[slot_type];
        memcpy(p.name, slot + slot_name, cmd_partition_name_size);
        p.name_length = 0;
        while (p.name_length < cmd_partition_name_size && p.name[p.name_length] != name_pad &&
               p.name[p.name_length] != 0) {
            ++p.name_length;
        }
        p.start = uint64_t{be24(slot + slot_start)} * block_size;
        p.size = uint64_t{be24(slot + slot_blocks)} * block_size;
    }
    return true;
}

verdict is_cmd_image(const probe_view& v, const kind_rule&) {
    return cmd_image_kind(v.in) == v.kind ? VERDICT_YES : VERDICT_NO;
}
