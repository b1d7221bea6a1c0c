// The list of kinds spelt out for detection and dispatch, and the tests of
// the rules that a signature alone cannot settle.
#include "detect/kind_table.h"

#include <cstring>

#include "formats/ark.h"
#include "formats/disk_geometry.h"
#include "formats/disk_header.h"
#include "formats/loose_file.h"
#include "listing/status.h"

namespace {

// The BASIC lines in front of a self-dissolving archive's 6502 code: SYS
// with its address, the end of the line and the program's zero link.
const char sys_2063[] = "\x9E(2063)\0\0\0";
const char sys_7183[] = "\x9E(7183)\0\0\0";
const size_t sys_offset = 6;

const char pc64_header[] = "C64File\0";

bool has_line(const uint8_t* probe, const char (&line)[11]) {
    return memcmp(probe + sys_offset, line, sizeof line - 1) == 0;
}

verdict yes_if(bool b) { return b ? VERDICT_YES : VERDICT_NO; }

bool has_size_of(const disk_geometry& g, int64_t size) {
    for (long image_size : g.sizes) {
        if (image_size != 0 && size == image_size) return true;
    }
    return false;
}

}  // namespace

verdict is_c64_stub(const probe_view& v, const kind_rule& rule) {
    return yes_if(has_line(v.probe, sys_2063) && probe_matches(v.probe, rule));
}

// The last of the three stubs tried: the SYS 2063 line settles the file.
verdict is_last_c64_stub(const probe_view& v, const kind_rule& rule) {
    if (!has_line(v.probe, sys_2063)) return VERDICT_NO;
    return probe_matches(v.probe, rule) ? VERDICT_YES : VERDICT_REFUSE;
}

verdict is_c128_stub(const probe_view& v, const kind_rule& rule) {
    if (!has_line(v.probe, sys_7183)) return VERDICT_NO;
    return probe_matches(v.probe, rule) ? VERDICT_YES : VERDICT_REFUSE;
}

// Most disk images carry no signature: a file of an image's size whose
// header sector holds the drive's format byte, or the link the drive writes
// there, is that drive's image. This comes before the signatures, which a
// disk's first sector may happen to match (a link to track 2 is the ARC
// byte).
verdict is_disk_of_size(const probe_view& v, const kind_rule&) {
    const disk_geometry* g = disk_geometry_of(v.kind);
    if (!g || !has_size_of(*g, input_size(v.in))) return VERDICT_NO;
    const input_offset position = read_position(v.in);
    disk_layout layout;
    make_disk_layout(*g, layout);
    uint8_t header[disk_header_probe_size];
    const bool found =
        read_at(v.in, ts_offset(layout, g->header_track, g->header_sector), header, sizeof header) &&
        disk_header_known(*g, header);
    seek_to(v.in, position);
    return yes_if(found);
}

// A file named as a loose program file is one by that name, not a disk
// by its size alone.
verdict is_d64_size(const probe_view& v, const kind_rule&) {
    if (loose_file_type(v.name)) return VERDICT_NO;
    const disk_geometry* g = disk_geometry_of(KIND_D64);
    return yes_if(g && has_size_of(*g, input_size(v.in)));
}

// Its records' type bytes have bit 7 set where an ARC's method byte never
// has.
verdict is_arkive_of_two(const probe_view& v, const kind_rule&) {
    return yes_if(v.probe[0] == 0x02 && is_arkive(v.in));
}

verdict is_arkive_by_size(const probe_view& v, const kind_rule&) {
    return yes_if(is_arkive(v.in));
}

// The type letter after the last '.' of the whole name, directory included;
// a rule of letter 0 takes any container the others leave.
verdict is_pc64(const probe_view& v, const kind_rule& rule) {
    if (!probe_matches(v.probe, rule)) return VERDICT_NO;
    if (rule.letter == 0) return VERDICT_YES;
    const char* dot = v.name ? strrchr(v.name, '.') : nullptr;
    if (!dot) return VERDICT_NO;
    char letter = dot[1];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return yes_if(letter == rule.letter);
}

int no_reader(input&, archive_kind, listing_summary&, listing_output&) {
    return STATUS_UNSUPPORTED;
}

bool probe_matches(const uint8_t* probe, const kind_rule& rule) {
    return rule.offset + rule.length <= probe_size &&
           memcmp(probe + rule.offset, rule.bytes, rule.length) == 0;
}

#define RULE_SIGNATURE(offset, text) nullptr, offset, text, sizeof(text) - 1, 0, false, false
#define RULE_SIGNED(offset, text, test) test, offset, text, sizeof(text) - 1, 0, false, false
#define RULE_TEST(test) test, 0, nullptr, 0, 0, false, false
#define RULE_NAMED_ONLY(test) test, 0, nullptr, 0, 0, true, false
#define RULE_BY_NAME(test) test, 0, nullptr, 0, 0, false, true
#define RULE_PC64(letter) is_pc64, 0, pc64_header, sizeof pc64_header - 1, letter, false, false
#define RULE_NONE nullptr, 0, nullptr, 0, 0, false, false
#define LUMBO_KIND_RULE_ROW(id, total, format, reader, rule, shape, group, name, extensions, \
                            totals)                                                          \
    {KIND_##id, rule},
#define LUMBO_RULE_ROW(id, rule) {KIND_##id, rule},
#define LUMBO_KIND_READER(id, total, format, reader, rule, shape, group, name, extensions, \
                          totals)                                                          \
    reader,
#define LUMBO_NO_READER(id, rule)

const kind_rule kind_rules[] = {LUMBO_KINDS(LUMBO_KIND_RULE_ROW, LUMBO_RULE_ROW)};
const size_t kind_rule_count = sizeof kind_rules / sizeof kind_rules[0];

const kind_reader kind_readers[KIND_UNKNOWN] = {LUMBO_KINDS(LUMBO_KIND_READER, LUMBO_NO_READER)};
