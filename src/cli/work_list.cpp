// Walking folders for --recursive.
#include "cli/work_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The current folder, walked when no name is given, is the empty path: its
// files are shown as "game.d64", not "./game.d64".
std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

bool work_list::enter(const std::string& path, work_item& item) {
    DIR* d = opendir(path.empty() ? "." : path.c_str());
    if (!d) {
        item = work_item{path.empty() ? "." : path, true, errno};
        return false;
    }
    folder f{path, {}, 0};
    errno = 0;
    while (const dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) {
            f.entries.push_back(e->d_name);
        }
    }
    const int error = errno;
    closedir(d);
    if (error != 0) {
        item = work_item{path.empty() ? "." : path, true, error};
        return false;
    }
    // Byte order, the same on every machine and in every locale.
    std::sort(f.entries.begin(), f.entries.end());
    stack_.push_back(std::move(f));
    return true;
}

bool work_list::next(work_item& item) {
    for (;;) {
        if (stack_.empty()) {
            if (walk_current_) {
                walk_current_ = false;
                if (!enter("", item)) break;
                continue;
            }
            if (next_name_ == names_.size()) return false;
            const char* name = names_[next_name_++];
            struct stat st;
            if (recursive_ && strcmp(name, "-") != 0 && stat(name, &st) == 0 &&
                S_ISDIR(st.st_mode)) {
                if (!enter(name, item)) break;
                continue;
            }
            item = work_item{name, false, 0};
            break;
        }
        folder& top = stack_.back();
        if (top.next == top.entries.size()) {
            stack_.pop_back();
            continue;
        }
        const std::string path = joined(top.path, top.entries[top.next++]);
        struct stat st;
        // A path the walk cannot reach (past the system's longest path) is
        // told with its error, never dropped in silence.
        if (lstat(path.c_str(), &st) != 0) {
            item = work_item{path, true, errno};
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!enter(path, item)) break;
            continue;
        }
        // A link is followed to a file, never to a folder; a link to nothing
        // is no file.
        if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode)) continue;
        item = work_item{path, true, 0};
        break;
    }
    ++found_;
    return true;
}
