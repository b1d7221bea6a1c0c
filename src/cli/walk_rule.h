// Which files found by a walk are listed: those of a known kind, and those
// whose name says they are Commodore files, also when they turn out to be
// damaged; every other file is passed over without a word.
#pragma once

#include <string>

// True when the name of `path` ends in the extension of a Commodore image
// or archive, in any case.
bool has_commodore_extension(const std::string& path);
