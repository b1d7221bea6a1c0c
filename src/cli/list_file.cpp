// Opening a named file (with the ".sda" retry), recognising its kind and
// running its reader.
#include "cli/list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_messages.h"
#include "cli/walk_rule.h"
#include "detect/detect.h"
#include "formats/cbm.h"
#include "io/input.h"
#include "io/member_budget.h"
#include "listing/messages.h"
#include "listing/status.h"
#include "wrap/archive_members.h"
#include "wrap/later_part.h"
#include "wrap/wrap_messages.h"
#include "wrap/wrapped.h"

namespace {

// A file that cannot be read by offsets (standard input from a pipe, a
// FIFO, a character device) is copied first, but only what could be listed:
// its first bytes are read and tried, and the copy stops at a bound.
const size_t stream_head_size = image_head_size;
// As far as a wrapper's member is copied to a temporary file.
const uint64_t stream_limit = spill_limit;

// Whether a descriptor of the status `st` can be read by offsets as it is.
// A file lumbo opened is read from its start; standard input from where it
// stands, which `start` receives. A file of a size is such a file; one that
// tells none (as those of /proc) is asked.
bool readable_by_offsets(int fd, const struct stat& st, bool from_stdin, off_t& start) {
    start = 0;
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) return false;
    if (!from_stdin && S_ISREG(st.st_mode) && st.st_size > 0) return true;
    const off_t here = lseek(fd, 0, SEEK_CUR);
    if (here < 0) return false;
    if (from_stdin) start = here;
    return true;
}

// Reads up to n bytes, fewer only at the end; -1 with errno on failure.
ssize_t read_full(int fd, uint8_t* buffer, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = read(fd, buffer + done, n - done);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool write_full(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Where the bytes of a streamed file ended up; the copy is closed with it,
// and the head's memory goes back to the run's budget.
struct streamed_file {
    std::vector<uint8_t> head;  // the whole file when `copy` is -1
    int copy = -1;              // a temporary copy of a longer file
    bool too_large = false;
    member_budget* budget = nullptr;
    uint64_t taken = 0;  // of the budget, for the head
    streamed_file() = default;
    streamed_file(const streamed_file&) = delete;
    streamed_file& operator=(const streamed_file&) = delete;
    ~streamed_file() {
        if (copy >= 0) close(copy);
        if (budget) budget->give(taken);
    }
};

// Closes a descriptor lumbo opened when the listing is done.
struct owned_descriptor {
    int fd;
    owned_descriptor(const owned_descriptor&) = delete;
    owned_descriptor& operator=(const owned_descriptor&) = delete;
    ~owned_descriptor() {
        if (fd >= 0) close(fd);
    }
};

// A stream is read in pieces of this size; the first stays out of the
// run's budget, as a member buffer's does.
const size_t stream_chunk = 65536;

// Moves what the head holds to a fresh temporary copy, which takes the
// rest of the stream.
bool start_copy(streamed_file& file) {
    FILE* temporary = tmpfile();
    if (!temporary) return false;
    file.copy = dup(fileno(temporary));
    fclose(temporary);
    if (file.copy < 0) return false;
    if (!write_full(file.copy, file.head.data(), file.head.size())) return false;
    file.head.clear();
    file.head.shrink_to_fit();
    if (file.budget) file.budget->give(file.taken);
    file.taken = 0;
    return true;
}

// Reads the stream's head: into memory as far as the run's budget gives
// room, the rest into a temporary copy. Returns the bytes read, -1 on
// failure.
ssize_t take_head(int fd, streamed_file& file) {
    std::vector<uint8_t> chunk(stream_chunk);
    size_t total = 0;
    while (total < stream_head_size) {
        const size_t want = std::min(stream_chunk, stream_head_size - total);
        const ssize_t n = read_full(fd, chunk.data(), want);
        if (n < 0) return -1;
        const size_t got = static_cast<size_t>(n);
        if (file.copy < 0 && file.head.size() + got > stream_chunk && file.budget) {
            if (file.budget->take(got)) {
                file.taken += got;
            } else if (!start_copy(file)) {
                return -1;
            }
        }
        if (file.copy >= 0) {
            if (!write_full(file.copy, chunk.data(), got)) return -1;
        } else {
            file.head.insert(file.head.end(), chunk.data(), chunk.data() + got);
        }
        total += got;
        // read_full stops short only at the end.
        if (got < want) break;
    }
    return static_cast<ssize_t>(total);
}

// Takes a stream in: a file that ends within its head is kept in memory; a
// longer one whose head is of a known kind is copied to a temporary file, up
// to the bound; a longer one of no known kind is not copied at all. When
// the run's budget has no room for the head, it is read into the copy.
bool take_stream(int fd, streamed_file& file) {
    const ssize_t got = take_head(fd, file);
    if (got < 0) return false;
    if (static_cast<size_t>(got) == stream_head_size) {
        std::unique_ptr<input> probe(new input);
        if (file.copy >= 0) {
            // From the copy's start; the rest of the stream is appended.
            input_from_fd(*probe, file.copy);
            seek_to(*probe, 0);
        } else {
            input_from_memory(*probe, file.head.data(), file.head.size());
        }
        const bool listable = probe_kind(*probe, nullptr) != KIND_UNKNOWN || begins_wrapper(*probe);
        if (listable && file.copy < 0 && !start_copy(file)) return false;
        if (listable) {
            uint64_t total = static_cast<uint64_t>(got);
            std::vector<uint8_t> chunk(stream_chunk);
            for (;;) {
                const ssize_t n = read_full(fd, chunk.data(), chunk.size());
                if (n < 0) return false;
                if (n == 0) break;
                total += static_cast<uint64_t>(n);
                if (total > stream_limit) {
                    file.too_large = true;
                    return true;
                }
                if (!write_full(file.copy, chunk.data(), static_cast<size_t>(n))) return false;
            }
        }
    }
    return file.copy < 0 || lseek(file.copy, 0, SEEK_SET) == 0;
}

int open_failed(listing_output& out, const char* arg, const char* prefix, int error) {
    out.open_failed(arg, prefix, strerror(error), STATUS_READ_FAILED);
    return STATUS_READ_FAILED;
}

// Opens a named file; on failure tells why and returns -1. `name` receives
// the name it opened under, `st` its status.
int open_named(const char* arg, std::string& name, listing_output& out, struct stat& st) {
    name = arg;
    int fd = open(arg, O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // The classic retry: the name may be given without its ".sda".
        name += ".sda";
        fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            open_failed(out, arg, name.c_str(), errno);
            return -1;
        }
    } else if (fd < 0) {
        open_failed(out, arg, arg, errno);
        return -1;
    }
    if (fstat(fd, &st) != 0) {
        // Told by the first read, as a file that cannot be read is.
        st = {};
    } else if (S_ISDIR(st.st_mode)) {
        close(fd);
        open_failed(out, arg, name.c_str(), EISDIR);
        return -1;
    }
    return fd;
}

// Opens a file a walk found, as it opens a Zipcode part's sibling: without
// blocking and without a controlling terminal, by its name in its folder
// when the walk kept that open. -1 when it cannot be opened, told; -2 when
// it is no longer a regular file, which the walk passes over. `st`
// receives its status.
int open_found(const char* arg, const run_state& state, listing_output& out, struct stat& st) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const bool in_folder = state.folder_fd >= 0 && state.entry_name;
    const int fd = in_folder ? openat(state.folder_fd, state.entry_name, flags) : open(arg, flags);
    if (fd < 0) {
        open_failed(out, arg, arg, errno);
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -2;
    }
    return fd;
}

}  // namespace

int list_file(const char* arg, listing_output& out, run_state& state) {
    std::string name;
    int fd;
    // The file's status, taken once when it is opened.
    struct stat st = {};
    const bool from_stdin = strcmp(arg, "-") == 0;
    if (from_stdin) {
        name = arg;
        if (state.stdin_used) {
            const std::string named = named_text(arg, text_stdin_taken);
            out.open_failed(arg, nullptr, state.name_files ? text_stdin_taken : named.c_str(),
                            STATUS_READ_FAILED);
            return STATUS_READ_FAILED;
        }
        state.stdin_used = true;
        fd = STDIN_FILENO;
        if (fstat(fd, &st) != 0) st = {};
    } else {
        // A later part of a set that the walk lists under an earlier one.
        if (state.pass_over_unknown && is_later_part(arg, state.folder_fd)) {
            return STATUS_PASSED_OVER;
        }
        if (!state.found_by_walk && state.named && state.named->is_later(arg)) {
            return STATUS_PASSED_OVER;
        }
        if (state.found_by_walk) {
            name = arg;
            fd = open_found(arg, state, out, st);
            if (fd == -2) return STATUS_PASSED_OVER;
            if (fd < 0) return STATUS_READ_FAILED;
        } else {
            fd = open_named(arg, name, out, st);
            if (fd < 0) return STATUS_READ_FAILED;
        }
    }
    const owned_descriptor owned{from_stdin ? -1 : fd};

    // The input's window cache is large; it lives on the heap, not the stack,
    // and a worker keeps one for all its files rather than a fresh one each.
    std::unique_ptr<input> owned_input(state.scratch ? nullptr : new input);
    input* const in = state.scratch ? state.scratch : owned_input.get();
    streamed_file streamed;
    streamed.budget = input_budget(*in);
    off_t start = 0;
    if (readable_by_offsets(fd, st, from_stdin, start)) {
        const int64_t size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
        input_from_file(*in, fd, size, static_cast<input_offset>(start));
    } else {
        if (!take_stream(fd, streamed)) {
            // Opened, but not read: told as any read failure is, under its
            // Archive line.
            const int error = errno;
            state.began = true;
            out.begin_file(name.c_str());
            tell_read_failure(out, error);
            out.end_file(KIND_UNKNOWN, STATUS_READ_FAILED);
            return STATUS_READ_FAILED;
        }
        if (streamed.too_large) {
            const std::string text = text_stream_too_large(stream_limit);
            const std::string shown = state.name_files ? text : named_text(name, text);
            out.open_failed(arg, nullptr, shown.c_str(), STATUS_READ_FAILED);
            return STATUS_READ_FAILED;
        }
        if (streamed.copy >= 0) {
            input_from_fd(*in, streamed.copy);
        } else {
            input_from_memory(*in, streamed.head.data(), streamed.head.size());
        }
    }

    // A file found by a walk is listed as if named when its name says it is
    // a Commodore file; any other is listed only when it is of a known kind
    // by its content, wraps files of one, or is a damaged wrapper.
    const bool by_content = state.pass_over_unknown && !has_commodore_extension(name);
    const int status = list_input(*in, name.c_str(), out, by_content, state.folder_fd);
    if (status != STATUS_PASSED_OVER) state.began = true;
    return status;
}
