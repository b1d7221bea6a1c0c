// Members of wrappers through libarchive, each read into memory and listed
// like a file; wrappers inside them are opened in turn.
#include "wrap/archive_members.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "detect/detect.h"
#include "wrap/archive_open.h"
#include "wrap/zipcode.h"

namespace {

// What one named file's wrappers share.
struct walk_state {
    listing_series& series;
    uint64_t unpacked;  // bytes unpacked so far, by every wrapper
    bool stopped;       // the bound was met: nothing more is read
};

// A member's bytes. The buffer is sized to what the member declares and
// grows only when more arrives, never past the bound; it is kept for the
// wrapper's next members.
struct member_buffer {
    uint8_t* bytes = nullptr;
    size_t capacity = 0;
    member_buffer() = default;
    member_buffer(const member_buffer&) = delete;
    member_buffer& operator=(const member_buffer&) = delete;
    ~member_buffer() { free(bytes); }
    // Room for at least `n` bytes; false when memory runs out.
    bool reserve(size_t n) {
        if (n <= capacity) return true;
        void* grown = realloc(bytes, n);
        if (!grown) return false;
        bytes = static_cast<uint8_t*>(grown);
        capacity = n;
        return true;
    }
};

const size_t first_capacity = 65536;

// One wrapper being walked.
struct wrapper_level {
    archive* a;
    listing_origin self;  // the wrapper as a listing of its own, for its failures
    int depth;
    bool packed;  // behind a compression filter
    bool raw;     // the one stream of a compressed file
    bool cheap_skip;
    uint64_t charged;  // of walk_state::unpacked, what this wrapper unpacked
    uint64_t read;     // member bytes read into memory
    uint64_t skipped;  // member bytes that passing over them unpacks
    member_buffer buffer;
    std::unique_ptr<input> in;
    zipcode_gatherer sets;
};

std::string with_text(const listing_origin& origin, const char* text) {
    return origin.name + ": " + text;
}

// The bound is met: told once, and then nothing more is read.
void stop_at_bound(walk_state& walk, wrapper_level& level) {
    if (walk.stopped) return;
    walk.stopped = true;
    walk.series.failure(level.self, 2,
                        with_text(level.self, "more than 64 MiB unpacked, the rest not read"));
}

// Brings walk_state::unpacked up to date with this wrapper; false when the
// bound is passed.
bool charge(walk_state& walk, wrapper_level& level) {
    uint64_t used = level.read + level.skipped;
    if (level.packed) {
        const la_int64_t unpacked = archive_filter_bytes(level.a, 0);
        if (unpacked > 0 && static_cast<uint64_t>(unpacked) > used) {
            used = static_cast<uint64_t>(unpacked);
        }
    }
    if (used > level.charged) {
        walk.unpacked += used - level.charged;
        level.charged = used;
    }
    if (walk.unpacked <= unpack_limit) return true;
    stop_at_bound(walk, level);
    return false;
}

// Passes over what is left of a member too large to read. Formats that
// find the next member by its offset pass over it for free; others unpack
// it, which is charged in advance. A member of unknown length (the one
// stream of a compressed file, or a zip member whose length follows its
// data) ends the walk.
bool pass_over(walk_state& walk, wrapper_level& level, archive_entry* entry, uint64_t read) {
    if (level.raw) return false;
    if (!archive_entry_size_is_set(entry)) {
        walk.stopped = true;
        walk.series.failure(level.self, 2,
                            with_text(level.self, "a member of unknown length is too large to "
                                                  "pass over, the rest not read"));
        return false;
    }
    if (level.cheap_skip) return true;
    const la_int64_t size = archive_entry_size(entry);
    if (size > 0 && static_cast<uint64_t>(size) > read) level.skipped += size - read;
    return charge(walk, level);
}

enum class member_read { whole, too_large, over_bound, failed, fatal, no_memory };

member_read read_member(walk_state& walk, wrapper_level& level, archive_entry* entry,
                        size_t& n) {
    n = 0;
    const uint64_t left = walk.unpacked < unpack_limit ? unpack_limit - walk.unpacked : 0;
    const size_t room = static_cast<size_t>(left < member_limit ? left : member_limit);
    size_t wanted = first_capacity;
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0) {
        wanted = static_cast<size_t>(archive_entry_size(entry));
    }
    if (!level.buffer.reserve(wanted < room ? wanted : room)) return member_read::no_memory;
    for (;;) {
        la_ssize_t got;
        if (n == level.buffer.capacity && n < room) {
            // A member that fills the size it declared has most likely
            // ended: one byte tells, before the buffer is doubled for it.
            uint8_t next;
            got = archive_read_data(level.a, &next, 1);
            if (got == 0) break;
            if (got < 0) {
                level.read += n;
                return got == ARCHIVE_FATAL ? member_read::fatal : member_read::failed;
            }
            const size_t grown = level.buffer.capacity < room / 2 ? 2 * level.buffer.capacity
                                                                  : room;
            if (!level.buffer.reserve(grown < first_capacity ? first_capacity : grown)) {
                level.read += n;
                return member_read::no_memory;
            }
            level.buffer.bytes[n++] = next;
        }
        if (n < room) {
            const size_t space = (level.buffer.capacity < room ? level.buffer.capacity : room) - n;
            got = archive_read_data(level.a, level.buffer.bytes + n, space);
        } else {
            uint8_t extra;
            got = archive_read_data(level.a, &extra, 1);
            if (got > 0) {
                level.read += n + 1;
                return room == member_limit ? member_read::too_large : member_read::over_bound;
            }
        }
        if (got == 0) break;
        if (got < 0) {
            level.read += n;
            return got == ARCHIVE_FATAL ? member_read::fatal : member_read::failed;
        }
        n += static_cast<size_t>(got);
    }
    level.read += n;
    return member_read::whole;
}

// The name a compressed file's stream is detected under: without the
// filter's ending, so that game.p00.gz is a P00 container.
std::string without_packing_ending(const std::string& name) {
    static const char* const endings[] = {".gz", ".z", ".bz2", ".bz", ".xz", ".lzma",
                                          ".zst", ".lz", ".lz4", ".uu", ".uue"};
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return name;
    const std::string ending = name.substr(dot);
    for (const char* known : endings) {
        if (strcasecmp(ending.c_str(), known) == 0) return name.substr(0, dot);
    }
    return name;
}

const char* member_name(archive_entry* entry) {
    if (const char* name = archive_entry_pathname(entry)) return name;
    if (const char* name = archive_entry_pathname_utf8(entry)) return name;
    return "?";
}

void walk_members(walk_state& walk, wrapper_level& level, archive_entry* entry);

// Lists a member's bytes: by its kind, as a part of a Zipcode set, or as a
// wrapper of its own; a member of none of these is passed over.
void list_bytes(walk_state& walk, wrapper_level& level, const listing_origin& origin,
                const std::string& member, const std::string& detect_name, size_t n) {
    const uint8_t* data = level.buffer.bytes;
    if (!level.in) level.in.reset(new input);
    input& in = *level.in;
    input_from_memory(in, data, n);
    const archive_kind kind = probe_kind(in, detect_name.c_str());
    if (kind != KIND_UNKNOWN) {
        walk.series.begin(origin);
        walk.series.read(in, kind, kind, 0);
        return;
    }
    if (!level.raw && level.sets.offer(level.self.name, member, data, n, walk.series)) return;
    if (n == 0) return;

    byte_source source{-1, data, n, true, 0, nullptr};
    archive_handle inner;
    archive_entry* first = nullptr;
    std::string error;
    const opening opened = open_wrapper(inner, source, first, error);
    if (opened == opening::not_wrapper || opened == opening::empty) return;
    if (level.depth == depth_limit) {
        walk.series.failure(origin, 2, with_text(origin, "wrapped more than 3 deep, not opened"));
        return;
    }
    if (opened == opening::broken) {
        walk.series.failure(origin, 2, with_text(origin, error.c_str()));
        return;
    }
    wrapper_level child{inner.a, origin, level.depth + 1, false, false, false, 0, 0, 0,
                        member_buffer(), nullptr, zipcode_gatherer()};
    walk_members(walk, child, first);
}

// One member whose header has been read; false when the walk must end.
bool take_member(walk_state& walk, wrapper_level& level, archive_entry* entry) {
    const mode_t type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != 0) return true;
    const std::string member = member_name(entry);
    const listing_origin origin =
        level.raw ? stream_origin(level.self.name) : member_origin(level.self.name, member);
    if (archive_entry_is_encrypted(entry)) {
        walk.series.failure(origin, 2, with_text(origin, "encrypted, not read"));
        return true;
    }
    if (archive_entry_size_is_set(entry) &&
        static_cast<uint64_t>(archive_entry_size(entry)) > member_limit) {
        walk.series.failure(origin, 2, with_text(origin, "larger than 16 MiB, not read"));
        return pass_over(walk, level, entry, 0);
    }
    size_t n = 0;
    switch (read_member(walk, level, entry, n)) {
        case member_read::whole:
            break;
        case member_read::too_large:
            walk.series.failure(origin, 2, with_text(origin, "larger than 16 MiB, not read"));
            return charge(walk, level) && pass_over(walk, level, entry, n);
        case member_read::over_bound:
            charge(walk, level);
            stop_at_bound(walk, level);
            return false;
        case member_read::failed:
            walk.series.failure(origin, 2, with_text(origin, error_text(level.a).c_str()));
            return charge(walk, level);
        case member_read::fatal:
            walk.series.failure(origin, 2, with_text(origin, error_text(level.a).c_str()));
            charge(walk, level);
            return false;
        case member_read::no_memory:
            walk.series.failure(origin, 2, with_text(origin, strerror(ENOMEM)));
            charge(walk, level);
            walk.stopped = true;
            return false;
    }
    if (!charge(walk, level)) return false;
    const std::string detect_name =
        level.raw ? without_packing_ending(level.self.name) : member;
    list_bytes(walk, level, origin, member, detect_name, n);
    return !walk.stopped;
}

void walk_members(walk_state& walk, wrapper_level& level, archive_entry* entry) {
    archive* a = level.a;
    level.packed = archive_filter_count(a) > 1;
    const int family = format_family(a);
    level.raw = family == ARCHIVE_FORMAT_RAW;
    level.cheap_skip = !level.packed && (family == ARCHIVE_FORMAT_ZIP ||
                                         family == ARCHIVE_FORMAT_TAR ||
                                         family == ARCHIVE_FORMAT_CPIO ||
                                         family == ARCHIVE_FORMAT_AR ||
                                         family == ARCHIVE_FORMAT_ISO9660);
    while (entry && take_member(walk, level, entry)) {
        const int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            walk.series.failure(level.self, 2, with_text(level.self, error_text(a).c_str()));
            break;
        }
        if (!charge(walk, level)) break;
    }
    if (!walk.stopped) level.sets.finish(walk.series);
}

}  // namespace

bool list_archive_members(input& in, const std::string& name, listing_series& series) {
    byte_source source{in.fd, in.memory, in.memory_size, true, 0, nullptr};
    if (in.fd >= 0) {
        const long size = input_size(in);
        source.size_known = size >= 0;
        source.size = size >= 0 ? static_cast<uint64_t>(size) : 0;
    }
    archive_handle top;
    archive_entry* first = nullptr;
    std::string error;
    const listing_origin self = plain_origin(name);
    const unsigned before = series.listings();
    switch (open_wrapper(top, source, first, error)) {
        case opening::not_wrapper:
            return false;
        case opening::broken:
            series.failure(self, 2, with_text(self, error.c_str()));
            return true;
        case opening::empty:
            break;
        case opening::wrapper: {
            walk_state walk{series, 0, false};
            wrapper_level level{top.a, self, 1, false, false, false, 0, 0, 0,
                                member_buffer(), nullptr, zipcode_gatherer()};
            walk_members(walk, level, first);
            break;
        }
    }
    if (series.listings() == before) series.unknown(self);
    return true;
}
