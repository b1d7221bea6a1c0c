// The texts of the messages about wrappers, members and Zipcode parts.
#include "wrap/wrap_messages.h"

#include <cstdio>

#include "formats/zipcode_runs.h"

std::string named_text(const std::string& name, const std::string& text) {
    return name + ": " + text;
}

std::string in_mib(uint64_t bound) { return std::to_string(bound >> 20) + " MiB"; }

std::string text_unpacked_past(uint64_t bound) {
    return "more than " + in_mib(bound) + " unpacked, the rest not read";
}

std::string text_wrapped_too_deep(int depth) {
    return "wrapped more than " + std::to_string(depth) + " deep, not opened";
}

std::string text_member_too_large(uint64_t bound) {
    return "larger than " + in_mib(bound) + ", not read";
}

std::string text_7z_header_too_large(uint64_t bound) {
    return "7-Zip header larger than " + in_mib(bound) + " unpacked, not read";
}

const char text_encrypted[] = "encrypted, not read";
const char text_damaged[] = "damaged";

std::string text_unsupported_partition(int type) {
    return "Unsupported partition type (" + std::to_string(type) + ")";
}

std::string text_subdirs_too_deep(size_t deepest) {
    return "subdirectories more than " + std::to_string(deepest) + " deep, not listed";
}

const char text_not_regular_file[] = "not a regular file";

const char text_part_not_found[] = "not among the members";
const char text_larger_than_any_part[] = "larger than any Zipcode part";
const char text_not_file_pack_directory[] = "not a Zipcode file-pack directory";
const char text_not_four_pack_part[] = "does not begin as a Zipcode part";

std::string text_sectors_missing(unsigned held, unsigned wanted, unsigned first_track,
                                 unsigned last_track) {
    char text[96];
    snprintf(text, sizeof text, "holds %u of the %u sectors of tracks %u-%u", held, wanted,
             first_track, last_track);
    return text;
}

const char text_not_six_pack_part[] = "does not begin as a Zipcode six-pack part";

std::string text_other_disk_tracks(unsigned part_tracks, unsigned set_tracks) {
    char text[64];
    snprintf(text, sizeof text, "of a %u-track disk, the set's has %u", part_tracks, set_tracks);
    return text;
}

std::string text_track_descriptor_damaged(size_t offset) {
    return zipcode_fault_at("damaged track descriptor", offset);
}

std::string text_other_track(unsigned named, unsigned track, size_t offset) {
    char text[64];
    snprintf(text, sizeof text, "track %u where track %u belongs", named, track);
    return zipcode_fault_at(text, offset);
}

std::string text_track_short(unsigned track, unsigned stored, unsigned sectors) {
    char text[64];
    snprintf(text, sizeof text, "track %u holds %u of its %u sectors", track, stored, sectors);
    return text;
}

std::string text_bytes_after_last_track(size_t offset) {
    return zipcode_fault_at("bytes after the last track", offset);
}

std::string text_sector_undecoded(unsigned track, unsigned sector) {
    char text[64];
    snprintf(text, sizeof text, "sector (%u,%u) does not decode", track, sector);
    return text;
}

std::string text_sectors_undecoded(unsigned count, unsigned first_track, unsigned first_sector) {
    char text[96];
    snprintf(text, sizeof text, "%u sectors do not decode, the first (%u,%u)", count,
             first_track, first_sector);
    return text;
}
