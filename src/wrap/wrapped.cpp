// A Zipcode part is a Commodore file and comes first; libarchive's bidding
// comes last.
#include "wrap/wrapped.h"

#include "wrap/archive_members.h"
#include "wrap/series.h"
#include "wrap/zipcode.h"

bool list_wrapped_file(input& in, const char* name, bool last, listing_output& out,
                       int& status) {
    listing_series series(out, last);
    if (!list_zipcode_file(in, name, series) && !list_archive_members(in, name, series)) {
        return false;
    }
    status = series.finish();
    return true;
}
