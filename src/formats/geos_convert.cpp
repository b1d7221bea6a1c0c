// GEOS Convert files (.cvt): one GEOS file out of a disk, its sectors laid
// end to end without their links, 254 bytes each, as Convert and
// cbmconvert write it. One entry: the directory entry's name, type and
// blocks, its length as a disk gives the file (formats/disk_geos.h).
//
// Block 0 (offset 0)                    Block 2 of a VLIR file (offset 508)
//   0   1  type byte, as on the disk      0 254  the record block's pairs,
//   1   2  first track/sector (zeroed)           each record's block count
//   3  16  name, padded with 0xA0                and its last block's last
//  19   2  info track/sector (zeroed)            byte's position in place of
//  21   1  structure: 0 sequential, 1 VLIR       its track and sector
//  22   1  GEOS type
//  23   5  date                         Then the data: a sequential file's
//  28   2  blocks, info and record        from 508 on, a VLIR file's
//          block included                 records' blocks from 762 on,
//  30  28  "PRG formatted GEOS file V1.0"  in order, the file's last block
//          (VLIR) or "SEQ formatted ..."   cut to its length
//  58 196  zeros
// Block 1 (offset 254): the info block after its link.
#include <cstdint>
#include <cstring>

#include "formats/cbm.h"
#include "formats/cbm_directory.h"
#include "formats/disk_geos.h"
#include "formats/disk_walk.h"
#include "formats/names.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "io/bytes.h"
#include "io/input.h"
#include "listing/messages.h"
#include "listing/status.h"

namespace {

using cbm_directory::entry_blocks;
using cbm_directory::entry_name;
using cbm_directory::entry_type;
using cbm_directory::type_bits;
using cbm_directory::type_closed;
using cbm_directory::type_locked;

const size_t entry_size = 30;
const size_t signature_at = 30;
const char vlir_signature[] = "PRG formatted GEOS file V1.0";
const char sequential_signature[] = "SEQ formatted GEOS file V1.0";
const size_t signature_size = sizeof vlir_signature - 1;

// The blocks before a sequential file's data (the directory entry's and the
// info block's), and before a VLIR file's records (the record block's too).
const uint32_t sequential_data_at = 2 * cbm_block_bytes;
const uint32_t record_block_at = 2 * cbm_block_bytes;
const uint32_t records_at = 3 * cbm_block_bytes;

bool has_signature(const uint8_t* text) {
    return memcmp(text, vlir_signature, signature_size) == 0 ||
           memcmp(text, sequential_signature, signature_size) == 0;
}

// A record's count byte holds its blocks modulo 256: cbmconvert writes a
// longer record whole, its count wrapped.
const uint32_t count_wraps_at = 256;

// The data bytes of the records, and the bytes of the file they take: every
// record's blocks whole but the file's last block, cut after its last byte.
// When the file holds the records' blocks and a whole number of 256 blocks
// more, a count has wrapped, and those blocks are the records' data too.
// False for a record block that cannot be read.
bool vlir_records(input& in, uint64_t file_size, uint32_t& length, uint64_t& extent) {
    uint8_t pairs[2 * vlir_record_pairs];
    if (!read_at(in, record_block_at, pairs, sizeof pairs)) return false;
    uint32_t blocks = 0;
    uint8_t last = 0;
    length = 0;
    each_vlir_record(pairs, [&](uint8_t count, uint8_t last_byte) {
        length += chain_bytes(count, last_byte);
        blocks += count;
        last = last_byte;
        return true;
    });
    extent = records_at + uint64_t{chain_bytes(blocks, last)};
    if (blocks == 0 || file_size <= extent) return true;
    // 127 records of at most 255 blocks each, and the file's bounded size:
    // the blocks it holds fit in 32 bits, and so does their data.
    const uint64_t held = (file_size - records_at + cbm_block_bytes - 1) / cbm_block_bytes;
    const uint64_t more = held - blocks;
    if (more % count_wraps_at == 0 && held <= UINT16_MAX) {
        length += static_cast<uint32_t>(more) * cbm_block_bytes;
        extent += more * cbm_block_bytes;
    }
    return true;
}

}  // namespace

verdict is_geos_convert(const probe_view& v, const kind_rule&) {
    // The probe holds the signature's first two letters.
    if (v.probe[signature_at + 1] != 'R' && v.probe[signature_at + 1] != 'E') return VERDICT_NO;
    const input_offset position = read_position(v.in);
    uint8_t text[signature_size];
    const bool found = read_at(v.in, signature_at, text, sizeof text) && has_signature(text);
    seek_to(v.in, position);
    return found ? VERDICT_YES : VERDICT_NO;
}

int read_cvt_dir(input& in, archive_kind, listing_summary& summary, listing_output& out) {
    summary = listing_summary{};
    uint8_t record[entry_size];
    if (!read_at(in, 0, record, sizeof record)) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    const int64_t size = input_size(in);
    const uint64_t file_size = size > 0 ? static_cast<uint64_t>(size) : 0;
    int status = STATUS_LISTED;
    uint32_t length = 0;
    uint64_t extent = sequential_data_at;
    if (geos_vlir(record)) {
        if (!vlir_records(in, file_size, length, extent)) {
            report_io_failure(in, out);
            return STATUS_READ_FAILED;
        }
    } else if (file_size > sequential_data_at) {
        const uint64_t data = file_size - sequential_data_at;
        length = data > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(data);
    }
    // A file cut short of its data is damaged, as a broken chain on a disk.
    if (file_size < extent) {
        tell_unexpected_end(out);
        status = STATUS_READ_FAILED;
        length = 0;
    }
    const uint8_t type = record[entry_type];
    disk_entry_facts facts{(type & type_closed) != 0, (type & type_locked) != 0,
                           geos_type_name(record), geos_vlir(record), nullptr, nullptr, 0};
    const uint16_t blocks = le16(record + entry_blocks);
    emit_disk_entry(out, record + entry_name, cbm_type_names[type & type_bits], length, blocks,
                    facts);
    count_entry(summary, length, blocks, blocks);
    return status;
}
