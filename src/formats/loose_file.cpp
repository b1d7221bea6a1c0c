// Loose program files (.prg, .seq, .usr, .rel): one Commodore file as the
// drive reads it, saved as a host file, its type in its name's extension.
// It has no signature, so it is the kind of a file that nothing in its
// content makes another: its one entry is the host name without the
// extension, its length the file's size.
//
// A program (PRG)                     A BASIC program's first line (from 2)
//   0   2  load address                 0   2  link to the next line (0 ends)
//   2  ..  the program                  2   2  line number
//                                       4  ..  tokens up to a zero byte: SYS
//                                              (0x9E), blanks and a '(', then
//                                              the address in ASCII digits
#include "formats/loose_file.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

#include "formats/cbm.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "io/bytes.h"
#include "listing/messages.h"
#include "listing/status.h"

namespace {

const size_t load_address_size = 2;
const size_t line_link = 2;
const size_t line_tokens = 6;
// A BASIC line the editor takes is at most 80 characters; its tokens never
// take more bytes than that.
const size_t line_read_size = 256;

const uint8_t token_sys = 0x9E;
const uint8_t line_end = 0x00;

// Where BASIC programs load: the C64's, the C128's, and the unexpanded
// VIC-20's, the Plus/4's and the C16's.
const uint16_t basic_starts[] = {0x0801, 0x1C01, 0x1001};

// The digits an address of 16 bits takes at most.
const size_t address_digits = 5;

struct loose_type {
    const char* extension;
    const char* type;
};
const loose_type loose_types[] = {{"prg", "PRG"}, {"seq", "SEQ"}, {"usr", "USR"}, {"rel", "REL"}};

// The start of the name's last part, after its last '/'.
const char* base_of(const char* name) {
    const char* slash = strrchr(name, '/');
    return slash ? slash + 1 : name;
}

bool basic_start(uint16_t start) {
    for (uint16_t s : basic_starts) {
        if (s == start) return true;
    }
    return false;
}

// The address after the first SYS of the line's tokens (n bytes, up to its
// zero byte), outside quotes; false when the line has no SYS or no address
// of 16 bits follows it.
bool sys_address(const uint8_t* tokens, size_t n, uint16_t& address) {
    bool quoted = false;
    size_t i = 0;
    while (i < n && tokens[i] != line_end && (quoted || tokens[i] != token_sys)) {
        if (tokens[i] == '"') quoted = !quoted;
        ++i;
    }
    if (i == n || tokens[i] != token_sys) return false;
    ++i;
    while (i < n && (tokens[i] == ' ' || tokens[i] == '(')) ++i;
    uint32_t value = 0;
    size_t digits = 0;
    while (i < n && digits < address_digits && tokens[i] >= '0' && tokens[i] <= '9') {
        value = value * 10 + static_cast<uint32_t>(tokens[i] - '0');
        ++digits;
        ++i;
    }
    const bool more = i < n && tokens[i] >= '0' && tokens[i] <= '9';
    if (digits == 0 || more || value > 0xFFFF) return false;
    address = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

const char* loose_file_type(const char* name) {
    if (!name) return nullptr;
    const char* base = base_of(name);
    const char* dot = strrchr(base, '.');
    if (!dot) return nullptr;
    for (const loose_type& t : loose_types) {
        if (strcasecmp(dot + 1, t.extension) == 0) return t.type;
    }
    return nullptr;
}

verdict is_loose_file(const probe_view& v, const kind_rule&) {
    return loose_file_type(v.name) ? VERDICT_YES : VERDICT_NO;
}

int read_loose_file(input& in, const char* name, listing_summary& summary, listing_output& out) {
    summary = listing_summary{};
    const char* type = loose_file_type(name);
    if (!type) return STATUS_UNSUPPORTED;
    const int64_t size = input_size(in);
    const uint32_t length = size < 0 ? 0 : size > int64_t{UINT32_MAX} ? UINT32_MAX
                                                                      : static_cast<uint32_t>(size);
    const bool program = strcmp(type, "PRG") == 0;
    program_entry_facts facts{};
    if (program) {
        uint8_t head[load_address_size];
        if (length < load_address_size || !read_at(in, 0, head, sizeof head)) {
            tell_too_short_program(out);
            return STATUS_READ_FAILED;
        }
        facts.start = le16(head);
        facts.end = facts.start + (length - load_address_size);
        uint8_t line[line_read_size];
        seek_to(in, line_link);
        const size_t got = read_some(in, line, sizeof line);
        // A link of 0 is a program without lines.
        if (basic_start(facts.start) && got > line_tokens - line_link &&
            le16(line) != 0) {
            facts.has_sys = sys_address(line + (line_tokens - line_link),
                                        got - (line_tokens - line_link), facts.sys);
        }
    }
    const char* base = base_of(name);
    const size_t stem = static_cast<size_t>(strrchr(base, '.') - base);
    const size_t kept = stem < entry_name_capacity ? stem : entry_name_capacity;
    char shown[entry_name_capacity + 1];
    memcpy(shown, base, kept);
    shown[kept] = '\0';
    listing_entry e;
    e.name = shown;
    e.raw_name = reinterpret_cast<const uint8_t*>(shown);
    e.raw_length = kept;
    e.host_name = true;
    e.type = type;
    e.length = length;
    e.blocks = static_cast<uint16_t>(blocks_at_least_one(length));
    e.now = e.blocks;
    e.program = program ? &facts : nullptr;
    out.entry(e);
    count_entry(summary, e.length, e.blocks, e.now);
    return STATUS_LISTED;
}
