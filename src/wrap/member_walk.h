// The walk over a wrapper's members, shared by the walk in order
// (archive_members.cpp) and the listing of a zip's members side by side
// (zip_members_apart.cpp).
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <memory>
#include <string>

#include "io/input.h"
#include "io/member_budget.h"
#include "wrap/archive_open.h"
#include "wrap/member_store.h"
#include "wrap/series.h"
#include "wrap/wrap_messages.h"
#include "wrap/zipcode.h"

// What one named file's wrappers share.
struct walk_state {
    listing_series& series;
    member_budget& budget;  // the run's, for every member buffer
    const zip_directory_bound& zip_bound;
    uint64_t bound;     // of everything unpacked
    uint64_t unpacked;  // bytes unpacked so far, by every wrapper
    bool stopped;       // the bound was met: nothing more is read
    // One member of a zip listed apart from the others: what ties it to the
    // members before it (the sets gathered from them, a read failure of the
    // handle they share) makes it one to list in order instead.
    bool apart = false;
    bool needs_order = false;
};

// One wrapper being walked.
struct wrapper_level {
    archive* a;
    listing_origin self;  // the wrapper as a listing of its own, for its failures
    int depth;
    bool packed;  // behind a compression filter
    bool raw;     // the one stream of a compressed file
    bool cheap_skip;
    uint64_t charged;  // of walk_state::unpacked, what this wrapper unpacked
    uint64_t read;     // member bytes read
    uint64_t skipped;  // member bytes that passing over them unpacks
    member_buffer buffer;
    std::unique_ptr<input> in;
    zipcode_gatherer sets;
};

inline std::string with_text(const listing_origin& origin, const std::string& text) {
    return named_text(origin.name, text);
}

// One member whose header has been read; false when the walk must end.
bool take_member(walk_state& walk, wrapper_level& level, archive_entry* entry);

// The members from `entry` on, in order, and then the sets they gathered.
void walk_members(walk_state& walk, wrapper_level& level, archive_entry* entry);

// The members of the zip (or other wrapper) that `level` opened, from its
// first member's header `first` on: side by side where it pays, else in
// order. `in` holds the wrapper.
void list_top_members(input& in, walk_state& walk, wrapper_level& level, archive_entry* first);
