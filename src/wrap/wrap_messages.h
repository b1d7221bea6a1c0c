// The texts of lumbo's own messages about wrappers, their members and the
// parts of Zipcode sets, each written once. A member's or a part's text
// follows its name, as named_text puts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "NAME: text", the form of every message about a member or a part.
std::string named_text(const std::string& name, const std::string& text);

// A bound as the messages and the help give it, in whole MiB.
std::string in_mib(uint64_t bound);

// Wrappers and their members.
std::string text_unpacked_past(uint64_t bound);
std::string text_wrapped_too_deep(int depth);
std::string text_member_too_large(uint64_t bound);
std::string text_7z_header_too_large(uint64_t bound);
extern const char text_encrypted[];
// A wrapper that libarchive gives no text for.
extern const char text_damaged[];
std::string text_unsupported_partition(int type);
std::string text_subdirs_too_deep(size_t deepest);

// The siblings of a named file.
extern const char text_not_regular_file[];

// The parts of Zipcode sets.
extern const char text_part_not_found[];  // in a wrapper's set
extern const char text_larger_than_any_part[];
extern const char text_not_file_pack_directory[];
extern const char text_not_four_pack_part[];
std::string text_sectors_missing(unsigned held, unsigned wanted, unsigned first_track,
                                 unsigned last_track);
extern const char text_not_six_pack_part[];
std::string text_other_disk_tracks(unsigned part_tracks, unsigned set_tracks);
std::string text_track_descriptor_damaged(size_t offset);
// A descriptor of another track than the one the part has there.
std::string text_other_track(unsigned named, unsigned track, size_t offset);
std::string text_track_short(unsigned track, unsigned stored, unsigned sectors);
std::string text_bytes_after_last_track(size_t offset);
std::string text_sector_undecoded(unsigned track, unsigned sector);
std::string text_sectors_undecoded(unsigned count, unsigned first_track, unsigned first_sector);
