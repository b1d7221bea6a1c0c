// Zipcode four-packs. Each part holds the sectors of a run of tracks:
//   1!NAME tracks 1-8, 2!NAME 9-16, 3!NAME 17-25, 4!NAME 26-35.
//
// Part file                          Sector record
//   0  2  load address: 0x03FE in      0  1  track; bits 6-7 the packing:
//         1!, 0x0400 in the others           00 raw, 01 filled, 10 run-length
//   2  2  disk ID (1! only)            1  1  sector
//   2/4   sector records to the end    2     raw: 256 bytes
//                                            filled: the 1 byte of every place
//                                            run-length: length L, marker M,
//                                            then L bytes in which M, count,
//                                            value stand for count copies of
//                                            value
// The disk ID is the one the sectors' headers carry on a real disk; a D64
// image has no place for it.
#include "wrap/zipcode.h"

#include <cstring>
#include <memory>

#include "formats/cbm.h"
#include "formats/disk_geometry.h"
#include "formats/zipcode_runs.h"
#include "listing/kind.h"
#include "listing/status.h"
#include "wrap/siblings.h"
#include "wrap/wrap_messages.h"
#include "wrap/zipcode_six.h"

namespace {

const size_t sector_size = cbm_sector_bytes;
// The sectors of tracks 26-35, the most of any part.
const unsigned most_part_sectors = 175;

struct part_layout {
    uint8_t first_track;
    uint8_t last_track;
    uint16_t load_address;
    size_t records_at;
};

const part_layout layouts[zipcode_part_count] = {
    {1, 8, 0x03FE, 4},
    {9, 16, 0x0400, 2},
    {17, 25, 0x0400, 2},
    {26, 35, 0x0400, 2},
};

// The zones of a 1541 disk.
unsigned sectors_on(unsigned track) {
    return disk_sectors_on(disk_geometries[0], static_cast<uint8_t>(track));
}

unsigned sectors_before(unsigned track) {
    unsigned count = 0;
    for (unsigned t = 1; t < track; ++t) count += sectors_on(t);
    return count;
}

unsigned sectors_of(const part_layout& layout) {
    return sectors_before(layout.last_track + 1u) - sectors_before(layout.first_track);
}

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
        set.part_names[k] = name;
        set.part_names[k][digit_at] = static_cast<char>('1' + k);
        set.present[k] = false;
    }
    return set;
}

// Which part of a set of either packing a file is; the six-pack's name and
// start are the narrower test, and so come first.
bool member_of_set(const std::string& name, const uint8_t* data, size_t n,
                   zipcode_packing& packing, int& part, std::string& key) {
    packing = ZIPCODE_SIX;
    if (zipsix_member(name, data, n, part, key)) return true;
    packing = ZIPCODE_FOUR;
    return zipcode_member(name, data, n, part, key);
}

// Where a set's key blots out the part number: the first '#' after the
// folder.
size_t blotted_at(const std::string& key) {
    const size_t slash = key.rfind('/');
    return key.find('#', slash == std::string::npos ? 0 : slash + 1);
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

// Sets held at once: 16 MiB of parts at most, as much as one member in
// memory. A wrapper of a folder of sets in byte order holds every first
// part before any second one, so each set is listed once and whole as long
// as there are no more sets than this.
const size_t largest_set = zipsix_part_count * zipsix_part_limit > zipcode_part_count * zipcode_part_limit
                               ? zipsix_part_count * zipsix_part_limit
                               : zipcode_part_count * zipcode_part_limit;
const size_t sets_held = (size_t{16} << 20) / largest_set;

}  // namespace

int zipcode_part_of(const std::string& name, size_t& digit_at) {
    const size_t slash = name.rfind('/');
    digit_at = slash == std::string::npos ? 0 : slash + 1;
    if (name.size() < digit_at + 3 || name[digit_at + 1] != '!') return 0;
    const char digit = name[digit_at];
    return digit >= '1' && digit <= '4' ? digit - '0' : 0;
}

bool read_zipcode_part_file(const std::string& path, size_t limit, std::vector<uint8_t>& data,
                            std::string& error, int folder) {
    return read_sibling(path, limit, data, error, folder);
}

bool zipcode_member(const std::string& name, const uint8_t* data, size_t n, int& part,
                    std::string& key) {
    size_t digit_at = 0;
    part = zipcode_part_of(name, digit_at);
    if (part == 0 || !zipcode_part_fits(data, n, part)) return false;
    key = name;
    key[digit_at] = '#';
    return true;
}

bool zipcode_part_fits(const uint8_t* data, size_t n, int part) {
    if (part < 1 || part > zipcode_part_count) return false;
    const part_layout& layout = layouts[part - 1];
    if (n < layout.records_at + zipcode_record_head) return false;
    if (data[0] != (layout.load_address & 0xFF) || data[1] != layout.load_address >> 8) {
        return false;
    }
    const unsigned track = data[layout.records_at] & zipcode_track_bits;
    return track >= layout.first_track && track <= layout.last_track;
}

bool zipcode_unpack(const uint8_t* data, size_t n, int part, uint8_t* image, std::string& fault) {
    if (!zipcode_part_fits(data, n, part)) return fail_with(fault, text_not_four_pack_part);
    const part_layout& layout = layouts[part - 1];
    const unsigned first_index = sectors_before(layout.first_track);
    const unsigned wanted = sectors_of(layout);
    // Sectors of this part seen so far; a sector given twice counts once.
    bool seen[most_part_sectors] = {};
    unsigned seen_count = 0;
    uint8_t sector[sector_size];
    size_t at = layout.records_at;
    while (at < n) {
        const size_t record = at;
        if (n - at < zipcode_record_head) return fail_with(fault, zipcode_cut_short(record));
        const uint8_t head = data[at];
        const unsigned track = head & zipcode_track_bits;
        const unsigned number = data[at + 1];
        at += zipcode_record_head;
        if (track < layout.first_track || track > layout.last_track ||
            number >= sectors_on(track)) {
            return fail_with(fault, zipcode_damaged_record(record));
        }
        const zipcode_body body = zipcode_read_body(data, n, at, head, sector, sector_size);
        if (body == ZIPCODE_BODY_CUT) return fail_with(fault, zipcode_cut_short(record));
        if (body == ZIPCODE_BODY_DAMAGED) return fail_with(fault, zipcode_damaged_record(record));
        const unsigned index = sectors_before(track) + number;
        memcpy(image + size_t{index} * sector_size, sector, sector_size);
        if (!seen[index - first_index]) {
            seen[index - first_index] = true;
            ++seen_count;
        }
    }
    if (seen_count < wanted) {
        return fail_with(fault, text_sectors_missing(seen_count, wanted, layout.first_track,
                                                     layout.last_track));
    }
    return true;
}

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
    series.read(*in, KIND_D64, six ? KIND_ZIPCODE_SIX : KIND_ZIPCODE, status);
}

bool list_zipcode_file(input& in, const std::string& name, listing_series& series, int folder) {
    // The name alone rules out most files before any byte is read.
    size_t digit_at = 0;
    if (zipsix_part_of(name, digit_at) == 0 && zipcode_part_of(name, digit_at) == 0) return false;
    std::vector<uint8_t> given(zipsix_part_limit + 1);
    seek_to(in, 0);
    given.resize(read_some(in, given.data(), given.size()));
    zipcode_packing packing = ZIPCODE_FOUR;
    int part = 0;
    std::string key;
    if (!member_of_set(name, given.data(), given.size(), packing, part, key)) return false;

    zipcode_set set = empty_set(plain_origin(name), packing, name, blotted_at(key));
    for (int k = 0; k < set.count; ++k) {
        std::vector<uint8_t> data;
        if (k + 1 == part) {
            data.swap(given);
        } else if (!read_zipcode_part_file(set.part_names[k], part_limit(packing), data,
                                           set.missing[k], folder)) {
            continue;
        }
        take_part(set, k, data);
    }
    list_zipcode_set(set, series);
    return true;
}

zipcode_gatherer::zipcode_gatherer() : sets_(sets_held, list_zipcode_set) {}

bool zipcode_gatherer::offer(const std::string& wrapper, const std::string& member,
                             const uint8_t* data, size_t n, listing_series& series) {
    zipcode_packing packing = ZIPCODE_FOUR;
    int part = 0;
    std::string key;
    if (!member_of_set(member, data, n, packing, part, key)) {
        return file_packs_.offer(wrapper, member, data, n, series);
    }
    // A member too large for a part of its packing is none.
    if (n > part_limit(packing)) return false;
    const size_t digit_at = blotted_at(key);
    // Sets of the two packings never share a key.
    key += packing == ZIPCODE_SIX ? '6' : '4';
    zipcode_set& set = sets_.find(key, [&] {
        zipcode_set fresh = empty_set(member_origin(wrapper, member), packing,
                                      wrapper + ":" + member, wrapper.size() + 1 + digit_at);
        for (std::string& text : fresh.missing) text = text_part_not_found;
        return fresh;
    }, series);
    // The set is named after its first part when it has one.
    if (part == 1) set.origin = member_origin(wrapper, member);
    std::vector<uint8_t> bytes(data, data + n);
    set.present[part - 1] = false;
    take_part(set, part - 1, bytes);
    bool complete = true;
    for (int k = 0; k < set.count; ++k) complete = complete && set.present[k];
    if (complete) sets_.list(key, series);
    return true;
}

void zipcode_gatherer::finish(listing_series& series) {
    sets_.finish(series);
    file_packs_.finish(series);
}
