// Listing output: the header, one line per entry and the totals line, in the
// full table or in the C64 disk directory style.
#include "cli/listing.h"

#include <cstdio>
#include <cstring>

int full_listing = 1;
int mask_controls = 0;

const char* const kind_names[KIND_UNKNOWN] = {
    " ARC", " C64", " C64", " C64", "C128", " LHA", " LHA", "Lynx", "Lynx",
    " T64", " D64", " X64", " P00", " S00", " U00", " R00", " D00", "P00?",
};

namespace {

const char rule_line[] =
    "================  ====  ======  ====  ========  ====  ====  =====\n";

// Width of the quoted name column in the C64 style.
const int c64_name_width = 18;

// Prints a name byte for byte, or with control bytes masked on a terminal.
void put_name(const char* name) {
    if (!mask_controls) {
        fputs(name, stdout);
        return;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
         *p; ++p) {
        putchar(*p < 0x20 || *p == 0x7F ? '?' : *p);
    }
}

}  // namespace

void print_header() {
    if (full_listing) {
        fputs("\nName              Type  Length  Blks  Method     SF   Now   "
              "Check\n",
              stdout);
        fputs(rule_line, stdout);
    } else {
        fputs("\n", stdout);
    }
}

int print_entry(const char* name, const char* type, uint32_t length,
                uint16_t blocks, const char* method, int16_t sf, uint16_t now,
                int32_t check) {
    const int name_length = static_cast<int>(strlen(name));
    if (full_listing) {
        put_name(name);
        printf("%*s  %s  %7lu  %4u  %-8s %4d%%  %4u",
               name_length < 16 ? 16 - name_length : 0, "", type,
               static_cast<unsigned long>(length), unsigned{blocks}, method,
               int{sf}, unsigned{now});
        if (check >= 0) printf("   %04X", static_cast<unsigned>(check & 0xFFFF));
        fputs("\n", stdout);
    } else {
        // A quoted name wider than its field widens it; nothing is cut.
        const int quoted = name_length + 2;
        printf("%-5u\"", unsigned{blocks});
        put_name(name);
        printf("\"%*s %s\n",
               quoted < c64_name_width ? c64_name_width - quoted : 0, "", type);
    }
    return 0;
}

void print_totals(archive_kind kind, const listing_summary& summary) {
    if (!full_listing) {
        printf("%u BLOCKS USED.\n", unsigned{summary.blocks});
        return;
    }
    const int16_t blocks = static_cast<int16_t>(summary.blocks);
    const int16_t blocks_now = static_cast<int16_t>(summary.blocks_now);
    fputs(rule_line, stdout);
    printf("*total %5u           %7lu  %4d  %s", unsigned{summary.files},
           static_cast<unsigned long>(summary.length), int{blocks},
           kind_names[kind]);
    if (summary.version > 0) {
        printf("%3u ", static_cast<unsigned>(summary.version));
    } else if (summary.version < 0) {
        const unsigned v = static_cast<unsigned>(-int32_t{summary.version});
        printf("%2u.%u", v / 10, v % 10);
    } else {
        fputs("    ", stdout);
    }
    // The saving factor: the quotient in 32 bits, the subtraction in 16.
    int16_t sf = 0;
    if (blocks != 0) {
        const int32_t quotient = int32_t{blocks_now} * 100 / int32_t{blocks};
        sf = static_cast<int16_t>(100 - quotient);
    }
    printf(" %4d%%  %4d", int{sf}, int{blocks_now});
    if (summary.stub_blocks > 0) {
        printf("+%d\n", int{summary.stub_blocks});
    } else {
        fputs("\n", stdout);
    }
}
