// Kinds whose one listing is made of several files, the parts of a set: a
// walk lists each set once, under the first of its parts it reaches in its
// order, and passes over the later ones.
#pragma once

#include <string>
#include <vector>

// True when the file at `path` begins as a part of a multi-part set and a
// part that comes before it in byte order stands beside it and begins as
// one too: that part lists the set, in the walk's order, so this one need
// not. Files that cannot be read, and files other than regular ones, list
// nothing and so count as absent. `folder`: the open folder a walk found the
// file in, where it and the parts beside it are read; -1 for by their paths.
bool is_later_part(const std::string& path, int folder = -1);

// The files named on one command line: a set whose parts are named lists
// once, by the part that comes first, and the later parts named are passed
// over as a walk passes over them.
class named_parts {
public:
    explicit named_parts(const std::vector<const char*>& names);
    // True when `path` begins as a part of a set and a part that comes
    // before it also stands among the names and begins as one.
    bool is_later(const std::string& path) const;

private:
    std::vector<std::string> names_;  // sorted
};
