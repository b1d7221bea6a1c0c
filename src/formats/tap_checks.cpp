// TAP checks: a block written twice whose copies both fail (their checksum,
// a parity bit, or the end mark), and a program's header that no data block
// follows.
#include "formats/tap_checks.h"

#include "listing/problems.h"

void tap_checks::program_header(const uint8_t* name, size_t name_length, uint32_t offset) {
    if (!on_) return;
    keep_name(name, name_length, name_);
    named_ = true;
    due_ = true;
    offset_ = offset;
}

void tap_checks::data_missing() {
    if (!on_ || !due_) return;
    due_ = false;
    check_problem p(CHECK_TAP_MISSING_DATA);
    p.entry.name = name_.name;
    p.entry.raw = name_.raw;
    p.entry.raw_length = name_.raw_length;
    p.offset = offset_;
    out_.problem(p);
}

void tap_checks::block_failed(uint32_t offset, bool is_data) {
    if (!on_) return;
    if (is_data) due_ = false;
    check_problem p(CHECK_TAP_CHECKSUM);
    if (is_data && named_) {
        p.entry.name = name_.name;
        p.entry.raw = name_.raw;
        p.entry.raw_length = name_.raw_length;
    }
    p.offset = offset;
    out_.problem(p);
}
