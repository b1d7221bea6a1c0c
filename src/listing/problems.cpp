// The names and texts of the checks' problems.
#include "listing/problems.h"

#include <cstdio>

#include "listing/shown_name.h"

namespace {

const char* const check_names[CHECK_COUNT] = {
    "bam-free-used", "cross-linked",  "bam-count",   "blocks-differ",    "bam-unreached",
    "sector-error",  "t64-length",    "t64-overlap", "t64-past-end",     "tap-checksum",
    "tap-missing-data", "crc",        "crt-overlap", "crt-trailing",
};

std::string num(int64_t n) {
    return std::to_string(n);
}

// "1 sector", "3 sectors".
std::string counted(int64_t n, const char* thing) {
    return num(n) + " " + thing + (n == 1 ? "" : "s");
}

// A quoted entry's name; the directory when the problem names none.
std::string quoted(const problem_name& n, name_charset charset) {
    if (!n.name) return "the directory";
    return "\"" + shown_problem_name(n, charset) + "\"";
}

std::string place(const check_problem& p) {
    return num(p.track) + "/" + num(p.sector);
}

std::string hex4(int32_t value) {
    char text[8];
    snprintf(text, sizeof text, "$%04X", static_cast<unsigned>(value) & 0xFFFFu);
    return text;
}

}  // namespace

const char* check_name_text(check_name check) {
    return check < CHECK_COUNT ? check_names[check] : "";
}

bool check_is_note(check_name check) {
    return check == CHECK_CRT_TRAILING;
}

std::string shown_problem_name(const problem_name& n, name_charset charset) {
    if (!n.name) return std::string();
    shown_name shown;
    show_name(n.name, n.raw, n.raw_length, charset, false, shown);
    return std::string(shown.text, shown.bytes);
}

std::string problem_text(const check_problem& p, name_charset charset) {
    const std::string entry = quoted(p.entry, charset);
    const std::string at = p.offset >= 0 ? ", at offset " + num(p.offset) : std::string();
    switch (p.check) {
        case CHECK_BAM_FREE_USED:
            return entry + " has " + counted(p.count, "sector") +
                   " that the BAM marks free, the first " + place(p);
        case CHECK_CROSS_LINKED:
            return entry + " and " + quoted(p.other, charset) + " share " +
                   counted(p.count, "sector") + ", the first " + place(p);
        case CHECK_BAM_COUNT:
            return "the BAM counts " + counted(p.count, "free sector") + " on track " +
                   num(p.track) + ", its bitmap " + num(p.expected);
        case CHECK_BLOCKS_DIFFER:
            return entry + " counts " + counted(p.count, "block") + ", its chain " +
                   num(p.expected);
        case CHECK_BAM_UNREACHED:
            return counted(p.count, "sector") + " that the BAM marks used in no chain";
        case CHECK_SECTOR_ERROR:
            if (p.count > 0) return "sector " + place(p) + " has drive error " + num(p.count);
            return "sector " + place(p) + " has an error byte";
        case CHECK_T64_LENGTH:
            return entry + " is " + counted(p.count, "byte") + " long by its addresses, " +
                   num(p.expected) + " in the file";
        case CHECK_T64_OVERLAP:
            return entry + " and " + quoted(p.other, charset) + " overlap by " +
                   counted(p.count, "byte");
        case CHECK_T64_PAST_END:
            return entry + " runs " + counted(p.count, "byte") + " past the end of the file";
        case CHECK_TAP_CHECKSUM:
            return (p.entry.name ? entry + ": b" : std::string("b")) +
                   "oth copies of a block fail their checksums" + at;
        case CHECK_TAP_MISSING_DATA:
            return entry + ": a header without its data block" + at;
        case CHECK_CRC:
            return entry + ": the unpacked data fails its check";
        case CHECK_CRT_OVERLAP:
            return "two CHIP packets for bank " + num(p.bank) + " at " + hex4(p.address) + at;
        case CHECK_CRT_TRAILING:
            return counted(p.count, "byte") + " after the last CHIP packet" + at;
        case CHECK_COUNT: break;
    }
    return std::string();
}

std::string problem_line(const output_options& options, const std::string& file,
                         const check_problem& p) {
    const std::string text = "check: " + problem_text(p, options.charset);
    return message_line((std::string(progname) + ": " + file).c_str(), text.data(), text.size(),
                        options.mask_err);
}
