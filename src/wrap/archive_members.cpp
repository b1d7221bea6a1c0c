// Members of wrappers through libarchive, each read into memory and listed
// like a file; wrappers inside them are opened in turn.
#include "wrap/archive_members.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "detect/detect.h"
#include "io/member_budget.h"
#include "listing/status.h"
#include "wrap/archive_open.h"
#include "wrap/kind_listing.h"
#include "wrap/member_store.h"
#include "wrap/member_walk.h"
#include "wrap/utf8_names.h"
#include "wrap/wrap_messages.h"
#include "wrap/zipcode.h"

namespace {

const size_t first_capacity = 65536;
const size_t large_member_head = 65536;

// The bound is met: told once, and then nothing more is read.
void stop_at_bound(walk_state& walk, wrapper_level& level) {
    if (walk.stopped) return;
    walk.stopped = true;
    walk.series.failure(level.self, STATUS_READ_FAILED,
                        with_text(level.self, text_unpacked_past(walk.bound)));
}

// The bytes a member's data takes when it is passed over unread: a sparse
// member's extents, not the logical size its holes make up.
uint64_t stored_size(archive_entry* entry) {
    const la_int64_t size = la::entry_size(entry);
    if (size <= 0) return 0;
    if (la::entry_sparse_reset(entry) == 0) return static_cast<uint64_t>(size);
    uint64_t held = 0;
    la_int64_t offset = 0, length = 0;
    while (la::entry_sparse_next(entry, &offset, &length) == ARCHIVE_OK) {
        if (length > 0) held += static_cast<uint64_t>(length);
    }
    return held < static_cast<uint64_t>(size) ? held : static_cast<uint64_t>(size);
}

// Brings walk_state::unpacked up to date with this wrapper; false when the
// bound is passed.
bool charge(walk_state& walk, wrapper_level& level) {
    uint64_t used = level.read + level.skipped;
    if (level.packed) {
        const la_int64_t unpacked = la::filter_bytes(level.a, 0);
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

// over_budget is never told: the member goes on into a temporary file.
enum class member_read {
    ended, more, too_large, over_bound, failed, fatal, no_memory, no_space, over_budget
};

member_read read_of(room r) {
    return r == room::made ? member_read::more
           : r == room::over_budget ? member_read::over_budget : member_read::no_memory;
}

// One read of member data, charged; `got` receives libarchive's result.
member_read read_step(walk_state& walk, wrapper_level& level, uint8_t* into, size_t n,
                      la_ssize_t& got) {
    got = la::read_data(level.a, into, n);
    if (got < 0) {
        if (walk.apart) walk.needs_order = true;
        return got == ARCHIVE_FATAL ? member_read::fatal : member_read::failed;
    }
    level.read += static_cast<uint64_t>(got);
    if (!charge(walk, level)) return member_read::over_bound;
    return got == 0 ? member_read::ended : member_read::more;
}

// Reads on into the buffer, from its first `n` bytes, until the member ends
// (`ended`) or the buffer holds `cap` bytes and one more (`more`).
member_read read_into_buffer(walk_state& walk, wrapper_level& level, size_t& n, size_t cap,
                             size_t hint) {
    const size_t most = cap + 1;
    // A byte past what the member declares, so that its end is seen without
    // the buffer growing.
    const member_read first = read_of(level.buffer.reserve(hint < most ? hint + 1 : most, true));
    if (first != member_read::more) return first;
    while (n < most) {
        if (n == level.buffer.capacity) {
            size_t grown = level.buffer.capacity < most / 2 ? 2 * level.buffer.capacity : most;
            if (grown < first_capacity) grown = first_capacity < most ? first_capacity : most;
            const member_read r = read_of(level.buffer.reserve(grown));
            if (r != member_read::more) return r;
        }
        const size_t space = (level.buffer.capacity < most ? level.buffer.capacity : most) - n;
        la_ssize_t got = 0;
        const member_read r = read_step(walk, level, level.buffer.bytes + n, space, got);
        if (got > 0) n += static_cast<size_t>(got);
        if (r != member_read::more) return r;
    }
    return member_read::more;
}

// Moves the bytes held in the buffer to a temporary file.
member_read move_to_file(wrapper_level& level, held_member& held) {
    if (!held.spill(level.buffer)) return member_read::no_space;
    return read_of(level.buffer.reserve(spill_chunk));
}

// Reads on into the file until the member ends (`ended`) or the file holds
// `cap` bytes and one more (`more`), as the buffer would.
member_read read_into_file(walk_state& walk, wrapper_level& level, spilled_member& file,
                           uint64_t cap) {
    const uint64_t most = cap + 1;
    while (file.size < most) {
        const uint64_t left = most - file.size;
        const size_t space = left < spill_chunk ? static_cast<size_t>(left) : spill_chunk;
        la_ssize_t got = 0;
        const member_read r = read_step(walk, level, level.buffer.bytes, space, got);
        if (r != member_read::more) return r;
        if (!file.append(level.buffer.bytes, static_cast<size_t>(got))) return member_read::no_space;
    }
    return member_read::more;
}

// Reads on until the member ends or `cap` bytes and one more are held: in
// the buffer while the budget gives it room, else in the file.
member_read read_held(walk_state& walk, wrapper_level& level, held_member& held, uint64_t cap,
                      size_t hint) {
    if (!held.spilled()) {
        const member_read r = read_into_buffer(walk, level, held.n, static_cast<size_t>(cap), hint);
        if (r != member_read::over_budget) return r;
        const member_read moved = move_to_file(level, held);
        if (moved != member_read::more) return moved;
    }
    return read_into_file(walk, level, held.file, cap);
}

// Passes over what is left of a member. Formats that find the next member
// by its offset pass over it for free; others unpack it, which is charged,
// in advance when its length is known; `taken` bytes of it were read.
bool pass_over(walk_state& walk, wrapper_level& level, archive_entry* entry, uint64_t taken) {
    if (level.raw) return false;  // nothing follows the one stream
    if (!la::entry_size_is_set(entry)) {
        if (level.buffer.reserve(spill_chunk) != room::made) return false;
        for (;;) {
            la_ssize_t got = 0;
            const member_read r = read_step(walk, level, level.buffer.bytes, spill_chunk, got);
            if (r == member_read::ended) return true;
            if (r == member_read::over_bound) return false;
            if (r != member_read::more) {
                const listing_origin& self = level.self;
                walk.series.failure(self, STATUS_READ_FAILED, with_text(self, error_text(level.a)));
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
    if (const char* name = la::entry_pathname_utf8(entry)) return name;
    if (const char* name = la::entry_pathname(entry)) return name;
    return "?";
}

// Whether a member that goes on past its first bytes may be listed: its
// first bytes begin a Commodore file or a wrapper (also one that they are
// too few to open soundly). Any other member is passed over unheld.
bool worth_holding(const walk_state& walk, const wrapper_level& level, const held_member& held,
                   const std::string& detect_name) {
    std::unique_ptr<input> in(new input);
    if (held.spilled()) {
        input_from_fd(*in, held.file.fd);
        seek_to(*in, 0);
    } else {
        input_from_memory(*in, level.buffer.bytes, held.n);
    }
    if (probe_kind(*in, detect_name.c_str()) != KIND_UNKNOWN) return true;
    archive_handle h;
    archive_entry* first = nullptr;
    std::string error;
    const opening opened =
        open_wrapper(h, *in, first, error, walk.zip_bound, &walk.budget, decoder_turn::if_room);
    return opened == opening::wrapper || opened == opening::broken;
}

// What of a member in a file is offered to the gatherers of sets: all of
// it up to this, else its first bytes as if it ended there. Their parts are
// smaller, and each of them decides a larger member from its first bytes
// alone, so the answer is the one the whole member in memory would get.
const size_t offered_head = size_t{128} << 10;

// Offers the member to the gatherers of sets; true when one took it.
bool offer_to_sets(walk_state& walk, wrapper_level& level, const std::string& member,
                   const held_member& held) {
    if (walk.apart && level.depth == 1) {
        walk.needs_order = true;
        return true;
    }
    if (!held.spilled()) {
        return level.sets.offer(level.self.name, member, level.buffer.bytes, held.n, walk.series);
    }
    const size_t n = held.file.size < offered_head ? static_cast<size_t>(held.file.size)
                                                   : offered_head;
    std::vector<uint8_t> head(n);
    std::unique_ptr<input> in(new input);
    input_from_fd(*in, held.file.fd);
    if (!read_at(*in, 0, head.data(), n)) return false;
    return level.sets.offer(level.self.name, member, head.data(), n, walk.series);
}

// Lists a member's bytes: by its kind, as a part of a Zipcode set, or as a
// wrapper of its own; a member of none of these is passed over.
void list_bytes(walk_state& walk, wrapper_level& level, const listing_origin& origin,
                const std::string& member, const std::string& detect_name,
                const held_member& held) {
    const uint8_t* data = held.spilled() ? nullptr : level.buffer.bytes;
    const uint64_t size = held.size();
    if (!level.in) level.in.reset(new input);
    input& in = *level.in;
    if (held.spilled()) {
        input_from_fd(in, held.file.fd);
    } else {
        input_from_memory(in, data, held.n);
    }
    const archive_kind kind = probe_kind(in, detect_name.c_str());
    // A Zipcode part may carry the name that makes a file known by its name
    // alone.
    const bool by_name = known_by_name(kind);
    if (kind != KIND_UNKNOWN && !by_name) {
        list_kind(in, kind, detect_name.c_str(), origin, walk.series);
        return;
    }
    // A part is far smaller than the bound of memory; a member past
    // member_limit is none.
    if (!level.raw && size <= member_limit && offer_to_sets(walk, level, member, held)) return;
    if (by_name) {
        list_kind(in, kind, detect_name.c_str(), origin, walk.series);
        return;
    }
    if (size == 0) return;

    // A nested wrapper reads the member as a file would be read.
    std::unique_ptr<input> source(new input);
    if (held.spilled()) {
        input_from_fd(*source, held.file.fd);
    } else {
        input_from_memory(*source, data, size);
    }
    archive_handle inner;
    archive_entry* first = nullptr;
    std::string error;
    const opening opened = open_wrapper(inner, *source, first, error, walk.zip_bound,
                                        &walk.budget, decoder_turn::if_room);
    if (opened == opening::not_wrapper || opened == opening::empty) return;
    if (level.depth == depth_limit) {
        walk.series.failure(origin, STATUS_READ_FAILED,
                            with_text(origin, text_wrapped_too_deep(depth_limit)));
        return;
    }
    if (opened == opening::broken) {
        walk.series.failure(origin, STATUS_READ_FAILED, with_text(origin, error));
        return;
    }
    wrapper_level child{inner.a, origin, level.depth + 1, false, false, false, 0, 0, 0,
                        member_buffer(walk.budget), nullptr, zipcode_gatherer()};
    walk_members(walk, child, first);
}

// Tells a member that could not be read and says whether the walk goes on.
bool tell_read_fault(walk_state& walk, wrapper_level& level, const listing_origin& origin,
                     archive_entry* entry, uint64_t taken, member_read r) {
    switch (r) {
        case member_read::too_large:
            walk.series.failure(origin, STATUS_READ_FAILED,
                                with_text(origin, text_member_too_large(spill_limit)));
            return pass_over(walk, level, entry, taken);
        case member_read::over_bound:
            stop_at_bound(walk, level);
            return false;
        case member_read::failed:
            walk.series.failure(origin, STATUS_READ_FAILED, with_text(origin, error_text(level.a)));
            return true;
        case member_read::fatal:
            walk.series.failure(origin, STATUS_READ_FAILED, with_text(origin, error_text(level.a)));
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
        case member_read::over_budget:  // read_held goes on into a file
            break;
    }
    return true;
}

// A buffer up to this size is kept for the wrapper's next members, which
// are mostly of one kind and size (a zip of disk images).
const size_t kept_capacity = size_t{1} << 20;

// Gives a large buffer's budget back when its member is done with, so that
// the run's other listings may have it.
struct trimmed_after {
    member_buffer& buffer;
    ~trimmed_after() { buffer.trim(kept_capacity); }
};

}  // namespace

// One member whose header has been read; false when the walk must end. Its
// first bytes are read; when it goes on past them, what they begin decides
// whether it is held (in memory, or in a temporary file past member_limit
// or when the budget has no room) or passed over. Where it is held changes
// nothing in its listing.
bool take_member(walk_state& walk, wrapper_level& level, archive_entry* entry) {
    const mode_t type = la::entry_filetype(entry);
    if (type != AE_IFREG && type != 0) return true;
    const std::string member = member_name(entry);
    const listing_origin origin =
        level.raw ? stream_origin(level.self.name) : member_origin(level.self.name, member);
    if (la::entry_is_encrypted(entry)) {
        walk.series.failure(origin, STATUS_READ_FAILED, with_text(origin, text_encrypted));
        return true;
    }
    const std::string detect_name =
        level.raw ? without_packing_ending(level.self.name) : member;
    const bool size_known =
        la::entry_size_is_set(entry) && la::entry_size(entry) >= 0;
    const uint64_t declared = size_known ? static_cast<uint64_t>(la::entry_size(entry)) : 0;
    // A member that declares more than any disk image is decided from the
    // bytes its signature or its wrapper's headers are in.
    const size_t head = size_known && declared > member_head_size ? large_member_head
                                                                  : member_head_size;
    const size_t hint = !size_known || declared > head ? first_capacity
                                                       : static_cast<size_t>(declared);
    const uint64_t start = level.read;
    const trimmed_after trimmed{level.buffer};
    held_member held;
    member_read r = read_held(walk, level, held, head, hint);
    if (r == member_read::more) {
        if (!worth_holding(walk, level, held, detect_name)) {
            return pass_over(walk, level, entry, level.read - start);
        }
        if (size_known && declared > spill_limit) r = member_read::too_large;
        if (r == member_read::more && !(size_known && declared > member_limit)) {
            r = read_held(walk, level, held, member_limit, size_known ? declared : held.n);
        }
        if (r == member_read::more && !held.spilled()) r = move_to_file(level, held);
        if (r == member_read::more) r = read_into_file(walk, level, held.file, spill_limit);
        if (r == member_read::more) r = member_read::too_large;
    }
    if (r == member_read::ended && held.spilled() && lseek(held.file.fd, 0, SEEK_SET) != 0) {
        r = member_read::no_space;
    }
    if (r != member_read::ended) {
        return tell_read_fault(walk, level, origin, entry, level.read - start, r);
    }
    list_bytes(walk, level, origin, member, detect_name, held);
    return !walk.stopped;
}

void walk_members(walk_state& walk, wrapper_level& level, archive_entry* entry) {
    archive* a = level.a;
    level.packed = la::filter_count(a) > 1;
    const int family = format_family(a);
    level.raw = family == ARCHIVE_FORMAT_RAW;
    level.cheap_skip = !level.packed && (family == ARCHIVE_FORMAT_ZIP ||
                                         family == ARCHIVE_FORMAT_TAR ||
                                         family == ARCHIVE_FORMAT_CPIO ||
                                         family == ARCHIVE_FORMAT_AR ||
                                         family == ARCHIVE_FORMAT_ISO9660);
    while (entry && take_member(walk, level, entry)) {
        const int r = la::read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            walk.series.failure(level.self, STATUS_READ_FAILED, with_text(level.self, error_text(a)));
            break;
        }
        if (!charge(walk, level)) break;
    }
    if (!walk.stopped) level.sets.finish(walk.series);
}


uint64_t unpack_bound(uint64_t size) {
    const uint64_t most = UINT64_MAX - unpack_base;
    return size < most / unpack_factor ? unpack_base + unpack_factor * size : UINT64_MAX;
}

bool list_archive_members(input& in, const std::string& name, listing_series& series,
                          bool quiet, const zip_directory_bound& bound) {
    // Before the wrapper is opened: libarchive keeps the character set it
    // first converts a name to.
    const utf8_names names;
    // A listing that the run gave no budget has one of its own, made before
    // the handle that gives its decoder's memory back to it when it closes.
    member_budget own;
    member_budget* const shared = input_budget(in);
    member_budget& budget = shared ? *shared : own;
    archive_handle top;
    archive_entry* first = nullptr;
    std::string error;
    const listing_origin self = plain_origin(name);
    const unsigned before = series.listings();
    const int64_t size = input_size(in);
    switch (open_wrapper(top, in, first, error, bound, &budget, decoder_turn::wait)) {
        case opening::not_wrapper:
            return false;
        case opening::broken:
            series.failure(self, STATUS_READ_FAILED, with_text(self, error));
            return true;
        case opening::empty:
            break;
        case opening::wrapper: {
            walk_state walk{series, budget, bound,
                            unpack_bound(size >= 0 ? static_cast<uint64_t>(size) : 0), 0, false};
            wrapper_level level{top.a, self, 1, false, false, false, 0, 0, 0,
                                member_buffer(walk.budget), nullptr, zipcode_gatherer()};
            list_top_members(in, walk, level, first);
            break;
        }
    }
    if (series.listings() == before) {
        if (quiet) return false;
        series.unknown(self);
    }
    return true;
}
