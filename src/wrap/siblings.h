// The files beside a named or found file that a multi-part kind reads (the
// other parts of a Zipcode set). They are opened so that no FIFO, terminal
// or device can block the run or become its controlling terminal, and read
// only when they are regular files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// `folder` is the open folder that a walk found the file in: a sibling is
// opened there by its own name, so that a path past the system's longest
// does not keep it out. -1: a sibling is opened by its path.

// Reads the sibling at `path` whole, up to one byte past `limit`; false with
// the reason when it cannot be read: the system's text, or "not a regular
// file".
bool read_sibling(const std::string& path, size_t limit, std::vector<uint8_t>& data,
                  std::string& error, int folder = -1);

// Its first bytes, `capacity` at most, into `head`; false when it is no
// regular file or cannot be opened.
bool read_sibling_head(const std::string& path, uint8_t* head, size_t capacity, size_t& n,
                       int folder = -1);
