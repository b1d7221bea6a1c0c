// A Zipcode part or file-pack is a Commodore file and comes first; libarchive's bidding
// comes last.
#include "wrap/wrapped.h"

#include "detect/detect.h"
#include "listing/status.h"
#include "wrap/archive_members.h"
#include "wrap/archive_open.h"
#include "wrap/kind_listing.h"
#include "wrap/series.h"
#include "wrap/zipcode.h"

bool list_wrapped_file(input& in, const char* name, listing_output& out, int& status,
                       bool quiet, int folder) {
    listing_series series(out);
    if (!list_zipcode_file(in, name, series, folder) &&
        !list_archive_members(in, name, series, quiet)) {
        return false;
    }
    status = series.finish();
    return true;
}

bool begins_wrapper(input& source) {
    archive_handle h;
    archive_entry* first = nullptr;
    std::string error;
    // Only a wrapper that holds a member is worth copying; zero bytes read as
    // an empty tar archive, and so does the start of many a disk image.
    return open_wrapper(h, source, first, error) == opening::wrapper;
}

int list_input(input& in, const char* name, listing_output& out, bool by_content, int folder) {
    const archive_kind kind = by_content ? probe_kind_by_content(in, name) : probe_kind(in, name);
    int status = STATUS_LISTED;
    // A file of no Commodore kind may wrap some, each listed on its own.
    if (kind == KIND_UNKNOWN &&
        list_wrapped_file(in, name, out, status, by_content, folder)) {
        return status;
    }
    if (kind == KIND_UNKNOWN && by_content) return STATUS_PASSED_OVER;
    // A Zipcode part may carry the name that makes a file known by its name
    // alone.
    if (known_by_name(kind)) {
        listing_series series(out);
        if (list_zipcode_file(in, name, series, folder)) return series.finish();
    }
    return list_known_kind(in, kind, name, out);
}

int list_known_kind(input& in, archive_kind kind, const char* name, listing_output& out) {
    listing_series series(out);
    if (kind == KIND_UNKNOWN) {
        series.unknown(plain_origin(name));
    } else {
        list_kind(in, kind, name, plain_origin(name), series);
    }
    return series.finish();
}
