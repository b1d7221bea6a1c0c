// Helpers for the tests: scratch folders, fixture files and runs of the
// built binary with its standard output, standard error and exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

// A fresh empty folder for the running test.
std::string scratch_dir();

void write_file(const std::string& path, const bytes& data);
void write_file(const std::string& path, const std::string& data);
bytes read_file(const std::string& path);

// Appends a little-endian number of `width` bytes.
void put_le(bytes& out, uint32_t value, int width);
void put_text(bytes& out, const std::string& text);

struct run_result {
    std::string out;
    std::string err;
    int status;
};

enum class input_mode { none, redirect, pipe };

// Runs lumbo with the arguments inside `dir`. With input_mode::redirect the
// file `input` is standard input; with input_mode::pipe it is piped in.
run_result run_lumbo(const std::vector<std::string>& args, const std::string& dir,
                     input_mode mode = input_mode::none,
                     const std::string& input = "");

// Runs lumbo with the shell words `args` inside `dir`, after the shell
// command `before` (a limit, say); with `peak_kib`, its peak resident memory
// as /usr/bin/time tells it (0 when there is no such tool).
run_result run_lumbo_measured(const std::string& args, const std::string& dir, long* peak_kib,
                              const std::string& before = "");

// Set when the tests run under AddressSanitizer, whose memory is no measure
// of lumbo's.
#if defined(__SANITIZE_ADDRESS__)
#define LUMBO_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMBO_UNDER_SANITIZER 1
#endif
#endif

// Runs a shell command and returns its exit status (-1 when it did not exit).
int run_shell(const std::string& command);

// The names of --check's problems in a JSON listing, in their order.
std::vector<std::string> problem_names(const std::string& json);
