#include "wrap/kind_listing.h"

#include "listing/status.h"
#include "wrap/cmd_listings.h"

void list_kind(input& in, archive_kind kind, const listing_origin& origin, listing_series& series) {
    if (lists_as_partitions(kind)) {
        list_partitioned_file(in, kind, origin, series);
        return;
    }
    series.begin(origin);
    series.read(in, kind, kind, STATUS_LISTED);
}
