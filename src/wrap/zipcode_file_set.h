// Zipcode file-packs as sets of files: the directory X!NAME and its parts
// A!NAME, B!NAME.. (either case), found beside the file named on the
// command line or among the members of one wrapper. Each part is scanned
// as it is read and only its scan kept (formats/zipcode_files.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/zipcode_files.h"
#include "io/input.h"
#include "wrap/held_sets.h"
#include "wrap/series.h"
#include "wrap/zipcode_names.h"

// One set as it is gathered: the directory's bytes, each part's scan, and
// what is to be told of a part absent or damaged.
struct zipfile_set {
    listing_origin origin;  // the listing's name
    std::string directory_name;
    bool has_directory;
    std::vector<uint8_t> directory;
    std::string directory_fault;  // why there is no directory
    std::string part_names[zipfile_most_parts];
    std::vector<zipfile_part_scan> scans;  // one for each letter
    std::string faults[zipfile_most_parts];
};

// Lists the set: a message for each of the directory's parts that is absent
// or damaged (status 2), then the directory's files.
void list_zipfile_set(const zipfile_set& set, listing_series& series);

// Lists the set of the named file, `found` to be a file-pack's directory or
// part with its first bytes in `bytes`, reading the rest from the same
// folder (`folder` when a walk keeps it open, else -1). `bytes` serves to
// read the rest into.
void list_zipfile_named(const std::string& name, const zipcode_part_name& found,
                        std::vector<uint8_t>& bytes, listing_series& series, int folder = -1);

// A file-pack's set as it waits among a wrapper's members: the member that
// began it, the parts its directory counts once it has arrived, and the
// parts (the directory as zipfile_most_parts) that have.
struct waiting_file_set {
    std::string first;
    size_t at;            // where the first's name has L
    int directory_parts;  // -1 until a directory that fits arrives
    std::vector<arrived_part> parts;
};

// The file-pack sets that wait at once among a wrapper's members, as many
// as of the other packings.
const size_t zipfile_sets_waiting = 16384;

// Gathers file-packs among the members of one wrapper. A set is listed when
// its directory and every part it counts have arrived; those still
// incomplete at the end are listed then, with their missing parts told.
// The parts' bytes wait in a temporary file; when one more set begins than
// zipfile_sets_waiting, the oldest is listed as it stands.
class zipfile_gatherer {
public:
    zipfile_gatherer();
    // Takes the member, `found` to be of a file-pack under the set's `key`,
    // and returns true when it is held.
    bool offer(const std::string& wrapper, const std::string& member,
               const zipcode_part_name& found, const std::string& key, const uint8_t* data,
               size_t n, listing_series& series);
    // Lists the sets still held.
    void finish(listing_series& series);

private:
    void list(waiting_file_set set, listing_series& series);
    held_sets<waiting_file_set> sets_;
    part_file parts_;
    std::string wrapper_;
};
