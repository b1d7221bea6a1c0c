// How a driver fuzz input reads: byte 0 chooses the options, byte 1 the
// file's name, the rest is the file. Shared by the fuzz target and the test
// that replays its corpus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline const char* driver_input_name(uint8_t choice) {
    static const char* const names[] = {"x.p00", "x.s00", "x.u00", "x.r00", "x.d00", "x",
                                        "x.d64", "x.lnx", "x.t64", "x.arc", "x.lha", "x.zip"};
    return names[choice % (sizeof names / sizeof names[0])];
}

// The arguments, program name first, for the file at `path`.
inline std::vector<std::string> driver_input_args(uint8_t flags, const std::string& path) {
    std::vector<std::string> args = {"lumbo"};
    if (flags & 0x01) args.push_back("-d");
    if (flags & 0x02) args.push_back("--json");
    if (flags & 0x04) args.push_back(flags & 0x08 ? "--unicode=lower" : "--unicode");
    if (flags & 0x40) args.push_back("--recursive");
    args.push_back(flags & 0x80 ? "--jobs=2" : "--jobs=1");
    if (flags & 0x10) args.push_back("--");
    args.push_back(path);
    if (flags & 0x20) args.push_back(path);
    return args;
}
