// The list of kinds as detection and dispatch use it: each kind's reader,
// and the rules of recognition in the order in which they are tried.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/input.h"
#include "listing/entry.h"
#include "listing/kind.h"
#include "listing/output.h"

// What a rule's test is shown: the first bytes of the file (the probe), the
// input positioned behind them, the file's name (may be null) and the kind
// of the rule's row.
struct probe_view {
    const uint8_t* probe;
    input& in;
    const char* name;
    archive_kind kind;
};

// A test's answer: the row's kind, not it, or no known kind at all (the file
// is settled as unknown and no later rule is tried).
enum verdict { VERDICT_NO, VERDICT_YES, VERDICT_REFUSE };

// A test puts the read position back where it found it.
using kind_test = verdict (*)(const probe_view& view, const struct kind_rule& rule);

struct kind_rule {
    archive_kind kind;
    kind_test test;       // null: the signature alone decides
    size_t offset;        // the signature, when length > 0
    const char* bytes;
    size_t length;
    char letter;          // PC64: the type letter of the name, 0 for any
};

using kind_reader = int (*)(input& in, archive_kind kind, listing_summary& summary,
                            listing_output& out);

// The probe: enough for every signature.
const size_t probe_size = 32;

extern const kind_rule kind_rules[];
extern const size_t kind_rule_count;

// The reader of each kind, null for a kind no reader takes.
extern const kind_reader kind_readers[KIND_UNKNOWN];

// Whether the probe holds the rule's signature.
bool probe_matches(const uint8_t* probe, const kind_rule& rule);
