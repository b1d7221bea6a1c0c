// Zipcode file-packs gathered from a folder or a wrapper. Real sets are
// named in lower case (x!name, a!name ..); a name's letter is taken in
// either case, and a sibling is looked for first in the case of the named
// file's letter, then in the other.
#include "wrap/zipcode_file_set.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "listing/kind.h"
#include "listing/status.h"
#include "wrap/siblings.h"
#include "wrap/wrap_messages.h"

namespace {

bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

zipfile_set empty_set(const listing_origin& origin, const std::string& name, size_t letter_at) {
    zipfile_set set;
    set.origin = origin;
    set.directory_name = zipcode_name_with_part(ZIPCODE_FILE, name, letter_at, zipfile_directory_part);
    set.has_directory = false;
    for (int k = 0; k < zipfile_most_parts; ++k) {
        set.part_names[k] = zipcode_name_with_part(ZIPCODE_FILE, name, letter_at, 'A' + k);
    }
    set.scans.resize(zipfile_most_parts);
    for (zipfile_part_scan& scan : set.scans) {
        memset(&scan, 0, sizeof scan);
        scan.state = ZIPFILE_PART_ABSENT;
    }
    return set;
}

// Reads a sibling in the case of `name`'s letter, or else in the other; on
// failure `error` tells why the first could not be read.
bool read_in_either_case(const std::string& name, size_t at, size_t limit,
                         std::vector<uint8_t>& data, std::string& error, int folder) {
    if (read_sibling(name, limit, data, error, folder)) return true;
    std::string other = name;
    other[at] = static_cast<char>(is_lower(name[at]) ? name[at] - 'a' + 'A' : name[at] - 'A' + 'a');
    std::string ignored;
    return read_sibling(other, limit, data, ignored, folder);
}

void take_directory(zipfile_set& set, const uint8_t* data, size_t n) {
    if (!zipfile_directory_fits(data, n)) {
        set.directory_fault = text_not_file_pack_directory;
        return;
    }
    const size_t kept = n < zipfile_directory_limit ? n : zipfile_directory_limit;
    set.directory.assign(data, data + kept);
    set.has_directory = true;
}

void take_part(zipfile_set& set, int index, const uint8_t* data, size_t n) {
    if (n > zipfile_part_limit) {
        set.scans[index].state = ZIPFILE_PART_BROKEN;
        set.faults[index] = text_larger_than_any_part;
        return;
    }
    set.faults[index].clear();
    zipfile_scan_part(data, n, set.scans[index], set.faults[index]);
}

}  // namespace

void list_zipfile_set(const zipfile_set& set, listing_series& series) {
    if (!set.has_directory) {
        series.failure(set.origin, STATUS_READ_FAILED, named_text(set.directory_name, set.directory_fault));
        return;
    }
    series.begin(set.origin);
    const int parts = zipfile_directory_parts(set.directory.data());
    int status = STATUS_LISTED;
    for (int k = 0; k < parts; ++k) {
        if (set.faults[k].empty()) continue;
        series.out().message(nullptr, named_text(set.part_names[k], set.faults[k]).c_str());
        status = STATUS_READ_FAILED;
    }
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, set.directory.data(), set.directory.size());
    series.read_with(
        [&](listing_summary& summary, listing_output& out) -> int {
            return read_zipcode_file_dir(*in, set.scans.data(), parts, summary, out);
        },
        KIND_ZIPCODE_FILE, status);
}

void list_zipfile_named(const std::string& name, const zipcode_part_name& found,
                        std::vector<uint8_t>& bytes, listing_series& series, int folder) {
    // One part's bytes at a time: the one named, then each sibling in turn.
    const size_t letter_at = found.at;
    const int part = found.part;
    zipfile_set set = empty_set(plain_origin(name), name, letter_at);
    if (part == zipfile_directory_part) {
        set.directory_name = name;
        take_directory(set, bytes.data(), bytes.size());
    } else {
        set.part_names[part - 'A'] = name;
        take_part(set, part - 'A', bytes.data(), bytes.size());
        if (read_in_either_case(set.directory_name, letter_at, zipfile_directory_limit, bytes,
                                set.directory_fault, folder)) {
            take_directory(set, bytes.data(), bytes.size());
        }
    }
    const int parts = set.has_directory ? zipfile_directory_parts(set.directory.data()) : 0;
    for (int k = 0; k < parts; ++k) {
        if (k == part - 'A') continue;
        if (read_in_either_case(set.part_names[k], letter_at, zipfile_part_limit, bytes,
                                set.faults[k], folder)) {
            take_part(set, k, bytes.data(), bytes.size());
        }
    }
    list_zipfile_set(set, series);
}

zipfile_gatherer::zipfile_gatherer() : sets_(zipfile_sets_waiting) {}

// Gathers the set's parts back from the file they waited in and lists it:
// named after its directory once that has arrived, else after the member
// that began it.
void zipfile_gatherer::list(waiting_file_set waiting, listing_series& series) {
    const std::string& wrapper = wrapper_;
    zipfile_set set = empty_set(member_origin(wrapper, waiting.first), wrapper + ":" + waiting.first,
                                wrapper.size() + 1 + waiting.at);
    set.directory_fault = text_part_not_found;
    for (std::string& text : set.faults) text = text_part_not_found;
    std::vector<uint8_t> data;
    for (const arrived_part& part : waiting.parts) {
        const bool directory = part.index == zipfile_most_parts;
        const bool read = parts_.take(part, data);
        if (directory) {
            set.origin = member_origin(wrapper, part.member);
            set.directory_name = wrapper + ":" + part.member;
            if (read) {
                take_directory(set, data.data(), data.size());
            } else {
                set.directory_fault = strerror(errno);
            }
            continue;
        }
        set.part_names[part.index] = wrapper + ":" + part.member;
        if (read) {
            take_part(set, part.index, data.data(), data.size());
        } else {
            set.scans[part.index].state = ZIPFILE_PART_BROKEN;
            set.faults[part.index] = strerror(errno);
        }
    }
    list_zipfile_set(set, series);
}

bool zipfile_gatherer::offer(const std::string& wrapper, const std::string& member,
                             const zipcode_part_name& found, const std::string& key,
                             const uint8_t* data, size_t n, listing_series& series) {
    const int part = found.part;
    const bool directory = part == zipfile_directory_part;
    // A member too large for a part is none.
    if (!directory && n > zipfile_part_limit) return false;
    wrapper_ = wrapper;
    waiting_file_set* set = sets_.find(key);
    if (!set) {
        if (sets_.full()) list(sets_.take_oldest(), series);
        set = &sets_.add(key, waiting_file_set{member, found.at, -1, {}});
    }
    // A directory's bytes past the most it can use are not kept.
    const size_t kept = directory && n > zipfile_directory_limit ? zipfile_directory_limit : n;
    arrived_part arrived{directory ? zipfile_most_parts : part - 'A', member, 0, kept, 0};
    const bool fits = directory && zipfile_directory_fits(data, n);
    // A directory that does not fit leaves one that did as it was.
    if (directory && !fits && set->directory_parts > 0) return true;
    parts_.keep(data, arrived);
    add_arrival(set->parts, arrived);
    if (fits) set->directory_parts = zipfile_directory_parts(data);
    bool complete = set->directory_parts > 0;
    for (int k = 0; complete && k < set->directory_parts; ++k) {
        bool has = false;
        for (const arrived_part& p : set->parts) has = has || p.index == k;
        complete = has;
    }
    if (complete) list(sets_.take(key), series);
    return true;
}

void zipfile_gatherer::finish(listing_series& series) {
    while (!sets_.empty()) list(sets_.take_oldest(), series);
}
