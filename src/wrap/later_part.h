// Kinds whose one listing is made of several files, the parts of a set: a
// walk lists each set once, under the first of its parts it reaches in its
// order, and passes over the later ones.
#pragma once

#include <string>

// True when the file at `path` begins as a part of a multi-part set and a
// part that comes before it in byte order stands beside it and begins as
// one too: that part lists the set, in the walk's order, so this one need
// not. Files that cannot be read, and files other than regular ones, list
// nothing and so count as absent. `folder`: the open folder a walk found the
// file in, where it and the parts beside it are read; -1 for by their paths.
bool is_later_part(const std::string& path, int folder = -1);
