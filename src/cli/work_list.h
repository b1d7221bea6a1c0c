// The files of one run in their order: the names on the command line and,
// with --recursive, the files found by walking the folders among them,
// depth first and in byte order of the names; with --recursive and no name,
// the current folder. The walk keeps each folder on its way open and reaches
// every entry relative to its folder's descriptor, so its depth is bounded
// by the descriptors it may hold, never by the longest path the system
// takes; what it still cannot reach is told with its error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An open folder of the walk, closed when the walk and the last work item
// found in it let go of it.
struct folder_handle {
    int fd;
    explicit folder_handle(int descriptor) : fd(descriptor) {}
    folder_handle(const folder_handle&) = delete;
    folder_handle& operator=(const folder_handle&) = delete;
    ~folder_handle();
};

struct work_item {
    std::string path;
    bool found_by_walk;
    // A folder of the walk that could not be read, or a path it could not
    // reach: its errno, else 0.
    int folder_error;
    // A file found by the walk: the folder it was found in (null for a name
    // given), and where its own name begins in `path`.
    std::shared_ptr<const folder_handle> folder = nullptr;
    size_t name_at = 0;
    // What the walk's fstatat told of a file it found (a link's target's):
    // its size (-1: not told, as for a file its folder's entry tells
    // regular), modification time and inode.
    int64_t size = -1;
    int64_t mtime_ns = 0;
    int64_t inode = 0;
};

class work_list {
public:
    work_list(const std::vector<const char*>& names, bool recursive);
    // The next item; false when there is none left.
    bool next(work_item& item);
    // How many items next has handed out.
    size_t found() const { return found_; }

private:
    struct folder {
        std::shared_ptr<const folder_handle> handle;
        size_t path_size;  // its shown path is path_'s first path_size bytes
        struct entry {
            std::string name;
            // Its type as the folder tells it (DT_REG, DT_DIR, ...;
            // DT_UNKNOWN where the file system tells none).
            unsigned char type;
        };
        std::vector<entry> entries;  // sorted by name
        size_t next;
    };
    // Reads the entries of the folder open as `fd` (shown as path_) onto
    // the stack, or tells why it cannot; the descriptor is the stack's then,
    // or closed.
    bool enter(int fd, int error, work_item& item);
    std::vector<const char*> names_;
    size_t next_name_ = 0;
    bool recursive_;
    bool walk_current_;  // --recursive without a name: the current folder
    // The folders the walk may hold open at once: past them a
    // folder is told as one the descriptors ran out for.
    size_t folder_budget_;
    std::vector<folder> stack_;
    // The shown path of the folder on top of the stack ("" for the current
    // folder), or of the folder being entered.
    std::string path_;
    size_t found_ = 0;
};
