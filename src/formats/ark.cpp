// Arkive archives: a count, a directory of 29-byte records, then the files'
// data in 254-byte CBM blocks, read only to hash them. There is no
// signature (see is_arkive).
//
// File                                   Record (offset 1 + 29 * k)
//   0       1  n, the number of records    0   1  CBM file type, bit 7: closed
//   1  29 * n  the records                 1   1  position of the last byte in
//   D  ..      the files' data in                 the last block
//              directory order, from D,    2  16  name, padded with 0xA0
//              the first multiple of 254  18   9  REL data (record length, ...)
//              not below 1 + 29 * n       27   2  blocks, as a disk directory
//                                                 counts them
//
// A file's data takes its blocks. A REL file's blocks count its side sectors
// (one per 120 data blocks, so ss = ceil(blocks / 121)), of which only the
// last is stored, behind the data: it takes blocks - ss + 1 blocks.
#include "formats/ark.h"

#include <cstdint>

#include "formats/cbm.h"
#include "formats/names.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "io/bytes.h"
#include "listing/messages.h"
#include "listing/status.h"

namespace {

const size_t record_size = 29;
const size_t record_type = 0;
const size_t record_last = 1;
const size_t record_name = 2;
const size_t record_blocks = 27;
const size_t name_size = 16;
const uint8_t name_pad = 0xA0;

const uint8_t type_closed = 0x80;
const uint8_t type_bits = 0x07;
const uint8_t type_rel = 4;  // DEL, SEQ, PRG and USR are 0 to 3

const uint32_t blocks_per_side_sector = 121;  // one side sector and its 120 blocks

uint8_t file_type(const uint8_t* record) { return record[record_type] & type_bits; }

// The blocks that hold the file's bytes: a REL file's without its side sectors.
uint32_t data_blocks(const uint8_t* record) {
    const uint32_t blocks = le16(record + record_blocks);
    if (file_type(record) != type_rel) return blocks;
    return blocks - (blocks + blocks_per_side_sector - 1) / blocks_per_side_sector;
}

// The blocks the record's data takes in the archive.
uint32_t stored_blocks(const uint8_t* record) {
    const uint32_t blocks = le16(record + record_blocks);
    if (file_type(record) != type_rel || blocks == 0) return blocks;
    return data_blocks(record) + 1;
}

// As for a disk chain: the last block holds its last-byte position less one
// bytes. A file of no data blocks holds none, and so does a last block
// whose position is 0 or 1 (which recognition never lets through).
uint32_t record_length(const uint8_t* record) {
    return chain_bytes(data_blocks(record), record[record_last]);
}

uint32_t data_start(uint32_t count) {
    const uint32_t text = 1 + record_size * count;
    return (text + cbm_block_bytes - 1) / cbm_block_bytes * cbm_block_bytes;
}

size_t name_length(const uint8_t* field) {
    size_t n = 0;
    while (n < name_size && field[n] != 0 && field[n] != name_pad) ++n;
    return n;
}

// The sum of the records' stored blocks, or -1 when a record is missing or
// fails the checks of is_arkive.
int64_t checked_blocks(input& in, int count) {
    int64_t blocks = 0;
    uint8_t record[record_size];
    for (int k = 0; k < count; ++k) {
        if (!read_exact(in, record, record_size)) return -1;
        if (!(record[record_type] & type_closed) || file_type(record) > type_rel) return -1;
        if (record[record_last] < 2) return -1;
        blocks += stored_blocks(record);
    }
    return blocks;
}

}  // namespace

bool is_arkive(input& in) {
    const input_offset position = read_position(in);
    seek_to(in, 0);
    const int count = read_byte(in);
    const int64_t blocks = count > 0 ? checked_blocks(in, count) : -1;
    const long size = blocks >= 0 ? input_size(in) : -1;
    seek_to(in, position);
    if (size < 0) return false;
    // The file ends inside the data's last block: after the start of that
    // block (start + (blocks - 1) * 254 < size) and not past its end.
    const int64_t data_end =
        int64_t{data_start(static_cast<uint32_t>(count))} + blocks * cbm_block_bytes;
    return size <= data_end && data_end < int64_t{size} + cbm_block_bytes;
}

int read_ark_dir(input& in, archive_kind, listing_summary& summary, listing_output& out) {
    summary = listing_summary{};
    seek_to(in, 0);
    const int count = read_byte(in);
    const long size = count < 0 ? -1 : input_size(in);
    if (size < 0) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    // The walk reads at most 255 records; the data offsets only grow.
    uint64_t offset = data_start(static_cast<uint32_t>(count));
    int status = STATUS_LISTED;
    uint8_t record[record_size];
    for (int k = 0; k < count; ++k) {
        if (!read_exact(in, record, record_size)) {
            if (status == STATUS_LISTED) report_io_failure(in, out);  // told once, like a cut
            status = STATUS_READ_FAILED;
            break;
        }
        uint32_t length = record_length(record);
        // A file cut short inside a record's bytes: the record is listed with
        // nothing in it, and so is every later one. A record of no bytes
        // lacks none, wherever its data would begin.
        if (length > 0 && offset + length > static_cast<uint64_t>(size)) {
            if (status == STATUS_LISTED) tell_unexpected_end(out);
            status = STATUS_READ_FAILED;
            length = 0;
        }
        listing_entry e;
        e.raw_name = record + record_name;
        e.raw_length = name_length(record + record_name);
        e.type = cbm_type_names[file_type(record)];
        e.length = length;
        e.blocks = le16(record + record_blocks);
        e.now = e.blocks;
        data_digests digests;
        if (length == record_length(record)) {
            digest_span(in, offset, length, out, e, digests);
        } else if (out.wants_data()) {
            tell_no_digests(out, e.raw_name, e.raw_length, "the data are cut short");
        }
        emit_entry(out, e);
        count_entry(summary, e.length, e.blocks, e.now);
        offset += uint64_t{stored_blocks(record)} * cbm_block_bytes;
    }
    return status;
}
