// Members of wrappers through libarchive, each read into memory and listed
// like a file; wrappers inside them are opened in turn.
#include "wrap/archive_members.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "detect/detect.h"
#include "listing/status.h"
#include "wrap/archive_open.h"
#include "wrap/cmd_listings.h"
#include "wrap/utf8_names.h"
#include "wrap/zipcode.h"

namespace {

// What one named file's wrappers share.
struct walk_state {
    listing_series& series;
    uint64_t bound;     // of everything unpacked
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
const size_t large_member_head = 65536;
// What a member too large for memory is copied through.
const size_t spill_chunk = 65536;

// A member too large for memory, in an unlinked temporary file that closes
// with it.
struct spilled_member {
    int fd = -1;
    uint64_t size = 0;
    spilled_member() = default;
    spilled_member(const spilled_member&) = delete;
    spilled_member& operator=(const spilled_member&) = delete;
    ~spilled_member() {
        if (fd >= 0) close(fd);
    }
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

std::string with_text(const listing_origin& origin, const char* text) {
    return origin.name + ": " + text;
}


// The bound is met: told once, and then nothing more is read.
void stop_at_bound(walk_state& walk, wrapper_level& level) {
    if (walk.stopped) return;
    walk.stopped = true;
    const std::string text = "more than " + in_mib(walk.bound) + " unpacked, the rest not read";
    walk.series.failure(level.self, STATUS_READ_FAILED, with_text(level.self, text.c_str()));
}

// The bytes a member's data takes when it is passed over unread: a sparse
// member's extents, not the logical size its holes make up.
uint64_t stored_size(archive_entry* entry) {
    const la_int64_t size = archive_entry_size(entry);
    if (size <= 0) return 0;
    if (archive_entry_sparse_reset(entry) == 0) return static_cast<uint64_t>(size);
    uint64_t held = 0;
    la_int64_t offset = 0, length = 0;
    while (archive_entry_sparse_next(entry, &offset, &length) == ARCHIVE_OK) {
        if (length > 0) held += static_cast<uint64_t>(length);
    }
    return held < static_cast<uint64_t>(size) ? held : static_cast<uint64_t>(size);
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
    if (walk.unpacked <= walk.bound) return true;
    stop_at_bound(walk, level);
    return false;
}

enum class member_read { ended, more, too_large, over_bound, failed, fatal, no_memory, no_space };

// One read of member data, charged; `got` receives libarchive's result.
member_read read_step(walk_state& walk, wrapper_level& level, uint8_t* into, size_t n,
                      la_ssize_t& got) {
    got = archive_read_data(level.a, into, n);
    if (got < 0) return got == ARCHIVE_FATAL ? member_read::fatal : member_read::failed;
    level.read += static_cast<uint64_t>(got);
    if (!charge(walk, level)) return member_read::over_bound;
    return got == 0 ? member_read::ended : member_read::more;
}

// Reads on into the buffer, from its first `n` bytes, until the member ends
// (`ended`) or the buffer holds `cap` bytes and one more (`more`).
member_read read_into_buffer(walk_state& walk, wrapper_level& level, size_t& n, size_t cap,
                             size_t hint) {
    const size_t most = cap + 1;
    if (!level.buffer.reserve(hint < most ? hint : most)) return member_read::no_memory;
    while (n < most) {
        if (n == level.buffer.capacity) {
            size_t grown = level.buffer.capacity < most / 2 ? 2 * level.buffer.capacity : most;
            if (grown < first_capacity) grown = first_capacity < most ? first_capacity : most;
            if (!level.buffer.reserve(grown)) return member_read::no_memory;
        }
        const size_t space = (level.buffer.capacity < most ? level.buffer.capacity : most) - n;
        la_ssize_t got = 0;
        const member_read r = read_step(walk, level, level.buffer.bytes + n, space, got);
        if (got > 0) n += static_cast<size_t>(got);
        if (r != member_read::more) return r;
    }
    return member_read::more;
}

bool write_all(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Copies the member to a temporary file: the `n` bytes held, then the rest,
// up to spill_limit.
member_read spill(walk_state& walk, wrapper_level& level, size_t n, spilled_member& file) {
    FILE* temporary = tmpfile();
    if (!temporary) return member_read::no_space;
    file.fd = dup(fileno(temporary));
    fclose(temporary);
    if (file.fd < 0 || !write_all(file.fd, level.buffer.bytes, n)) return member_read::no_space;
    file.size = n;
    if (!level.buffer.reserve(spill_chunk)) return member_read::no_memory;
    for (;;) {
        la_ssize_t got = 0;
        const member_read r = read_step(walk, level, level.buffer.bytes, spill_chunk, got);
        if (r != member_read::more) {
            if (r == member_read::ended && lseek(file.fd, 0, SEEK_SET) != 0) {
                return member_read::no_space;
            }
            return r;
        }
        file.size += static_cast<uint64_t>(got);
        if (file.size > spill_limit) return member_read::too_large;
        if (!write_all(file.fd, level.buffer.bytes, static_cast<size_t>(got))) {
            return member_read::no_space;
        }
    }
}

// Passes over what is left of a member. Formats that find the next member
// by its offset pass over it for free; others unpack it, which is charged,
// in advance when its length is known; `taken` bytes of it were read.
bool pass_over(walk_state& walk, wrapper_level& level, archive_entry* entry, uint64_t taken) {
    if (level.raw) return false;  // nothing follows the one stream
    if (!archive_entry_size_is_set(entry)) {
        if (!level.buffer.reserve(spill_chunk)) return false;
        for (;;) {
            la_ssize_t got = 0;
            const member_read r = read_step(walk, level, level.buffer.bytes, spill_chunk, got);
            if (r == member_read::ended) return true;
            if (r == member_read::over_bound) return false;
            if (r != member_read::more) {
                const listing_origin& self = level.self;
                walk.series.failure(self, STATUS_READ_FAILED, with_text(self, error_text(level.a).c_str()));
                return r != member_read::fatal;
            }
        }
    }
    if (level.cheap_skip) return true;
    const uint64_t size = stored_size(entry);
    if (size > taken) level.skipped += size - taken;
    return charge(walk, level);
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

// The name in UTF-8 (utf8_names is in force), or the stored bytes when they
// do not convert.
const char* member_name(archive_entry* entry) {
    if (const char* name = archive_entry_pathname_utf8(entry)) return name;
    if (const char* name = archive_entry_pathname(entry)) return name;
    return "?";
}

// Whether a member that goes on past its first bytes may be listed: its
// first bytes begin a Commodore file or a wrapper (also one that they are
// too few to open soundly). Any other member is passed over unheld.
bool worth_holding(const uint8_t* head, size_t n, const std::string& detect_name) {
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, head, n);
    if (probe_kind(*in, detect_name.c_str()) != KIND_UNKNOWN) return true;
    archive_handle h;
    archive_entry* first = nullptr;
    std::string error;
    const opening opened = open_wrapper(h, *in, first, error);
    return opened == opening::wrapper || opened == opening::broken;
}

// Where a member's bytes are: in the level's buffer, or in a file.
struct member_bytes {
    size_t n;  // in the buffer
    const spilled_member* file;
};

void walk_members(walk_state& walk, wrapper_level& level, archive_entry* entry);

// Lists a member's bytes: by its kind, as a part of a Zipcode set, or as a
// wrapper of its own; a member of none of these is passed over.
void list_bytes(walk_state& walk, wrapper_level& level, const listing_origin& origin,
                const std::string& member, const std::string& detect_name,
                const member_bytes& held) {
    const uint8_t* data = held.file ? nullptr : level.buffer.bytes;
    const uint64_t size = held.file ? held.file->size : held.n;
    if (!level.in) level.in.reset(new input);
    input& in = *level.in;
    if (held.file) {
        input_from_fd(in, held.file->fd);
    } else {
        input_from_memory(in, data, held.n);
    }
    const archive_kind kind = probe_kind(in, detect_name.c_str());
    if (lists_as_partitions(kind)) {
        list_partitioned_file(in, kind, origin, walk.series);
        return;
    }
    if (kind != KIND_UNKNOWN) {
        walk.series.begin(origin);
        walk.series.read(in, kind, kind, 0);
        return;
    }
    // A part is far smaller than the bound of memory.
    if (!level.raw && data &&
        level.sets.offer(level.self.name, member, data, held.n, walk.series)) {
        return;
    }
    if (size == 0) return;

    // A nested wrapper reads the member as a file would be read.
    std::unique_ptr<input> source(new input);
    if (held.file) {
        input_from_fd(*source, held.file->fd);
    } else {
        input_from_memory(*source, data, size);
    }
    archive_handle inner;
    archive_entry* first = nullptr;
    std::string error;
    const opening opened = open_wrapper(inner, *source, first, error);
    if (opened == opening::not_wrapper || opened == opening::empty) return;
    if (level.depth == depth_limit) {
        const std::string text =
            "wrapped more than " + std::to_string(depth_limit) + " deep, not opened";
        walk.series.failure(origin, STATUS_READ_FAILED, with_text(origin, text.c_str()));
        return;
    }
    if (opened == opening::broken) {
        walk.series.failure(origin, STATUS_READ_FAILED, with_text(origin, error.c_str()));
        return;
    }
    wrapper_level child{inner.a, origin, level.depth + 1, false, false, false, 0, 0, 0,
                        member_buffer(), nullptr, zipcode_gatherer()};
    walk_members(walk, child, first);
}

// Tells a member that could not be read and says whether the walk goes on.
bool tell_read_fault(walk_state& walk, wrapper_level& level, const listing_origin& origin,
                     archive_entry* entry, uint64_t taken, member_read r) {
    switch (r) {
        case member_read::too_large: {
            const std::string text = "larger than " + in_mib(spill_limit) + ", not read";
            walk.series.failure(origin, STATUS_READ_FAILED, with_text(origin, text.c_str()));
            return pass_over(walk, level, entry, taken);
        }
        case member_read::over_bound:
            stop_at_bound(walk, level);
            return false;
        case member_read::failed:
            walk.series.failure(origin, STATUS_READ_FAILED, with_text(origin, error_text(level.a).c_str()));
            return true;
        case member_read::fatal:
            walk.series.failure(origin, STATUS_READ_FAILED, with_text(origin, error_text(level.a).c_str()));
            return false;
        case member_read::no_memory:
        case member_read::no_space: {
            const int error = r == member_read::no_memory ? ENOMEM : errno != 0 ? errno : ENOSPC;
            walk.series.failure(origin, STATUS_READ_FAILED, with_text(origin, strerror(error)));
            walk.stopped = true;
            return false;
        }
        case member_read::ended:
        case member_read::more:
            break;
    }
    return true;
}

// One member whose header has been read; false when the walk must end. Its
// first bytes are read; when it goes on past them, what they begin decides
// whether it is held (in memory, or past member_limit in a temporary file)
// or passed over.
bool take_member(walk_state& walk, wrapper_level& level, archive_entry* entry) {
    const mode_t type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != 0) return true;
    const std::string member = member_name(entry);
    const listing_origin origin =
        level.raw ? stream_origin(level.self.name) : member_origin(level.self.name, member);
    if (archive_entry_is_encrypted(entry)) {
        walk.series.failure(origin, STATUS_READ_FAILED, with_text(origin, "encrypted, not read"));
        return true;
    }
    const std::string detect_name =
        level.raw ? without_packing_ending(level.self.name) : member;
    const bool size_known =
        archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0;
    const uint64_t declared = size_known ? static_cast<uint64_t>(archive_entry_size(entry)) : 0;
    // A member that declares more than any disk image is decided from the
    // bytes its signature or its wrapper's headers are in.
    const size_t head = size_known && declared > member_head_size ? large_member_head
                                                                  : member_head_size;
    const size_t hint = !size_known || declared > head ? first_capacity
                                                       : static_cast<size_t>(declared);
    const uint64_t start = level.read;
    size_t n = 0;
    member_read r = read_into_buffer(walk, level, n, head, hint);
    spilled_member file;
    if (r == member_read::more) {
        if (!worth_holding(level.buffer.bytes, n, detect_name)) {
            return pass_over(walk, level, entry, level.read - start);
        }
        if (size_known && declared > spill_limit) r = member_read::too_large;
        if (r == member_read::more && !(size_known && declared > member_limit)) {
            r = read_into_buffer(walk, level, n, member_limit, size_known ? declared : n);
        }
        if (r == member_read::more) r = spill(walk, level, n, file);
    }
    if (r != member_read::ended) {
        return tell_read_fault(walk, level, origin, entry, level.read - start, r);
    }
    list_bytes(walk, level, origin, member, detect_name,
               member_bytes{n, file.fd >= 0 ? &file : nullptr});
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
            walk.series.failure(level.self, STATUS_READ_FAILED, with_text(level.self, error_text(a).c_str()));
            break;
        }
        if (!charge(walk, level)) break;
    }
    if (!walk.stopped) level.sets.finish(walk.series);
}

}  // namespace

uint64_t unpack_bound(uint64_t size) {
    const uint64_t most = UINT64_MAX - unpack_base;
    return size < most / unpack_factor ? unpack_base + unpack_factor * size : UINT64_MAX;
}

bool list_archive_members(input& in, const std::string& name, listing_series& series,
                          bool quiet) {
    // Before the wrapper is opened: libarchive keeps the character set it
    // first converts a name to.
    const utf8_names names;
    archive_handle top;
    archive_entry* first = nullptr;
    std::string error;
    const listing_origin self = plain_origin(name);
    const unsigned before = series.listings();
    const int64_t size = input_size(in);
    switch (open_wrapper(top, in, first, error)) {
        case opening::not_wrapper:
            return false;
        case opening::broken:
            series.failure(self, STATUS_READ_FAILED, with_text(self, error.c_str()));
            return true;
        case opening::empty:
            break;
        case opening::wrapper: {
            walk_state walk{series, unpack_bound(size >= 0 ? static_cast<uint64_t>(size) : 0), 0,
                            false};
            wrapper_level level{top.a, self, 1, false, false, false, 0, 0, 0,
                                member_buffer(), nullptr, zipcode_gatherer()};
            walk_members(walk, level, first);
            break;
        }
    }
    if (series.listings() == before) {
        if (quiet) return false;
        series.unknown(self);
    }
    return true;
}

std::string in_mib(uint64_t bound) { return std::to_string(bound >> 20) + " MiB"; }
