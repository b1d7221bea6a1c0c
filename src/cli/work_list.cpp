// Walking folders for --recursive, each entry reached relative to its
// folder's open descriptor.
#include "cli/work_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Descriptors left to the listing (its files, their copies and siblings)
// and to the files waiting in the feed, which keep their folders open.
const rlim_t kept_for_listing = 128;

// How many folders the walk may hold open at once: what the process may
// open less what the listing needs, so that a deep walk fails where it
// reaches the bound, the same in every run, and never the listing beside it.
size_t folder_budget() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
    const rlim_t open_at_most = limit.rlim_cur == RLIM_INFINITY ? rlim_t{1} << 20 : limit.rlim_cur;
    const rlim_t budget =
        open_at_most > 2 * kept_for_listing ? open_at_most - kept_for_listing : open_at_most / 2;
    return budget > 0 ? static_cast<size_t>(budget) : 1;
}

}  // namespace

work_list::work_list(const std::vector<const char*>& names, bool recursive)
    : names_(names),
      recursive_(recursive),
      walk_current_(recursive && names.empty()),
      folder_budget_(recursive ? folder_budget() : 0) {}

folder_handle::~folder_handle() {
    if (fd >= 0) close(fd);
}

bool work_list::enter(int fd, int error, work_item& item) {
    // The current folder, walked when no name is given, is the empty path:
    // its files are shown as "game.d64", not "./game.d64".
    const std::string shown = path_.empty() ? "." : path_;
    const auto fail = [&](int why) {
        item = work_item{shown, true, why};
        if (!stack_.empty()) path_.resize(stack_.back().path_size);
        return false;
    };
    if (fd < 0) return fail(error);
    std::shared_ptr<const folder_handle> handle = std::make_shared<const folder_handle>(fd);
    // The entries are read through a copy, which closedir closes; the
    // folder's own descriptor stays open for the entries to be reached.
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return fail(errno);
    DIR* d = fdopendir(copy);
    if (!d) {
        const int why = errno;
        close(copy);
        return fail(why);
    }
    folder f{std::move(handle), path_.size(), {}, 0};
    errno = 0;
    while (const dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) {
            f.entries.push_back(folder::entry{e->d_name, e->d_type});
        }
    }
    const int read_error = errno;
    closedir(d);
    if (read_error != 0) return fail(read_error);
    // Byte order, the same on every machine and in every locale.
    std::sort(f.entries.begin(), f.entries.end(),
              [](const folder::entry& a, const folder::entry& b) { return a.name < b.name; });
    stack_.push_back(std::move(f));
    return true;
}

bool work_list::next(work_item& item) {
    for (;;) {
        if (stack_.empty()) {
            if (walk_current_) {
                walk_current_ = false;
                path_.clear();
                const int fd = open(".", folder_flags);
                if (!enter(fd, errno, item)) break;
                continue;
            }
            if (next_name_ == names_.size()) return false;
            const char* name = names_[next_name_++];
            struct stat st;
            if (recursive_ && strcmp(name, "-") != 0 && stat(name, &st) == 0 &&
                S_ISDIR(st.st_mode)) {
                path_ = name;
                const int fd = open(name, folder_flags);
                if (!enter(fd, errno, item)) break;
                continue;
            }
            item = work_item{name, false, 0};
            break;
        }
        folder& top = stack_.back();
        if (top.next == top.entries.size()) {
            stack_.pop_back();
            if (!stack_.empty()) path_.resize(stack_.back().path_size);
            continue;
        }
        const unsigned char type = top.entries[top.next].type;
        const std::string& name = top.entries[top.next++].name;
        // A device, a FIFO or a socket is no file to list.
        if (type != DT_REG && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) continue;
        std::string path = path_;
        if (!path.empty() && path.back() != '/') path += '/';
        const size_t name_at = path.size();
        path += name;
        const int parent = top.handle->fd;
        // A file its folder tells regular is handed on without a status of
        // its own: the listing opens it and asks its descriptor.
        if (type == DT_REG) {
            item = work_item{std::move(path), true, 0, top.handle, name_at};
            break;
        }
        struct stat st;
        if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            item = work_item{path, true, errno};
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            // A folder that has become a link since is not followed either.
            const bool room = stack_.size() < folder_budget_;
            const int fd = room ? openat(parent, name.c_str(), folder_flags | O_NOFOLLOW) : -1;
            const int error = room ? errno : EMFILE;
            path_ = path;
            if (!enter(fd, error, item)) break;
            continue;
        }
        // A link is followed to a file, never to a folder; a link to nothing
        // is no file.
        if (S_ISLNK(st.st_mode) && fstatat(parent, name.c_str(), &st, 0) != 0) continue;
        if (!S_ISREG(st.st_mode)) continue;
        item = work_item{std::move(path), true, 0, top.handle, name_at};
        item.size = static_cast<int64_t>(st.st_size);
        item.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        item.inode = static_cast<int64_t>(st.st_ino);
        break;
    }
    ++found_;
    return true;
}
