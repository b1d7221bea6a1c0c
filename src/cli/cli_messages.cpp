// The texts of the messages about named files.
#include "cli/cli_messages.h"

#include "wrap/wrap_messages.h"

const char text_stdin_taken[] = "standard input has already been read";

std::string text_stream_too_large(uint64_t bound) {
    return "input too large to list (over " + in_mib(bound) + ")";
}
