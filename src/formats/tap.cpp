// TAP files: a tape's pulses as a datasette reads them, listed by the
// headers the C64's ROM saver wrote (the decoding is in tap_blocks.cpp).
//
// File header (offset 0, 20 bytes)    ROM header block (192 bytes)
//   0  12  C64-TAPE-RAW or              0   1  type: 1, 3 program, 4 data
//          C16-TAPE-RAW                           file, 2 data block, 5 end
//  12   1  version (0, 1, 2)            1   2  start address
//  13   1  machine (C64, VIC-20, C16)   3   2  end address, one past the last
//  14   1  video (PAL, NTSC)            5  16  name, padded with blanks
//  15   1  reserved                    21 171  not read
//  16   4  data length (not trusted:
//          the pulses run to the end of the file)
//
// Every block is written twice; the first sound copy counts. A program's
// header is followed by its data block, a data file's header by blocks of
// type 2, each holding 191 bytes of the file. The data are read, as they
// come, only to hash them.
#include <cstdint>
#include <cstring>

#include "formats/cbm.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "formats/tap_blocks.h"
#include "formats/tap_checks.h"
#include "io/bytes.h"
#include "io/input.h"
#include "listing/messages.h"
#include "listing/status.h"

namespace {

const size_t header_size = 20;
const size_t header_version = 12;
const size_t header_machine = 13;
const size_t header_video = 14;
const uint8_t last_version = 2;

const uint32_t rom_header_size = 192;
const size_t rom_type = 0;
const size_t rom_start = 1;
const size_t rom_end = 3;
const size_t rom_name = 5;
const size_t name_size = 16;

const uint8_t type_relocatable = 1;
const uint8_t type_data_block = 2;
const uint8_t type_absolute = 3;
const uint8_t type_data_header = 4;
const uint8_t type_end_of_tape = 5;

// A data block's bytes after its type byte.
const uint32_t data_block_bytes = rom_header_size - 1;

// Every machine and video number with its name; the last of each stands
// for a number of no known meaning.
const size_t machine_count = 3;
const size_t video_count = 2;
#define LUMBO_TAPE_FACTS(machine, shown)                                              \
    {{machine, "pal", shown, "PAL"}, {machine, "ntsc", shown, "NTSC"},                   \
     {machine, nullptr, shown, "unknown video"}}
const tape_summary_facts tape_facts[machine_count + 1][video_count + 1] = {
    LUMBO_TAPE_FACTS("c64", "C64"),
    LUMBO_TAPE_FACTS("vic20", "VIC-20"),
    LUMBO_TAPE_FACTS("c16", "C16"),
    LUMBO_TAPE_FACTS(nullptr, "unknown machine"),
};
#undef LUMBO_TAPE_FACTS

const tape_summary_facts& facts_of(uint8_t machine, uint8_t video) {
    return tape_facts[machine < machine_count ? machine : machine_count]
                     [video < video_count ? video : video_count];
}

// The walk over the block pairs: what the next block is expected to be,
// and the data file whose blocks are being counted.
struct tape_walk {
    listing_output& out;
    listing_summary& summary;
    int status;
    bool expect_data;     // a program's data block comes next
    bool expected_known;  // its length is known
    uint32_t expected_length;
    bool data_file_open;
    uint8_t data_header[tap_kept_bytes];
    uint64_t data_header_offset;
    uint32_t data_blocks;
    tap_checks& checks;
    // With --hash a program waits for its data block, and a data file's
    // blocks are hashed as they come.
    bool hashing = false;
    bool program_pending = false;
    uint8_t program_header[tap_kept_bytes] = {};
    uint64_t program_offset = 0;
    uint32_t program_length = 0;
    data_hash file_hash;
    const char* file_fault = nullptr;  // why the data file has no digests
};

const char* const missing_data = "its data block is missing";
const char* const damaged_data = "both copies of a data block fail their checksum";

// The entry of a header; with --hash its digests, or why there are none.
void list_header(tape_walk& walk, const uint8_t* header, uint64_t offset, const char* type,
                 uint32_t length, const data_digests* digests = nullptr,
                 const char* why = nullptr) {
    const uint32_t whole_blocks = blocks_down_plus_one(length);
    const tape_entry_facts facts{le16(header + rom_start), le16(header + rom_end), offset};
    listing_entry e;
    e.raw_name = header + rom_name;
    e.raw_length = name_size;
    e.type = type;
    e.length = length;
    e.blocks = static_cast<uint16_t>(whole_blocks > UINT16_MAX ? UINT16_MAX : whole_blocks);
    e.now = e.blocks;
    e.tape = &facts;
    e.digests = digests;
    if (walk.hashing && !digests) tell_no_digests(walk.out, e.raw_name, e.raw_length, why);
    emit_entry(walk.out, e);
    count_entry(walk.summary, e.length, e.blocks, 0);
}

// A data file is listed once its blocks are counted, when anything else
// follows them.
void close_data_file(tape_walk& walk) {
    if (!walk.data_file_open) return;
    walk.data_file_open = false;
    data_digests digests;
    const bool hashed = walk.hashing && !walk.file_fault;
    if (hashed) walk.file_hash.finish(digests);
    list_header(walk, walk.data_header, walk.data_header_offset, "SEQ",
                walk.data_blocks * data_block_bytes, hashed ? &digests : nullptr,
                walk.file_fault);
}

// A program waiting for its data block is listed with the block's bytes
// after its load address, or without digests when `data` is null.
void close_program(tape_walk& walk, const tap_block* data, const char* why) {
    if (!walk.program_pending) return;
    walk.program_pending = false;
    list_header(walk, walk.program_header, walk.program_offset, "PRG", walk.program_length,
                data ? &data->digests : nullptr, why);
}

// `after_pilot`: the block follows the one before it as the ROM writes a
// program's data after its header, with only a pilot between.
void take_sound(tape_walk& walk, const tap_block& block, bool after_pilot) {
    const uint32_t payload = block.length - 1;
    const uint8_t type = block.kept[rom_type];
    const bool header_shaped =
        payload == rom_header_size && (type == type_relocatable || type == type_absolute ||
                                       type == type_data_header || type == type_end_of_tape);
    if (walk.expect_data) {
        walk.expect_data = false;
        // A program's data block, unless it is a header where the data
        // should have been (turbo-loaded data leaves none): of another
        // length than the data, or of its length after other pulses.
        if (!header_shaped ||
            (walk.expected_known && payload == walk.expected_length && after_pilot)) {
            walk.checks.data_found();
            close_program(walk, &block, nullptr);
            return;
        }
        walk.checks.data_missing();
        close_program(walk, nullptr, missing_data);
    }
    if (payload == rom_header_size && type == type_data_block) {
        if (walk.data_file_open) {
            ++walk.data_blocks;
            if (walk.hashing) walk.file_hash.update(block.kept + 1, data_block_bytes);
        }
        return;
    }
    close_data_file(walk);
    if (!header_shaped || type == type_end_of_tape) return;
    if (type == type_data_header) {
        walk.data_file_open = true;
        memcpy(walk.data_header, block.kept, sizeof walk.data_header);
        walk.data_header_offset = block.offset;
        walk.data_blocks = 0;
        walk.file_hash = data_hash();
        walk.file_fault = nullptr;
        return;
    }
    const uint8_t* header = block.kept;
    const uint16_t data_length =
        static_cast<uint16_t>(le16(header + rom_end) - le16(header + rom_start));
    // The load address counted, as for a T64 entry.
    const uint16_t length = static_cast<uint16_t>(data_length + 2);
    if (walk.hashing) {
        walk.program_pending = true;
        memcpy(walk.program_header, header, sizeof walk.program_header);
        walk.program_offset = block.offset;
        walk.program_length = length;
    } else {
        list_header(walk, header, block.offset, "PRG", length);
    }
    walk.checks.program_header(header + rom_name, name_size, block.offset);
    walk.expect_data = true;
    walk.expected_known = true;
    walk.expected_length = data_length;
}

bool is_data_block(const tap_block* b) {
    return b && b->length != 0 && b->first_sound && b->kept[rom_type] == type_data_block;
}

// A copy whose bytes were all framed, as many as a header's and its
// checksum: a header, however damaged, unless a block of that size is due.
bool header_sized(const tap_block* b) {
    return b && b->closed && b->length == rom_header_size + 1;
}

// One block as its copies give it: the first copy when it is sound, else
// the repeat; either may be missing.
void take_pair(tape_walk& walk, const tap_block* first, const tap_block* repeat) {
    const tap_block* sound = first && tap_block_sound(*first)     ? first
                             : repeat && tap_block_sound(*repeat) ? repeat
                                                                  : nullptr;
    // The repeat follows its first copy; what came before the pair is told
    // by the first.
    const bool after_pilot = first ? first->after_pilot : repeat && repeat->after_pilot;
    if (sound) {
        take_sound(walk, *sound, after_pilot);
        return;
    }
    // Where a program's data is due, a damaged block is that data, unless
    // it is a header's size and the data is not, or other pulses came first.
    const uint64_t offset = first ? first->offset : repeat->offset;
    if (walk.expect_data) {
        walk.expect_data = false;
        const bool sized = header_sized(first) || header_sized(repeat);
        if (!sized ||
            (walk.expected_known && walk.expected_length == rom_header_size && after_pilot)) {
            walk.checks.block_failed(offset, true);
            close_program(walk, nullptr, damaged_data);
            return;
        }
        walk.checks.data_missing();
        close_program(walk, nullptr, missing_data);
    }
    if (walk.data_file_open && (is_data_block(first) || is_data_block(repeat))) {
        ++walk.data_blocks;
        walk.checks.block_failed(offset, false);
        walk.file_fault = damaged_data;
        return;
    }
    close_data_file(walk);
    walk.checks.block_failed(offset, false);
    tell_damaged_tape_header(walk.out);
    walk.status = STATUS_READ_FAILED;
    // Whatever it was, the data of a program may follow it.
    walk.expect_data = true;
    walk.expected_known = false;
}

}  // namespace

int read_tap_dir(input& in, archive_kind, listing_summary& summary, listing_output& out) {
    summary = listing_summary{};
    uint8_t header[header_size];
    if (!read_at(in, 0, header, header_size)) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    const uint8_t version = header[header_version];
    if (version > last_version) return STATUS_UNSUPPORTED;
    summary.version = plain_version(version);
    summary.tape = &facts_of(header[header_machine], header[header_video]);
    out.archive_header(summary);

    tap_checks checks(out);
    tape_walk walk{out,    summary, STATUS_LISTED, false, false, 0,           false, {},
                   0,      0,       checks,        out.wants_data(), false, {}, 0,
                   0,      data_hash(), nullptr};
    tap_decoder decoder;
    tap_decoder_start(decoder, in, version);
    decoder.hashing = walk.hashing;
    // The first copy waits for its repeat; two sound copies of different
    // lengths are copies of different blocks.
    tap_block first, next;
    bool first_waiting = false;
    while (tap_next_block(decoder, next)) {
        if (!next.repeat) {
            if (first_waiting) take_pair(walk, &first, nullptr);
            first = next;
            first_waiting = true;
            continue;
        }
        if (first_waiting && (!tap_block_sound(first) || !tap_block_sound(next) ||
                              first.length == next.length)) {
            take_pair(walk, &first, &next);
        } else {
            if (first_waiting) take_pair(walk, &first, nullptr);
            take_pair(walk, nullptr, &next);
        }
        first_waiting = false;
    }
    if (first_waiting) take_pair(walk, &first, nullptr);
    if (walk.expect_data) checks.data_missing();
    close_program(walk, nullptr, missing_data);
    close_data_file(walk);
    count_now_as_blocks(summary);
    if (input_error(in) != 0) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    return walk.status;
}

verdict is_tap(const probe_view& v, const kind_rule& rule) {
    return probe_matches(v.probe, rule) && v.probe[header_version] <= last_version ? VERDICT_YES
                                                                                 : VERDICT_NO;
}
