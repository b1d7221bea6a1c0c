// Kind detection by the rules of the list of kinds, tried in its order, and
// dispatch to the kind's reader.
#include "detect/detect.h"

#include "detect/kind_table.h"
#include "io/input.h"
#include "listing/status.h"

namespace {

// `named` lets the rules that take a file for a kind by less than its
// content (a D64's size, whatever its header) have their say, so that the
// reader names the fault.
archive_kind probe_with(input& in, const char* name, bool named) {
    uint8_t probe[probe_size] = {};
    // A file shorter than the probe is of no kind by its content.
    const bool whole = read_some(in, probe, probe_size) == probe_size;
    for (size_t i = 0; i < kind_rule_count; ++i) {
        const kind_rule& rule = kind_rules[i];
        if (!named && rule.named_only) continue;
        if (!whole && !rule.by_name) continue;
        verdict v = VERDICT_NO;
        if (rule.test) {
            v = rule.test(probe_view{probe, in, name, rule.kind}, rule);
        } else if (rule.length > 0 && probe_matches(probe, rule)) {
            v = VERDICT_YES;
        }
        if (v == VERDICT_YES) return rule.kind;
        if (v == VERDICT_REFUSE) return KIND_UNKNOWN;
    }
    return KIND_UNKNOWN;
}

}  // namespace

archive_kind probe_kind(input& in, const char* name) { return probe_with(in, name, true); }

archive_kind probe_kind_by_content(input& in, const char* name) {
    return probe_with(in, name, false);
}

int list_directory(input& in, archive_kind kind, listing_summary& summary,
                   listing_output& out) {
    if (kind >= KIND_UNKNOWN) return STATUS_UNSUPPORTED;
    return kind_readers[kind](in, kind, summary, out);
}
