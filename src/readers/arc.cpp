// Placeholder until this reader family lands: lists nothing.
#include "detect/readers.h"

int read_arc_dir(FILE*, archive_kind, listing_summary& summary, entry_fn) {
    summary = listing_summary{};
    return 3;
}
