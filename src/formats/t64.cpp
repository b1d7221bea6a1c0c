// T64 tape images: a 64-byte header, then a directory of 32-byte records,
// then the data of the files (read only to hash them).
//
// Header (offset 0, 64 bytes)        Record (offset 64 + 32 * k, 32 bytes)
//   0  32  signature text              0   1  entry type (0: a free slot)
//  32   1  minor version               1   1  file type number
//  33   1  major version               2   2  start address
//  34   2  entry count                 4   2  end address
//  36   4  not read                    6   2  not used
//  40  24  tape name, padded
//                                      8   4  offset of the file's data
//                                     12   4  not used
//                                     16  16  name, padded
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/cbm.h"
#include "formats/names.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "formats/t64_checks.h"
#include "io/bytes.h"
#include "io/input.h"
#include "listing/status.h"

namespace {

const size_t header_size = 64;
const size_t header_minor = 32;
const size_t header_major = 33;
const size_t header_count = 34;
const size_t header_tape_name = 40;

const size_t record_size = 32;
const size_t record_entry_type = 0;
const size_t record_file_type = 1;
const size_t record_start = 2;
const size_t record_end = 4;
const size_t record_data_offset = 8;
const size_t record_name = 16;
const size_t name_size = 16;
// A normal tape file; other entry types (memory snapshots) hold no program
// of the record's addresses.
const uint8_t entry_normal = 1;

const char* const t64_type_names[8] = {"SEQ", "PRG", "?2?", "?3?",
                                       "?4?", "?5?", "?6?", "?7?"};

// Many tools store the disk directory's type byte (0x82 for a program)
// instead of a tape type number; bit 7 tells them apart.
const char* t64_type_name(uint8_t number) {
    if (number < 8) return t64_type_names[number];
    if (number & 0x80) return cbm_type_names[number & 7];
    return "???";
}

// The stored name up to its first zero byte, and its cleaned form.
void read_tape_name(const uint8_t* field, tape_name_facts& facts) {
    facts.present = true;
    memcpy(facts.raw_name, field, tape_name_size);
    const void* zero = memchr(field, 0, tape_name_size);
    facts.name_length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - field)
                             : tape_name_size;
    memcpy(facts.name, field, facts.name_length);
    facts.name[facts.name_length] = '\0';
    clean_name(facts.name);
}

// Where each used record's data begins, in order, and the file's end: the
// bounds of every entry's data, for the digests. Reads the directory once
// more and puts the read position back.
std::vector<uint64_t> data_bounds(input& in, uint16_t count) {
    std::vector<uint64_t> bounds;
    const input_offset position = read_position(in);
    uint8_t record[record_size];
    for (uint16_t k = 0; k < count && read_exact(in, record, record_size); ++k) {
        if (record[record_entry_type] != 0) bounds.push_back(le32(record + record_data_offset));
    }
    const int64_t size = input_size(in);
    bounds.push_back(size > 0 ? static_cast<uint64_t>(size) : 0);
    std::sort(bounds.begin(), bounds.end());
    seek_to(in, position);
    return bounds;
}

// The bytes of an entry's data: its end less its start, cut where the next
// entry's data or the file begins, as extracting tools cut a wrong end
// address.
uint64_t data_length(const std::vector<uint64_t>& bounds, const tape_entry_facts& facts) {
    const uint64_t stated = static_cast<uint16_t>(facts.end - facts.start);
    const auto next = std::upper_bound(bounds.begin(), bounds.end(), uint64_t{facts.offset});
    const uint64_t room = next == bounds.end() ? 0 : *next - facts.offset;
    return stated < room ? stated : room;
}

}  // namespace

int read_t64_dir(input& in, archive_kind, listing_summary& summary, listing_output& out) {
    summary = listing_summary{};
    uint8_t header[header_size];
    if (!read_at(in, 0, header, header_size)) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    summary.version = major_minor_version(header[header_major], header[header_minor]);
    read_tape_name(header + header_tape_name, summary.tape_name);
    out.archive_header(summary);
    // The count bounds the walk, which also ends silently at the end of the
    // directory; the files are the records listed.
    uint16_t remaining = le16(header + header_count);
    const std::vector<uint64_t> bounds =
        out.wants_data() ? data_bounds(in, remaining) : std::vector<uint64_t>();

    const bool checks = out.checks();
    std::vector<t64_data_record> records;
    uint8_t record[record_size];
    while (remaining != 0 && read_exact(in, record, record_size)) {
        --remaining;
        // Images are made with room for more files than they hold; an
        // unused slot is no file.
        if (record[record_entry_type] == 0) continue;
        const tape_entry_facts facts{le16(record + record_start), le16(record + record_end),
                                     le32(record + record_data_offset)};
        listing_entry e;
        e.raw_name = record + record_name;
        e.raw_length = name_size;
        e.type = t64_type_name(record[record_file_type]);
        e.length = static_cast<uint16_t>(le16(record + record_end) - le16(record + record_start) + 2);
        e.blocks = static_cast<uint16_t>(blocks_down_plus_one(e.length));
        e.now = e.blocks;
        e.tape = &facts;
        // As a .prg: the load address, then the program's bytes.
        data_digests digests;
        if (out.wants_data()) {
            digest_span(in, facts.offset, data_length(bounds, facts), out, e, digests,
                        record + record_start, 2);
        }
        emit_entry(out, e);
        count_entry(summary, e.length, e.blocks, e.now);
        if (checks && record[record_entry_type] == entry_normal) {
            records.emplace_back();
            t64_data_record& r = records.back();
            keep_name(record + record_name, name_size, r.name);
            r.offset = facts.offset;
            r.length = static_cast<uint16_t>(facts.end - facts.start);
        }
    }
    if (checks) {
        const int64_t size = input_size(in);
        check_t64(records, size > 0 ? static_cast<uint64_t>(size) : 0, out);
    }
    return STATUS_LISTED;
}
