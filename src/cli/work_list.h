// The files of one run in their order: the names on the command line and,
// with --recursive, the files found by walking the folders among them,
// depth first and in byte order of the names; with --recursive and no name,
// the current folder.
#pragma once

#include <string>
#include <vector>

struct work_item {
    std::string path;
    bool found_by_walk;
    // A folder of the walk that could not be read, or a path it could not
    // reach: its errno, else 0.
    int folder_error;
};

class work_list {
public:
    work_list(const std::vector<const char*>& names, bool recursive)
        : names_(names), recursive_(recursive), walk_current_(recursive && names.empty()) {}
    // The next item; false when there is none left.
    bool next(work_item& item);
    // How many items next has handed out.
    size_t found() const { return found_; }

private:
    struct folder {
        std::string path;
        std::vector<std::string> entries;  // sorted
        size_t next;
    };
    // Reads a folder's entries onto the stack, or tells why it cannot.
    bool enter(const std::string& path, work_item& item);
    std::vector<const char*> names_;
    size_t next_name_ = 0;
    bool recursive_;
    bool walk_current_;  // --recursive without a name: the current folder
    std::vector<folder> stack_;
    size_t found_ = 0;
};
