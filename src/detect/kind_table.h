// The list of kinds as detection and dispatch use it: the rules of
// recognition in the order in which they are tried, and each kind's reader.
#pragma once

#include <cstddef>

#include "formats/probe.h"
#include "formats/readers.h"

using kind_reader = int (*)(input& in, archive_kind kind, listing_summary& summary,
                            listing_output& out);

extern const kind_rule kind_rules[];
extern const size_t kind_rule_count;

// The reader of each kind.
extern const kind_reader kind_readers[KIND_UNKNOWN];
