// Opening a named file (with the ".sda" retry), recognising its kind and
// running its reader.
#include "cli/list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "detect/detect.h"
#include "io/input.h"
#include "wrap/wrapped.h"

namespace {

// Standard input as a descriptor the readers can read by offsets: used as
// it is when it can seek, otherwise copied to an anonymous temporary file.
// Returns -1 with errno set when the copy fails.
int standard_input_fd(bool& owned) {
    owned = false;
    if (lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0) return STDIN_FILENO;
    FILE* copy = tmpfile();
    if (!copy) return -1;
    const int fd = dup(fileno(copy));
    const int saved = errno;
    fclose(copy);
    if (fd < 0) {
        errno = saved;
        return -1;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            errno = error;
            return -1;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(fd, chunk + done, static_cast<size_t>(n - done));
            if (w < 0) {
                const int error = errno;
                close(fd);
                errno = error;
                return -1;
            }
            done += w;
        }
    }
    owned = true;
    if (lseek(fd, 0, SEEK_SET) < 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int open_failed(listing_output& out, const char* arg, const char* prefix, int error,
                bool last) {
    out.open_failed(arg, prefix, strerror(error), 2, last);
    return 2;
}

// Opens a named file; on failure tells why and returns -1. `name` receives
// the name it opened under.
int open_named(const char* arg, std::string& name, listing_output& out, bool last) {
    name = arg;
    int fd = open(arg, O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // The design's retry: the name may be given without its ".sda".
        name += ".sda";
        fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            open_failed(out, arg, name.c_str(), errno, last);
            return -1;
        }
    } else if (fd < 0) {
        open_failed(out, arg, arg, errno, last);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        open_failed(out, arg, name.c_str(), EISDIR, last);
        return -1;
    }
    return fd;
}

}  // namespace

int list_file(const char* arg, bool last, listing_output& out, run_state& state) {
    std::string name;
    int fd;
    bool owned = true;
    if (strcmp(arg, "-") == 0) {
        name = arg;
        if (state.stdin_used) {
            out.open_failed(arg, nullptr, "-: standard input has already been read", 2, last);
            return 2;
        }
        state.stdin_used = true;
        fd = standard_input_fd(owned);
        if (fd < 0) {
            out.open_failed(arg, nullptr, strerror(errno), 2, last);
            return 2;
        }
    } else {
        fd = open_named(arg, name, out, last);
        if (fd < 0) return 2;
    }

    // The input's window cache is large; it lives on the heap, not the stack.
    std::unique_ptr<input> in(new input);
    input_from_fd(*in, fd);
    int status = 0;
    const archive_kind kind = probe_kind(*in, name.c_str());
    // A file of no Commodore kind may wrap some, each listed on its own.
    if (kind == KIND_UNKNOWN && list_wrapped_file(*in, name.c_str(), last, out, status)) {
        if (owned) close(fd);
        return status;
    }
    out.begin_file(name.c_str());
    if (kind == KIND_UNKNOWN) {
        tell_unknown_kind(out);
        status = 3;
    } else {
        listing_summary summary{};
        out.header();
        status = list_directory(*in, kind, summary, out);
        out.totals(kind, summary);
    }
    out.end_file(kind, status, last);
    if (owned) close(fd);
    return status;
}
