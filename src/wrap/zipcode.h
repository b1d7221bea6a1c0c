// Zipcode sets: a 1541 disk in several files, rebuilt in memory and listed
// by the D64 reader, the parts found either beside the file named on the
// command line or among the members of one wrapper. A four-pack packs a
// 35-track disk sector by sector into 1!NAME to 4!NAME (wrap/zipcode_four.h);
// a six-pack keeps the GCR bytes of each track in 1!!NAME to 6!!NAME
// (wrap/zipcode_six.h). The files of a disk packed into a file-pack are
// listed through wrap/zipcode_file_set.h; every packing's names are told
// apart in wrap/zipcode_names.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/input.h"
#include "wrap/held_sets.h"
#include "wrap/series.h"
#include "wrap/zipcode_file_set.h"
#include "wrap/zipcode_four.h"
#include "wrap/zipcode_names.h"
#include "wrap/zipcode_six.h"

// The parts of a set of either disk packing.
const int zipcode_most_parts = 6;

// The sets of either disk packing that wait at once among a wrapper's
// members: a few hundred bytes each, so that they take about 10 MB, far
// more than any collection holds.
const size_t zipcode_sets_waiting = 16384;

// One set as it is gathered: each part's bytes, or why it is missing.
struct zipcode_set {
    listing_origin origin;  // the listing's name
    zipcode_packing packing = ZIPCODE_FOUR;
    int count = 0;  // the parts of the packing
    std::string part_names[zipcode_most_parts];
    std::vector<uint8_t> parts[zipcode_most_parts];
    // Every slot starts absent, those past the packing's count too: a set is
    // copied whole.
    bool present[zipcode_most_parts] = {};
    std::string missing[zipcode_most_parts];  // the message for an absent part
};

// Rebuilds the disk and lists it: first a message for each part that is
// missing or damaged (status 2), then the disk as far as it was rebuilt.
void list_zipcode_set(const zipcode_set& set, listing_series& series);

// Lists the set of the named file when its name and its first bytes are a
// Zipcode part's of any packing, reading the other parts from the same
// folder (`folder` when a walk keeps it open, else -1); false (and nothing
// told) otherwise.
bool list_zipcode_file(input& in, const std::string& name, listing_series& series,
                       int folder = -1);

// A four- or six-pack's set as it waits among a wrapper's members: the
// member that began it, and the parts that have arrived.
struct waiting_disk_set {
    zipcode_packing packing;
    std::string first;
    size_t at;  // where the first's name has N
    std::vector<arrived_part> parts;
};

// Gathers the parts of sets among the members of one wrapper, file-packs
// too. A set is listed when its last part arrives; the sets still
// incomplete at the end are listed then, with their missing parts told.
// The parts' bytes wait in a temporary file; up to zipcode_sets_waiting
// sets wait at once, and when one more begins, the oldest is listed as it
// stands.
class zipcode_gatherer {
public:
    zipcode_gatherer();
    // Takes the member and returns true when it is a part of a set.
    bool offer(const std::string& wrapper, const std::string& member, const uint8_t* data,
               size_t n, listing_series& series);
    // Lists the sets still held.
    void finish(listing_series& series);

private:
    void list(const std::string& wrapper, waiting_disk_set set, listing_series& series);
    held_sets<waiting_disk_set> sets_;
    part_file parts_;
    std::string wrapper_;
    zipfile_gatherer file_packs_;
};
