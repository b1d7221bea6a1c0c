// What a read-only check found wrong in a file that lists: the check's name
// and the facts it names. Each output tells it on standard error as
// "lumbo: FILE: check: TEXT"; JSON also gathers it into the summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "listing/output.h"

enum check_name {
    CHECK_BAM_FREE_USED,
    CHECK_CROSS_LINKED,
    CHECK_BAM_COUNT,
    CHECK_BLOCKS_DIFFER,
    CHECK_BAM_UNREACHED,
    CHECK_SECTOR_ERROR,
    CHECK_T64_LENGTH,
    CHECK_T64_OVERLAP,
    CHECK_T64_PAST_END,
    CHECK_TAP_CHECKSUM,
    CHECK_TAP_MISSING_DATA,
    CHECK_CRC,
    CHECK_CRT_OVERLAP,
    CHECK_CRT_TRAILING,
    CHECK_COUNT
};

// The name a problem is known by, "bam-free-used".
const char* check_name_text(check_name check);

// A note tells what is no damage (bytes after a cartridge's last packet): it
// is shown like a problem, but a file with notes alone has no problems.
bool check_is_note(check_name check);

// A name of an entry as the listing shows it: the cleaned name and the
// stored bytes, read only during the call. A null `name` is none.
struct problem_name {
    const char* name = nullptr;
    const uint8_t* raw = nullptr;
    size_t raw_length = 0;
};

// The facts of one problem; a number below 0 is a fact the check does not
// name. What each check names is in its text (problems.cpp).
struct check_problem {
    explicit check_problem(check_name name) : check(name) {}
    check_name check;
    problem_name entry;
    problem_name other;  // the second entry of a pair
    int32_t track = -1;
    int32_t sector = -1;
    int64_t count = -1;
    int64_t expected = -1;  // what the count would be
    int32_t bank = -1;
    int32_t address = -1;
    int64_t offset = -1;  // in the file
};

// The text after "check: ", the names shown through the character set.
std::string problem_text(const check_problem& p, name_charset charset);

// A name shown as the listing shows it, unquoted and unmasked.
std::string shown_problem_name(const problem_name& n, name_charset charset);

// The problem's line on standard error, "lumbo: FILE: check: TEXT": it
// always names its file, for it tells of a collection's files.
std::string problem_line(const output_options& options, const std::string& file,
                         const check_problem& p);
