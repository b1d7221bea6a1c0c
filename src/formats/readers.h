// The format readers and the tests of recognition, declared from the list
// of kinds. Each reader positions its input itself, zeroes and fills the
// summary, hands the output one entry per directory entry in directory
// order, and returns a status: listed, read failed, or unsupported.
#pragma once

#include "formats/probe.h"
#include "io/input.h"
#include "listing/entry.h"
#include "listing/kind.h"
#include "listing/kind_list.h"
#include "listing/output.h"

#define RULE_SIGNATURE(offset, text)
#define RULE_SIGNED(offset, text, test) verdict test(const probe_view&, const kind_rule&);
#define RULE_TEST(test) verdict test(const probe_view&, const kind_rule&);
#define RULE_NAMED_ONLY(test) RULE_TEST(test)
#define RULE_BY_NAME(test) RULE_TEST(test)
#define RULE_PC64(letter)
#define RULE_NONE
#define LUMBO_DECLARE_KIND(id, total, format, reader, rule, shape, group, name, extensions, \
                           totals)                                                          \
    int reader(input& in, archive_kind kind, listing_summary& summary, listing_output& out); rule
#define LUMBO_DECLARE_RULE(id, rule) rule

LUMBO_KINDS(LUMBO_DECLARE_KIND, LUMBO_DECLARE_RULE)

#undef RULE_SIGNATURE
#undef RULE_SIGNED
#undef RULE_TEST
#undef RULE_NAMED_ONLY
#undef RULE_BY_NAME
#undef RULE_PC64
#undef RULE_NONE
#undef LUMBO_DECLARE_KIND
#undef LUMBO_DECLARE_RULE

// What holds a disk's sectors.
enum disk_source : uint8_t {
    DISK_IMAGE_FILE,  // a file of its own, read as far as it goes
    DISK_PARTITION,   // a part of a larger file, read within its own bytes
    DISK_DECODED,     // decoded from raw tracks or rebuilt out of other files
};

// A plain sector image of the drive of a D64, D71 or D81 kind, `size`
// bytes that begin `offset` bytes into the input: a partition of a CMD FD
// image, whose sectors past those bytes are told, not read, or a disk
// rebuilt out of other files.
int read_disk_dir_at(input& in, archive_kind kind, uint32_t offset, uint64_t size,
                     disk_source source, listing_summary& summary, listing_output& out);
