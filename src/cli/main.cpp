// The driver: reads the command line, chooses the listing style and lists
// each named file in turn, then exits with the status of the last failure.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "cli/listing.h"
#include "detect/detect.h"
#include "detect/reader_io.h"

namespace {

// Room for the longest path the system opens, with ".sda" appended.
const size_t name_capacity = 4096 + 5;

void print_banner_and_usage() {
    printf("%s  ver. 2.0  95-01-20\n\n", progname);
    printf("Usage:\n   %s [-d] filename1[.sda] [filename2[.sda] [... "
           "filenameN[.sda]]]\n"
           "View directory of Commodore 64/128 archive and self-dissolving "
           "archive files.\n"
           "Supports ARC230, Lynx, LHA (SFX), T64, D64, X64 and PC64 archive "
           "types.\n",
           progname);
}

// An option is the whole argument: '-' or '/', then one of the letters.
bool is_option(const char* arg, const char* letters) {
    return (arg[0] == '-' || arg[0] == '/') && arg[1] != '\0' &&
           strchr(letters, arg[1]) != nullptr && arg[2] == '\0';
}

// Standard input as a file that the readers can position: used as it is
// when it can seek, otherwise copied to an anonymous temporary file.
FILE* open_standard_input() {
    if (fseek(stdin, 0, SEEK_CUR) == 0) return stdin;
    FILE* copy = tmpfile();
    if (!copy) return nullptr;
    char chunk[8192];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, stdin)) > 0) {
        if (fwrite(chunk, 1, n, copy) != n) break;
    }
    if (ferror(stdin) || ferror(copy) || fflush(copy) != 0 ||
        fseek(copy, 0, SEEK_SET) != 0) {
        const int saved = errno;
        fclose(copy);
        errno = saved;
        return nullptr;
    }
    fclose(stdin);
    setvbuf(copy, nullptr, _IONBF, 0);
    return copy;
}

// Opens one file argument; on failure prints its message and the empty line
// and returns null. The name buffer receives the name the file opened under.
FILE* open_archive(const char* arg, char* name, bool& stdin_used) {
    if (strcmp(arg, "-") == 0) {
        strcpy(name, arg);
        if (stdin_used) {
            fprintf(stderr, "%s: -: standard input has already been read\n",
                    progname);
            fputs("\n", stdout);
            return nullptr;
        }
        stdin_used = true;
        FILE* f = open_standard_input();
        if (!f) {
            fprintf(stderr, "%s: %s\n", progname, strerror(errno));
            fputs("\n", stdout);
        }
        return f;
    }
    const size_t length = strlen(arg);
    FILE* f = nullptr;
    if (length + 5 <= name_capacity) {
        memcpy(name, arg, length + 1);
        f = fopen(name, "rb");
        if (!f) {
            memcpy(name + length, ".sda", 5);
            f = fopen(name, "rb");
        }
        // The readers keep their own cache of the file: a stream buffer
        // would only copy the bytes twice and read ahead on every seek.
        if (f) {
            setvbuf(f, nullptr, _IONBF, 0);
            return f;
        }
        fprintf(stderr, "%s: %s\n", name, strerror(errno));
    } else {
        // Longer than any path the system opens: report what it would say.
        fprintf(stderr, "%s.sda: %s\n", arg, strerror(ENAMETOOLONG));
    }
    fputs("\n", stdout);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 82);
    mask_controls = isatty(fileno(stdout));

    if (argc < 2 || is_option(argv[1], "?h")) {
        print_banner_and_usage();
        return 1;
    }
    int first_file = 1;
    if (is_option(argv[1], "d")) {
        full_listing = 0;
        first_file = 2;
    }

    static char name[name_capacity];
    int status = 0;
    bool stdin_used = false;
    for (int i = first_file; i < argc; ++i) {
        FILE* f = open_archive(argv[i], name, stdin_used);
        if (!f) {
            status = 2;
            continue;
        }
        printf("Archive: %s\n", name);
        const archive_kind kind = detect_kind(f, name);
        if (kind == KIND_UNKNOWN) {
            status = 3;
        } else {
            listing_summary summary{};
            print_header();
            const int result = list_directory(f, kind, summary, print_entry);
            if (result != 0) status = result;
            print_totals(kind, summary);
        }
        fclose(f);
        if (i != argc - 1) fputs("\n", stdout);
    }
    return status;
}
