// C64 ARC archives, plain or behind a self-dissolving (SDA) stub for the C64
// or the C128. The stub is a one-line BASIC program, SYS into 6502 code that
// knows the address where the ARC data begins.
//
// Stub (offset 0 of an SDA file; the 32 bytes are read again as the probe)
//   0   2  load address: the memory address of file offset 2
//   2   2  BASIC link (not read)
//   4   2  BASIC line number, shown as the version
//   6  10  SYS(2063) or SYS(7183) and the end of the program
//  16  16  the first bytes of the 6502 code:
//            C64, first stub:  16 A9 lo  18 85 FD  20 A9 hi
//            C64, second stub: 26 A9 lo  28 85 2F  30 A9 hi
//            C64, third stub:  26 4C jump address (27..28)
//            C128 stub:        16 4C jump address (17..18)
//          the code at a jump address begins A9 lo xx xx A9 hi
//
// Entry (at the ARC data, then blocks * 254 bytes further on each)
//   0   1  magic, 02
//   1   1  method
//   2   2  checksum
//   4   3  length before packing
//   7   1  blocks the entry fills inside the archive, header included
//   8   1  not read
//   9   1  CBM type letter
//  10   1  name length n
//  11   n  name, no terminator
#include <cstdint>
#include <cstdio>
#include <memory>

#include "formats/arc_unpack.h"
#include "formats/cbm.h"
#include "formats/member_checks.h"
#include "formats/names.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "io/bytes.h"
#include "io/input.h"
#include "listing/status.h"

namespace {

const size_t probe_load_address = 0;
const size_t probe_line_number = 4;
// The load address is the memory address of this file offset.
const uint16_t program_offset = 2;

// Where the stub keeps the two address bytes: either in the probe itself or
// in the code at the address of a jump whose operand the probe holds.
struct stub_layout {
    archive_kind kind;
    bool through_jump;
    size_t jump_operand;  // probe offset of the jump address
    size_t low;           // offset of the low byte, in the probe or the code
    size_t high;          // offset of the high byte, likewise
};

// The code at a jump address: LDA #lo, a two-byte store, LDA #hi.
const size_t jump_code_size = 6;
const size_t jump_code_low = 1;
const size_t jump_code_high = 5;

const stub_layout stub_layouts[] = {
    {KIND_SDA_C64_A, false, 0, 17, 21},
    {KIND_SDA_C64_B, false, 0, 27, 31},
    {KIND_SDA_C64_C, true, 27, jump_code_low, jump_code_high},
    {KIND_SDA_C128, true, 17, jump_code_low, jump_code_high},
};

const size_t header_size = 11;
const size_t header_magic = 0;
const size_t header_method = 1;
const size_t header_checksum = 2;
const size_t header_length = 4;
const size_t header_blocks = 7;
const size_t header_type = 9;
const size_t header_name_length = 10;
const uint8_t arc_magic = 0x02;

// Longer names are cut; where the next entry lies does not depend on it.
const size_t name_size = 16;


const char* const arc_method_names[] = {
    "Stored", "Packed", "Squeezed", "Crunched", "Squashed", "?5", "?6", "?7", "?8",
};
const unsigned method_count = sizeof arc_method_names / sizeof arc_method_names[0];

// Room for "?" and a method byte of up to three digits.
const size_t method_text_size = 5;

// The file offset of a stub address. The wrap modulo 65536 is deliberate:
// it is what the C64 does with the same sum.
uint16_t stub_offset(uint16_t address, uint16_t load_address) {
    return static_cast<uint16_t>(address - load_address + program_offset);
}

// The file offset of the first entry header; 0 for a plain archive.
uint16_t find_start_offset(input& in, archive_kind kind, const uint8_t* probe) {
    const stub_layout* layout = nullptr;
    for (const stub_layout& l : stub_layouts) {
        if (l.kind == kind) layout = &l;
    }
    if (!layout) return 0;

    const uint16_t load_address = le16(probe + probe_load_address);
    const uint8_t* operands = probe;
    // Bytes at the jump address that cannot be read count as 0.
    uint8_t code[jump_code_size] = {};
    if (layout->through_jump) {
        const uint16_t jump = le16(probe + layout->jump_operand);
        seek_to(in, stub_offset(jump, load_address));
        read_some(in, code, jump_code_size);
        operands = code;
    }
    const uint8_t address[2] = {operands[layout->low], operands[layout->high]};
    return stub_offset(le16(address), load_address);
}

const char* method_name(uint8_t method, char* text) {
    if (method < method_count) return arc_method_names[method];
    snprintf(text, method_text_size, "?%u", unsigned{method});
    return text;
}

// A member's blocks, header included, as the walk steps over them: a count
// of one byte.
const size_t member_room = 255 * cbm_block_bytes;

bool hash_unpacked(const uint8_t* bytes, size_t n, void* ctx) {
    static_cast<data_hash*>(ctx)->update(bytes, n);
    return true;
}

// The digests of the unpacked bytes of the member at `position`, which
// fills `blocks` blocks, its checksum checked; null, told why, when they
// cannot be had. Data that unpack short, break or fail their checksum set
// the status to 2.
const data_digests* digest_member(input& in, listing_output& out, int32_t position,
                                  uint8_t blocks, const listing_entry& e, uint8_t* room,
                                  data_digests& digests, int& status) {
    seek_to(in, static_cast<input_offset>(position));
    const size_t got = read_some(in, room, size_t{blocks} * cbm_block_bytes);
    arc_header h{};
    const char* why = "the header is not known";
    bool damaged = false;
    if (arc_read_header(room, got, h)) {
        data_hash hash;
        arc_unpacked result{};
        switch (arc_unpack(room + h.size, got - h.size, h, hash_unpacked, &hash, result)) {
            case ARC_UNPACKED:
                if (arc_check_matches(result)) {
                    hash.finish(digests);
                    return &digests;
                }
                why = "the unpacked data fail their checksum";
                damaged = true;
                break;
            case ARC_DATA_SHORT: why = "the data unpack short"; damaged = true; break;
            case ARC_DATA_DAMAGED: why = "the packed data are damaged"; damaged = true; break;
            default: why = "the method is not known"; break;
        }
    }
    if (damaged) status = STATUS_READ_FAILED;
    tell_no_digests(out, e.raw_name, e.raw_length, why);
    return nullptr;
}

}  // namespace

int read_arc_dir(input& in, archive_kind kind, listing_summary& summary, listing_output& out) {
    summary = listing_summary{};
    uint8_t probe[probe_size];
    if (!read_at(in, 0, probe, probe_size)) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    const uint16_t start_offset = find_start_offset(in, kind, probe);
    if (kind != KIND_ARC) {
        // The line number's last digit is the minor number: line 15 is 1.5.
        const uint16_t line = le16(probe + probe_line_number);
        summary.version = major_minor_version(line / 10, line % 10);
        summary.stub_blocks =
            static_cast<int16_t>(blocks_at_least_one(start_offset));
    }
    seek_to(in, start_offset);

    // Every step moves at least one block forward, and positions stay inside
    // what a signed 32-bit offset can name; the end of the file ends the walk
    // long before that.
    const int32_t last_position = INT32_MAX;
    int32_t position = start_offset;
    uint8_t header[header_size];
    char name[name_size];
    char method_text[method_text_size];
    // Only with --hash: the bytes of one member, and what their unpacking found.
    std::unique_ptr<uint8_t[]> room;
    int status = STATUS_LISTED;
    while (read_exact(in, header, header_size) && header[header_magic] == arc_magic) {
        size_t name_length = header[header_name_length];
        if (name_length > name_size) name_length = name_size;
        // A name cut short by the end of the file is what could be read.
        const size_t name_read = read_some(in, name, name_length);

        const uint8_t now = header[header_blocks];
        listing_entry e;
        e.raw_name = reinterpret_cast<const uint8_t*>(name);
        e.raw_length = name_read;
        e.type = type_letter_name(header[header_type]);
        e.length = le24(header + header_length);
        e.blocks = static_cast<uint16_t>(blocks_at_least_one(e.length));
        e.method = method_name(header[header_method], method_text);
        // The divisor rounds down plus one, so whole multiples of 254 count
        // one block more here than in `blocks`.
        e.sf = static_cast<int16_t>(
            100 - int32_t{now} * 100 / static_cast<int32_t>(blocks_down_plus_one(e.length)));
        e.now = now;
        e.check = int32_t{le16(header + header_checksum)};
        data_digests digests;
        if (out.wants_data()) {
            if (!room) room.reset(new uint8_t[member_room]);
            e.digests = digest_member(in, out, position, now, e, room.get(), digests, status);
        }
        emit_entry(out, e);
        count_entry(summary, e.length, e.blocks, e.now);
        if (out.checks()) {
            kept_name kept;
            keep_name(e.raw_name, e.raw_length, kept);
            check_arc_member(in, static_cast<uint64_t>(position), now, kept, out);
        }

        // A block count of 0 would leave the walk on the same header.
        const int32_t step = int32_t{now} * int32_t{cbm_block_bytes};
        if (step == 0 || position > last_position - step) break;
        position += step;
        seek_to(in, static_cast<input_offset>(position));
    }
    return status;
}
