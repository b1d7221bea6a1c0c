// What a rule of recognition looks at, and what it answers: the types of
// the list of kinds' recognition column, for detection and for any reader
// that brings a test of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/input.h"
#include "listing/kind.h"

// The probe: the first bytes of a file, enough for every signature.
const size_t probe_size = 32;

// What a rule's test is shown: the probe, the input positioned behind it,
// the file's name (may be null) and the kind of the rule's row.
struct probe_view {
    const uint8_t* probe;
    input& in;
    const char* name;
    archive_kind kind;
};

// A test's answer: the row's kind, not it, or no known kind at all (the
// file is settled as unknown and no later rule is tried).
enum verdict { VERDICT_NO, VERDICT_YES, VERDICT_REFUSE };

struct kind_rule;

// A test puts the read position back where it found it.
using kind_test = verdict (*)(const probe_view& view, const kind_rule& rule);

struct kind_rule {
    archive_kind kind;
    kind_test test;  // null: the signature alone decides
    size_t offset;   // the signature, when length > 0
    const char* bytes;
    size_t length;
    char letter;  // PC64: the type letter of the name, 0 for any
    // Tried only for a file that was named, or whose name says it is a
    // Commodore file: a file of a disk's size is no disk by that alone.
    bool named_only;
    // Decided by the file's name alone: tried also for a file shorter than
    // the probe, whose probe is filled with zeros.
    bool by_name;
};

// Whether the probe holds the rule's signature.
bool probe_matches(const uint8_t* probe, const kind_rule& rule);
