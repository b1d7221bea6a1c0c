// Opening a sibling: without blocking, without a controlling terminal, and
// regular files only.
#include "wrap/siblings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "wrap/wrap_messages.h"

namespace {

// An open regular file, closed with it; fd is -1 and `error` tells why
// otherwise.
struct sibling_file {
    int fd = -1;
    std::string error;
    sibling_file(const std::string& path, int folder) {
        const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        if (folder >= 0) {
            // A sibling's name differs from its file's only after the last '/'.
            const size_t slash = path.rfind('/');
            const char* name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
            fd = openat(folder, name, flags);
        } else {
            fd = open(path.c_str(), flags);
        }
        if (fd < 0) {
            error = strerror(errno);
            return;
        }
        struct stat st;
        const bool stated = fstat(fd, &st) == 0;
        if (!stated || !S_ISREG(st.st_mode)) {
            error = stated ? text_not_regular_file : strerror(errno);
            close(fd);
            fd = -1;
        }
    }
    sibling_file(const sibling_file&) = delete;
    sibling_file& operator=(const sibling_file&) = delete;
    ~sibling_file() {
        if (fd >= 0) close(fd);
    }
};

// Reads up to n bytes from the start; -1 with errno on failure.
ssize_t read_from_start(int fd, uint8_t* buffer, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = pread(fd, buffer + got, n - got, static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

bool read_sibling(const std::string& path, size_t limit, std::vector<uint8_t>& data,
                  std::string& error, int folder) {
    const sibling_file file(path, folder);
    if (file.fd < 0) {
        error = file.error;
        return false;
    }
    data.resize(limit + 1);
    const ssize_t got = read_from_start(file.fd, data.data(), data.size());
    if (got < 0) {
        error = strerror(errno);
        return false;
    }
    data.resize(static_cast<size_t>(got));
    return true;
}

bool read_sibling_head(const std::string& path, uint8_t* head, size_t capacity, size_t& n,
                       int folder) {
    const sibling_file file(path, folder);
    n = 0;
    if (file.fd < 0) return false;
    const ssize_t got = read_from_start(file.fd, head, capacity);
    if (got > 0) n = static_cast<size_t>(got);
    return true;
}
