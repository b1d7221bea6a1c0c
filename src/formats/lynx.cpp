// Lynx archives: a directory written as lines of text, each ended by a CR,
// then the files' data in 254-byte CBM blocks. The directory is read with the
// formatted-input matcher; the data is never read.
//
// File                                  Directory text, one line each
//   0      95  BASIC loader (only in      signature   first word, "LYNX" or "*LYNX",
//              the loader kind)                       the version word (a Roman
//   0 / 95 ..  directory text                         numeral), any text
//   k * 254 .. the files' data, B blocks  file count  N, any text
//              each in directory order,   N times:    name: its first 16 characters
//              k the first multiple of                B: the entry's blocks of data
//              254 not before the end of              type: one CBM type letter
//              the directory text                     L: the last block holds L - 1
//                                                     bytes; some packers leave
//                                                     it out on the last entry
//                                                     below version X
#include <cstdint>
#include <cstring>

#include "formats/cbm.h"
#include "formats/lynx.h"
#include "formats/names.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "formats/text_scan.h"
#include "io/bytes.h"
#include "io/input.h"
#include "listing/messages.h"
#include "listing/status.h"

namespace {

const uint32_t loader_size = 95;
const int32_t block_bytes = static_cast<int32_t>(cbm_block_bytes);

// Only the first 9 characters of a longer version word count.
const size_t version_word_size = 9;
// The name pattern below keeps the same 16 characters.
const size_t name_size = 16;
const size_t type_size = 1;

// From this version on, the last entry carries its own last-block line too.
const int16_t last_line_version = 10;

// The signature line, in the order tried for the plain kind; the loader kind
// tries its own star form first. Archives of either kind carry either form,
// and some the form of another packer. The other packers' forms exclude each
// other, so their order only decides which failure is told.
const char* const plain_signature = " %*s LYNX %s %*[^\r]";
const char* const loader_signature = " %*s *LYNX %s %*[^\r]";
const char* const ultra_signature = " %*s *ULTRA-LYNX %s %*[^\r]";
const char* const star_signature = " %*s *STAR LYNX %s %*[^\r]";
const size_t signature_tries = 4;

const char* const number_line = "%d%*[^\r]\r";
// The same without the blanks after the CR, so that the CR can be checked.
const char* const number_before_cr = "%d%*[^\r]";
const char* const name_line = "%16[^\r]%*[^\r]\r";
const char* const type_line = "%1s%*[^\r]";

int16_t low16(int32_t value) {
    const uint16_t low = static_cast<uint16_t>(static_cast<uint32_t>(value));
    return low <= INT16_MAX ? static_cast<int16_t>(low)
                            : static_cast<int16_t>(int32_t{low} - 65536);
}

// The signed reading of a 32-bit pattern, for sums that may wrap.
int32_t as_int32(uint32_t pattern) {
    return pattern <= static_cast<uint32_t>(INT32_MAX)
               ? static_cast<int32_t>(pattern)
               : -static_cast<int32_t>(~pattern) - 1;
}

int numeral_value(char c) {
    switch (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) {
        case 'C': return 100;
        case 'I': return 1;
        case 'L': return 50;
        case 'V': return 5;
        case 'X': return 10;
        default: return 0;
    }
}

int scan_number(input& in, const char* pattern, int16_t& number) {
    const scan_target target = number_target(&number);
    return scan_text(in, pattern, &target, 1);
}

int scan_word(input& in, const char* pattern, char* text, size_t size) {
    const scan_target target = text_target(text, size);
    return scan_text(in, pattern, &target, 1);
}

// A read that stopped early: at the end of the file or on a stream error the
// shared helper tells which; otherwise the text itself is at fault.
int directory_fault(input& in, listing_output& out) {
    if (input_ended(in)) {
        report_io_failure(in, out);
    } else {
        tell_damaged_lynx(out);
    }
    return STATUS_READ_FAILED;
}

// Reads the signature line up to its CR and keeps the version word. Each try
// starts again from the beginning of the directory text; the first that
// yields the word wins, and the last one's failure is the one told.
int read_signature(input& in, listing_output& out, archive_kind kind, char* word, size_t size) {
    const bool loader = kind == KIND_LYNX_BASIC;
    const uint32_t start = loader ? loader_size : 0;
    const char* const tries[signature_tries] = {
        loader ? loader_signature : plain_signature,
        loader ? plain_signature : loader_signature,
        ultra_signature,
        star_signature,
    };
    for (size_t i = 0; i < signature_tries; ++i) {
        seek_to(in, start);
        if (scan_word(in, tries[i], word, size) == 1) return STATUS_LISTED;
    }
    return directory_fault(in, out);
}

// The length of an entry from its block count and last-block value.
int32_t chain_length(int16_t blocks, int16_t last) {
    return int32_t{low16(int32_t{blocks} - 1)} * block_bytes + last - 1;
}

// The last-block line that some packers write for the last entry below
// version X too. It counts only when it ends in its CR: a number that the
// file ends inside may be cut short.
bool read_own_last_line(input& in, int16_t& last) {
    return scan_number(in, number_before_cr, last) == 1 && read_byte(in) == '\r';
}

// The length of the last entry of an archive below version X that carries no
// last-block line: everything behind the block-aligned directory text, which
// ends at `position`, and the earlier entries' data.
int last_entry_length(input& in, listing_output& out, uint32_t position, uint16_t blocks_before,
                      int32_t& length) {
    const long size = input_size(in);
    if (size < 0) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    const int32_t text_blocks = as_int32(position - 1) / block_bytes;
    const int32_t earlier = int32_t{static_cast<int16_t>(blocks_before)} * block_bytes;
    length = as_int32(static_cast<uint32_t>(size) - static_cast<uint32_t>(earlier) -
                      static_cast<uint32_t>(text_blocks * block_bytes) -
                      static_cast<uint32_t>(block_bytes));
    return STATUS_LISTED;
}

}  // namespace

int16_t roman_value(const char* word) {
    // Runs of strictly rising values: each run is worth its last value less
    // the run before it (IX is 9, XIV is 10 + 4), and the runs add up.
    int32_t total = 0;
    int32_t run = 0;
    int previous = 0;
    for (const char* p = word; *p != '\0'; ++p) {
        const int value = numeral_value(*p);
        if (value == 0) continue;
        if (previous < value) {
            run = value - run;
        } else {
            total += run;
            run = value;
        }
        previous = value;
    }
    return low16(total + run);
}

namespace {

// Takes the entries of a first walk, whose only use is where the directory
// text ends: nothing is shown.
class unseen_output : public listing_output {
public:
    void begin_file(const char*) override {}
    void header() override {}
    void entry(const listing_entry&) override {}
    void message(const char*, const char*, size_t) override {}
    void totals(archive_kind, const listing_summary&) override {}
    void end_file(archive_kind, int) override {}
    void open_failed(const char*, const char*, const char*, int) override {}
};

// The offset of the files' data: the first multiple of 254 not before the
// end of the directory text.
uint64_t data_start(uint64_t text_end) {
    return (text_end + cbm_block_bytes - 1) / cbm_block_bytes * cbm_block_bytes;
}

// Lists the directory; with `data` (the offset of the first entry's data)
// each entry's stored bytes are hashed too. `directory_end` is where the
// directory text ends.
int walk_directory(input& in, archive_kind kind, listing_summary& summary, listing_output& out,
                   const uint64_t* data, uint64_t& directory_end) {
    summary = listing_summary{};
    char version_word[version_word_size + 1];
    const int signature_status = read_signature(in, out, kind, version_word, sizeof version_word);
    if (signature_status != 0) return signature_status;
    read_byte(in);  // the CR that ends the signature line

    const int16_t version = roman_value(version_word);
    summary.version = plain_version(version);
    const bool last_has_line = version >= last_line_version;

    int16_t count = 0;
    if (scan_number(in, number_line, count) != 1) return directory_fault(in, out);

    // A negative count runs on through the 16-bit wrap. Every entry takes at
    // least the one character of its name, so the walk moves forward and ends
    // at the end of the text at the latest.
    uint16_t remaining = static_cast<uint16_t>(count);
    int status = STATUS_LISTED;
    uint64_t blocks_before = 0;
    char name[name_size + 1];
    char type[type_size + 1];
    while (remaining-- != 0) {
        int16_t blocks = 0;
        const int got = scan_word(in, name_line, name, sizeof name) +
                        scan_number(in, number_line, blocks) +
                        scan_word(in, type_line, type, sizeof type);
        if (got != 3) return directory_fault(in, out);
        read_byte(in);  // the CR that ends the type line

        int32_t length = 0;
        int16_t last = 0;
        bool cut = false;
        // Where the text would end were this its last entry; a last-block
        // line that is not there leaves it before the try to read one.
        uint64_t text_so_far = 0;
        if (remaining != 0 || last_has_line) {
            if (scan_number(in, number_line, last) != 1) return directory_fault(in, out);
            length = chain_length(blocks, last);
        } else {
            const uint32_t text_end = static_cast<uint32_t>(read_position(in));
            if (read_own_last_line(in, last)) {
                length = chain_length(blocks, last);
            } else {
                text_so_far = text_end;
                if (last_entry_length(in, out, text_end, summary.blocks_now, length) != 0) {
                    return STATUS_READ_FAILED;
                }
                // The file is shorter than its directory promises: the
                // entry is listed, with nothing in it.
                if (length < 0) {
                    tell_unexpected_end(out);
                    length = 0;
                    cut = true;
                    status = STATUS_READ_FAILED;
                }
            }
        }

        listing_entry e;
        e.raw_name = reinterpret_cast<const uint8_t*>(name);
        e.raw_length = strlen(name);
        e.type = type_letter_name(static_cast<uint8_t>(type[0]));
        e.length = static_cast<uint32_t>(length);
        e.blocks = static_cast<uint16_t>(blocks);
        e.now = e.blocks;
        data_digests digests;
        if (data) {
            // Each entry's data takes its blocks, in directory order.
            const uint64_t at = *data + blocks_before * cbm_block_bytes;
            if (!cut) {
                // An entry of no blocks stores nothing, whatever its length says.
                digest_span(in, at, blocks > 0 ? e.length : 0, out, e, digests);
            } else {
                tell_no_digests(out, e.raw_name, e.raw_length, "the data are cut short");
            }
        }
        emit_entry(out, e);
        blocks_before += e.blocks;
        directory_end = text_so_far != 0 ? text_so_far : read_position(in);
        // The totals count the blocks of the length, not the directory's.
        const int32_t whole_blocks = as_int32(e.length - 1) / block_bytes;
        count_entry(summary, e.length, static_cast<uint16_t>(whole_blocks + 1), e.now);
    }
    return status;
}

}  // namespace

int read_lynx_dir(input& in, archive_kind kind, listing_summary& summary,
                  listing_output& out) {
    uint64_t text_end = 0;
    if (!out.wants_data()) return walk_directory(in, kind, summary, out, nullptr, text_end);
    unseen_output unseen;
    walk_directory(in, kind, summary, unseen, nullptr, text_end);
    const uint64_t data = data_start(text_end);
    return walk_directory(in, kind, summary, out, &data, text_end);
}
