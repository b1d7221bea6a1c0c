// How a driver fuzz input reads: byte 0 chooses the options, byte 1 the
// file's name (modulo 12), more options (byte 1 / 48, see
// driver_input_extras) and the way the file comes in ((byte 1 / 12)
// modulo 4):
//   0  the file named on the command line
//   1  a walk (--recursive) of a folder that holds the file and a FIFO,
//      and a subfolder with the file's second half, and with the file as
//      the Zipcode parts 1!x, 1!!x, 2!!x, a!x and b!x, its second half as 2!x
//   2  standard input, a pipe that holds the file (cut to what the pipe
//      holds)
//   3  the file as the first part of each Zipcode packing, 1!x, 1!!x and
//      x!x, beside FIFOs named as their second parts; one of them named
// the rest is the file. No FIFO has a writer: opening one that is not
// named, as a sibling or in a walk, must not block. Bit 3 of byte 0
// without bit 2 (the lower-case set, which means nothing without
// --unicode) runs a catalogue in place of the listing (see
// driver_input_catalogue_run). Shared by the fuzz target and the test that
// replays its corpus.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/driver.h"
#include "db/catalogue_db.h"
#include "io/bytes.h"
#include "listing/sink.h"
#include "listing/status.h"

inline const char* driver_input_name(uint8_t choice) {
    static const char* const names[] = {"x.p00", "x.s00", "x.u00", "x.r00", "x.d00", "x",
                                        "x.d64", "x.lnx", "x.t64", "x.arc", "x.lha", "x.zip"};
    return names[choice % (sizeof names / sizeof names[0])];
}

// What byte 1 / 48 adds to the options byte 0 chooses: the checks, the
// digests, an HTML page or a line per entry (in place of JSON), and a loose
// program file's name for the file.
enum driver_extras {
    DRIVER_PLAIN,
    DRIVER_CHECK,
    DRIVER_HTML_HASH,
    DRIVER_TSV_CHECK,
    DRIVER_CSV_HASH,
    DRIVER_PROGRAM_CHECK_HASH_ALL,
};

inline driver_extras driver_input_extras(uint8_t choice) {
    return static_cast<driver_extras>(choice / 48);
}

enum driver_way { DRIVER_NAMED, DRIVER_WALK, DRIVER_STDIN, DRIVER_FIFO_SIBLINGS };

inline driver_way driver_input_way(uint8_t choice) {
    return static_cast<driver_way>(choice / 12 % 4);
}

// The options that choose the output, appended to `args`: the style, the
// character set, the checks, the digests, everything shown.
inline void driver_input_output_args(uint8_t flags, driver_extras extras, std::vector<std::string>& args) {
    // The C64 style is a style of its own, as a page and the rows are.
    const bool own_style = extras == DRIVER_HTML_HASH || extras == DRIVER_TSV_CHECK ||
                           extras == DRIVER_CSV_HASH;
    if ((flags & 0x01) && !own_style) args.push_back("-d");
    if (extras == DRIVER_HTML_HASH) {
        args.push_back("--html");
    } else if (extras == DRIVER_TSV_CHECK) {
        args.push_back("--tsv");
    } else if (extras == DRIVER_CSV_HASH) {
        args.push_back("--csv");
    } else if (flags & 0x02) {
        args.push_back("--json");
    }
    if (flags & 0x04) args.push_back(flags & 0x08 ? "--unicode=lower" : "--unicode");
    if (extras == DRIVER_CHECK || extras == DRIVER_TSV_CHECK || extras == DRIVER_PROGRAM_CHECK_HASH_ALL) {
        args.push_back("--check");
    }
    if (extras == DRIVER_HTML_HASH || extras == DRIVER_CSV_HASH || extras == DRIVER_PROGRAM_CHECK_HASH_ALL) {
        args.push_back("--hash");
    }
    if (extras == DRIVER_PROGRAM_CHECK_HASH_ALL) args.push_back("--all");
}

// The arguments, program name first, for the file at `path`.
inline std::vector<std::string> driver_input_args(uint8_t flags, driver_extras extras,
                                                  const std::string& path) {
    std::vector<std::string> args = {"lumbo"};
    driver_input_output_args(flags, extras, args);
    if (flags & 0x40) args.push_back("--recursive");
    args.push_back(flags & 0x80 ? "--jobs=2" : "--jobs=1");
    if (flags & 0x10) args.push_back("--");
    args.push_back(path);
    if (flags & 0x20) args.push_back(path);
    return args;
}

inline bool driver_input_write(const std::string& path, const uint8_t* data, size_t n) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    if (n > 0) fwrite(data, 1, n, f);
    return fclose(f) == 0;
}

// Standard input becomes a pipe that holds as much of the bytes as it
// takes; returns the descriptor that was standard input, -1 on failure.
inline int driver_input_pipe_stdin(const uint8_t* data, size_t n) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(n > 4096 ? n : 4096));
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    while (n > 0) {
        const ssize_t put = write(ends[1], data, n);
        if (put <= 0) break;
        data += put;
        n -= static_cast<size_t>(put);
    }
    close(ends[1]);
    const int saved = dup(STDIN_FILENO);
    if (saved < 0 || dup2(ends[0], STDIN_FILENO) < 0) {
        if (saved >= 0) close(saved);
        close(ends[0]);
        return -1;
    }
    close(ends[0]);
    return saved;
}

// Runs the whole driver on `args` with output to `null` as on a terminal;
// with `piped`, standard input is a pipe that holds the `n` bytes there
// for the run. Returns the status, -1 when the pipe could not be made.
inline int driver_input_command(std::vector<std::string> args, int null, const uint8_t* piped, size_t n) {
    const int saved_stdin = piped ? driver_input_pipe_stdin(piped, n) : -1;
    if (piped && saved_stdin < 0) return -1;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    descriptor_sink sink(null, null, true);
    const int status = run_command_line(static_cast<int>(args.size()), argv.data(), sink, true, true);
    if (saved_stdin >= 0) {
        dup2(saved_stdin, STDIN_FILENO);
        close(saved_stdin);
    }
    return status;
}

// Bit 3 of byte 0 without bit 2: a catalogue's run in place of the listing.
inline bool driver_input_catalogue(uint8_t flags) {
    return (flags & 0x0C) == 0x08;
}

// What a catalogue's run gives when a file that is no catalogue of lumbo's,
// named as one, was not refused or was changed.
const int driver_foreign_catalogue_taken = -2;

// Whether the `n` bytes at `data` begin as a catalogue lumbo takes: an
// SQLite database of lumbo's application id and of a version from 0 to this
// lumbo's. Any other file named by --db is refused (STATUS_READ_FAILED)
// and left as it was, nothing made beside it.
inline bool driver_input_is_catalogue(const uint8_t* data, size_t n) {
    static const char magic[16] = "SQLite format 3";  // its NUL the 16th byte
    if (n < 100 || memcmp(data, magic, sizeof magic) != 0) return false;
    const int32_t version = static_cast<int32_t>(be32(data + 60));
    const int32_t application = static_cast<int32_t>(be32(data + 68));
    return application == catalogue_application_id && version >= 0 && version <= catalogue_version;
}

// Whether the catalogue at `path`, named by a run that ended with `status`,
// was refused as a file of the `n` bytes at `data` must be: left as it was,
// with nothing beside it.
inline bool driver_input_refused(const std::string& path, int status, const uint8_t* data, size_t n) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (const char* beside : {"-wal", "-shm", "-journal"}) {
        if (fs::exists(path + beside, ignored)) return false;
    }
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> now(n + 1);
    const size_t got = fread(now.data(), 1, now.size(), f);
    fclose(f);
    return status == STATUS_READ_FAILED && got == n && (n == 0 || memcmp(now.data(), data, n) == 0);
}

// The pattern a catalogue is asked with: the file's last bytes after its
// last NUL, 8 at most; "*" when it ends with a NUL or is empty.
inline std::string driver_input_pattern(const uint8_t* file, size_t n) {
    size_t begin = n;
    while (begin > 0 && n - begin < 8 && file[begin - 1] != 0) --begin;
    return begin == n ? std::string("*") : std::string(reinterpret_cast<const char*>(file + begin), n - begin);
}

// Where a catalogue's run keeps its files and what it removes between its
// two builds.
struct driver_catalogue_place {
    std::string catalogue;  // the catalogue built and asked
    std::string forgotten;  // removed before the second build ("" for none)
    std::string foreign;    // the file's bytes, named as a catalogue
};

// A catalogue's run: the file, laid out as for a listing, listed with the
// same options into a fresh catalogue, which is asked with --match (the
// pattern from the file's end) and for its duplicates in the output the
// input chooses (bit 4, "--" before the file, also gives the questions
// --unicode=lower); listed into it again, unchanged but for the file
// forgotten; then listed into a catalogue that is the file's own bytes,
// which must be refused untouched unless they are lumbo's catalogue.
// Returns the first build's status, a later run's when it is none of
// lumbo's, or driver_foreign_catalogue_taken.
inline int driver_input_catalogue_run(uint8_t flags, driver_extras extras, const std::string& named,
                                      const driver_catalogue_place& place, const uint8_t* file, size_t n,
                                      bool piped, int null) {
    const uint8_t* pipe_bytes = piped ? file : nullptr;
    std::vector<std::string> build = driver_input_args(flags, extras, named);
    build.insert(build.begin() + 1, "--db=" + place.catalogue);
    int status = driver_input_command(build, null, pipe_bytes, n);
    const auto keep_unknown = [&status](int later) {
        if (later < 0 || later > 4) status = later;
    };
    std::vector<std::string> ask = {"lumbo", "--db=" + place.catalogue};
    driver_input_output_args(flags & 0x10 ? flags | 0x04 : flags, extras, ask);
    std::vector<std::string> matching = ask;
    matching.push_back("--match=" + driver_input_pattern(file, n));
    keep_unknown(driver_input_command(matching, null, nullptr, 0));
    ask.push_back("--duplicates");
    keep_unknown(driver_input_command(ask, null, nullptr, 0));
    if (!place.forgotten.empty()) remove(place.forgotten.c_str());
    keep_unknown(driver_input_command(build, null, pipe_bytes, n));
    // A command line refused (status 1, the usage) opens no catalogue; an
    // empty file is a fresh one.
    if (status == STATUS_USAGE || n == 0 || !driver_input_write(place.foreign, file, n)) return status;
    build[1] = "--db=" + place.foreign;
    const int foreign = driver_input_command(build, null, pipe_bytes, n);
    if (!driver_input_is_catalogue(file, n) && !driver_input_refused(place.foreign, foreign, file, n)) {
        return driver_foreign_catalogue_taken;
    }
    keep_unknown(foreign);
    return status;
}

// Lays the input out in `folder` (empty, private), runs the whole driver on
// it with output to `null` as on a terminal, or a catalogue's run, empties
// the folder again and returns the status (-1 when the input could not be
// laid out).
inline int driver_input_run(const uint8_t* data, size_t size, const std::string& folder, int null) {
    namespace fs = std::filesystem;
    if (size < 2) return 0;
    // A walk always walks: a folder named without --recursive is told alone.
    const uint8_t flags = driver_input_way(data[1]) == DRIVER_WALK ? data[0] | 0x40 : data[0];
    const driver_extras extras = driver_input_extras(data[1]);
    const std::string name = extras == DRIVER_PROGRAM_CHECK_HASH_ALL ? "x.prg" : driver_input_name(data[1]);
    const uint8_t* file = data + 2;
    const size_t n = size - 2;
    std::string named = folder + "/" + name;
    driver_catalogue_place place{folder + "/catalogue.db", "", folder + "/foreign.db"};
    bool ok = true;
    switch (driver_input_way(data[1])) {
        case DRIVER_NAMED:
            ok = driver_input_write(named, file, n);
            break;
        case DRIVER_WALK: {
            named = folder + "/walk";
            const std::string sub = named + "/sub";
            ok = mkdir(named.c_str(), 0700) == 0 && mkdir(sub.c_str(), 0700) == 0 &&
                 driver_input_write(named + "/" + name, file, n) &&
                 driver_input_write(sub + "/" + name, file + n / 2, n - n / 2) &&
                 mkfifo((named + "/fifo.d64").c_str(), 0600) == 0;
            // A walk lists a set by its first part and passes over the
            // later ones: a six-pack's and a file-pack's parts may begin
            // alike, a four-pack's second part is the file's second half.
            for (const char* part : {"1!x", "1!!x", "2!!x", "a!x", "b!x"}) {
                ok = ok && driver_input_write(sub + "/" + part, file, n);
            }
            ok = ok && driver_input_write(sub + "/2!x", file + n / 2, n - n / 2);
            // The catalogue in the folder walked, which the walk passes
            // over; the second half gone before the second build.
            place.catalogue = named + "/catalogue.db";
            place.forgotten = sub + "/" + name;
            break;
        }
        case DRIVER_STDIN:
            named = "-";
            break;
        case DRIVER_FIFO_SIBLINGS: {
            static const char* const firsts[] = {"1!x", "1!!x", "x!x"};
            for (const char* first : firsts) ok = ok && driver_input_write(folder + "/" + first, file, n);
            for (const char* second : {"2!x", "2!!x", "a!x"}) {
                ok = ok && mkfifo((folder + "/" + second).c_str(), 0600) == 0;
            }
            named = folder + "/" + firsts[data[1] % 3];
            break;
        }
    }
    int status = -1;
    const bool piped = named == "-";
    if (ok && driver_input_catalogue(flags)) {
        status = driver_input_catalogue_run(flags, extras, named, place, file, n, piped, null);
    } else if (ok) {
        status = driver_input_command(driver_input_args(flags, extras, named), null, piped ? file : nullptr, n);
    }
    std::error_code ignored;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ignored)) {
        fs::remove_all(e.path(), ignored);
    }
    return status;
}
