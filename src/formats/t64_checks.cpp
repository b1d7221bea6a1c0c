// T64 checks. A file's data is the end address minus the start address
// bytes from its record's offset on (the load address is not stored).
// Old tools wrote wrong end addresses, so a file's length is checked
// against the bytes before the next file's data, in the order of their
// offsets.
#include "formats/t64_checks.h"

#include <algorithm>

#include "listing/problems.h"

namespace {

problem_name name_of(const t64_data_record& r) {
    problem_name n;
    n.name = r.name.name;
    n.raw = r.name.raw;
    n.raw_length = r.name.raw_length;
    return n;
}

}  // namespace

void check_t64(std::vector<t64_data_record>& records, uint64_t file_size, listing_output& out) {
    std::stable_sort(records.begin(), records.end(),
                     [](const t64_data_record& a, const t64_data_record& b) { return a.offset < b.offset; });
    // The files in the order of their data, a group of one offset at a time.
    for (size_t i = 0, next = 0; i < records.size(); i = next) {
        const t64_data_record& r = records[i];
        next = i + 1;
        while (next < records.size() && records[next].offset == r.offset) ++next;
        if (r.offset >= file_size) {
            for (size_t k = i; k < next; ++k) {
                check_problem p(CHECK_T64_PAST_END);
                p.entry = name_of(records[k]);
                p.count = records[k].offset + uint64_t{records[k].length} - file_size;
                out.problem(p);
            }
            continue;
        }
        // Files of one offset overlap; what they hold is not theirs alone.
        if (next - i > 1) {
            for (size_t k = i + 1; k < next; ++k) {
                check_problem p(CHECK_T64_OVERLAP);
                p.entry = name_of(r);
                p.other = name_of(records[k]);
                p.count = std::min(r.length, records[k].length);
                out.problem(p);
            }
            continue;
        }
        // The data of a file past the end are no next data.
        const bool last = next == records.size() || records[next].offset >= file_size;
        const uint64_t held = (last ? file_size : records[next].offset) - r.offset;
        if (r.length > held || (!last && r.length < held)) {
            check_problem p(CHECK_T64_LENGTH);
            p.entry = name_of(r);
            p.count = r.length;
            p.expected = static_cast<int64_t>(held);
            out.problem(p);
        }
    }
}
