#include "wrap/kind_listing.h"

#include "formats/loose_file.h"
#include "listing/status.h"
#include "wrap/cmd_listings.h"

void list_kind(input& in, archive_kind kind, const char* name, const listing_origin& origin,
               listing_series& series) {
    if (lists_as_partitions(kind)) {
        list_partitioned_file(in, kind, origin, series);
        return;
    }
    series.begin(origin);
    if (known_by_name(kind)) {
        series.read_with([&](listing_summary& summary, listing_output& out) {
            return read_loose_file(in, name, summary, out);
        }, kind, STATUS_LISTED);
        return;
    }
    series.read(in, kind, kind, STATUS_LISTED);
}
