// Zipcode sets of every packing: a four-pack or a six-pack rebuilt as the
// disk it was made of, and the entry for a file-pack's sets.
#include "wrap/zipcode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "formats/readers.h"
#include "formats/zipcode_files.h"
#include "listing/kind.h"
#include "listing/status.h"
#include "wrap/siblings.h"
#include "wrap/wrap_messages.h"

namespace {

size_t part_limit(zipcode_packing packing) {
    return packing == ZIPCODE_SIX ? zipsix_part_limit : zipcode_part_limit;
}

// Takes a part's bytes into the set, or the reason it cannot be used.
void take_part(zipcode_set& set, int index, std::vector<uint8_t>& data) {
    if (data.size() > part_limit(set.packing)) {
        set.missing[index] = text_larger_than_any_part;
        return;
    }
    set.parts[index].swap(data);
    set.present[index] = true;
}

zipcode_set empty_set(const listing_origin& origin, zipcode_packing packing,
                      const std::string& name, size_t digit_at) {
    zipcode_set set;
    set.origin = origin;
    set.packing = packing;
    set.count = packing == ZIPCODE_SIX ? zipsix_part_count : zipcode_part_count;
    for (int k = 0; k < set.count; ++k) {
        set.part_names[k] = zipcode_name_with_part(packing, name, digit_at, k + 1);
        set.present[k] = false;
    }
    return set;
}

// The set's disk has the tracks its first present part gives.
uint8_t six_pack_tracks(const zipcode_set& set) {
    for (int k = 0; k < set.count; ++k) {
        if (!set.present[k]) continue;
        const uint8_t tracks = zipsix_tracks(set.parts[k].data(), set.parts[k].size());
        if (tracks != 0) return tracks;
    }
    return 35;
}

// What is read of a named file to know whether it is a part: a whole part
// of any packing, and one byte more.
const size_t most_part_limit = std::max({zipcode_part_limit, zipsix_part_limit, zipfile_part_limit});

}  // namespace

void list_zipcode_set(const zipcode_set& set, listing_series& series) {
    const bool six = set.packing == ZIPCODE_SIX;
    const uint8_t tracks = six ? six_pack_tracks(set) : 35;
    const size_t image_size =
        !six ? zipcode_image_size : tracks == 40 ? zipsix_image_size : zipsix_image_size_35;
    std::unique_ptr<uint8_t[]> image(new uint8_t[image_size]());
    series.begin(set.origin);
    int status = STATUS_LISTED;
    for (int k = 0; k < set.count; ++k) {
        std::string fault = set.missing[k];
        if (set.present[k]) {
            const std::vector<uint8_t>& part = set.parts[k];
            const bool sound =
                six ? zipsix_unpack(part.data(), part.size(), k + 1, tracks, image.get(), fault)
                    : zipcode_unpack(part.data(), part.size(), k + 1, image.get(), fault);
            if (sound) continue;
        }
        if (fault.empty()) continue;
        series.out().message(nullptr, named_text(set.part_names[k], fault).c_str());
        status = STATUS_READ_FAILED;
    }
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, image.get(), image_size);
    series.read_with(
        [&](listing_summary& summary, listing_output& out) {
            return read_disk_dir_at(*in, KIND_D64, 0, image_size, DISK_DECODED, summary, out);
        },
        six ? KIND_ZIPCODE_SIX : KIND_ZIPCODE, status);
}

bool list_zipcode_file(input& in, const std::string& name, listing_series& series, int folder) {
    if (!has_zipcode_part_name(name)) return false;
    std::vector<uint8_t> given(most_part_limit + 1);
    seek_to(in, 0);
    given.resize(read_some(in, given.data(), given.size()));
    zipcode_part_name found{};
    std::string key;
    if (!zipcode_part_named(name, given.data(), given.size(), found, key)) return false;
    if (found.packing == ZIPCODE_FILE) {
        list_zipfile_named(name, found, given, series, folder);
        return true;
    }

    const zipcode_packing packing = found.packing;
    zipcode_set set = empty_set(plain_origin(name), packing, name, found.at);
    for (int k = 0; k < set.count; ++k) {
        std::vector<uint8_t> data;
        if (k + 1 == found.part) {
            data.swap(given);
        } else if (!read_sibling(set.part_names[k], part_limit(packing), data, set.missing[k],
                                 folder)) {
            continue;
        }
        take_part(set, k, data);
    }
    list_zipcode_set(set, series);
    return true;
}

zipcode_gatherer::zipcode_gatherer() : sets_(zipcode_sets_waiting) {}

// Gathers the set's parts back from the file they waited in and lists it,
// named after its first part when that has arrived, else after the member
// that began it.
void zipcode_gatherer::list(const std::string& wrapper, waiting_disk_set waiting,
                            listing_series& series) {
    const std::string first = wrapper + ":" + waiting.first;
    const size_t digit_at = wrapper.size() + 1 + waiting.at;
    std::string named = waiting.first;
    for (const arrived_part& part : waiting.parts) {
        if (part.index == 0) named = part.member;
    }
    zipcode_set set = empty_set(member_origin(wrapper, named), waiting.packing, first, digit_at);
    for (std::string& text : set.missing) text = text_part_not_found;
    for (const arrived_part& part : waiting.parts) {
        std::vector<uint8_t> data;
        set.present[part.index] = false;
        if (parts_.take(part, data)) {
            take_part(set, part.index, data);
        } else {
            set.missing[part.index] = strerror(errno);
        }
    }
    list_zipcode_set(set, series);
}

bool zipcode_gatherer::offer(const std::string& wrapper, const std::string& member,
                             const uint8_t* data, size_t n, listing_series& series) {
    zipcode_part_name found{};
    std::string key;
    if (!zipcode_part_named(member, data, n, found, key)) return false;
    if (found.packing == ZIPCODE_FILE) {
        return file_packs_.offer(wrapper, member, found, key, data, n, series);
    }
    const zipcode_packing packing = found.packing;
    const int part = found.part;
    // A member too large for a part of its packing is none.
    if (n > part_limit(packing)) return false;
    const size_t digit_at = found.at;
    // Sets of the two packings never share a key.
    key += packing == ZIPCODE_SIX ? '6' : '4';
    wrapper_ = wrapper;
    waiting_disk_set* set = sets_.find(key);
    if (!set) {
        if (sets_.full()) list(wrapper, sets_.take_oldest(), series);
        set = &sets_.add(key, waiting_disk_set{packing, member, digit_at, {}});
    }
    arrived_part arrived{part - 1, member, 0, n, 0};
    parts_.keep(data, arrived);
    add_arrival(set->parts, arrived);
    const int count = packing == ZIPCODE_SIX ? zipsix_part_count : zipcode_part_count;
    bool has[zipcode_most_parts] = {};
    for (const arrived_part& p : set->parts) has[p.index] = true;
    bool complete = true;
    for (int k = 0; k < count; ++k) complete = complete && has[k];
    if (complete) list(wrapper, sets_.take(key), series);
    return true;
}

void zipcode_gatherer::finish(listing_series& series) {
    while (!sets_.empty()) list(wrapper_, sets_.take_oldest(), series);
    file_packs_.finish(series);
}
