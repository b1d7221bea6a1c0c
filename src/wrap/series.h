// The listings that one named file gives when it wraps others: one per
// member of a zip or a tar, or one for a rebuilt Zipcode disk. Each is a
// listing of its own, with its "Archive:" line, header and totals; a member
// that cannot be listed (too large, encrypted, broken) gets a listing of its
// own too, made of its name and its message, as an unknown file does.
//
// A listing ends only when the next one begins or the named file is done,
// for only then is it known whether another listing, and so an empty line,
// follows it.
#pragma once

#include <functional>
#include <string>

#include "io/input.h"
#include "listing/kind.h"
#include "listing/output.h"

// Where a listing comes from. A plain file has no wrapper; a member of a
// wrapper has both; the one stream of a compressed file has a wrapper, its
// own name, and no member.
struct listing_origin {
    std::string name;     // what the "Archive:" line shows
    std::string wrapper;  // empty for a plain file
    std::string member;
    bool has_member;
};

listing_origin plain_origin(const std::string& name);
listing_origin member_origin(const std::string& wrapper, const std::string& member);
listing_origin stream_origin(const std::string& wrapper);

class listing_series {
public:
    explicit listing_series(listing_output& out) : out_(out) {}

    // Begins a listing, ending the one before it.
    void begin(const listing_origin& origin);
    // Lists `in` with the reader of `read_kind` and ends the listing begun;
    // the totals and the summary name `shown_kind`. `status` is what the
    // listing met before its reader ran (0, or 2 for a damaged source).
    void read(input& in, archive_kind read_kind, archive_kind shown_kind, int status);
    // The same through a reader that needs more than the input (a partition
    // at its offset): it zeroes and fills the summary and returns 0, 2 or 3.
    void read_with(const std::function<int(listing_summary&, listing_output&)>& reader,
                   archive_kind shown_kind, int status);
    // A listing made of the name and one message of lumbo's own.
    void failure(const listing_origin& origin, int status, const std::string& text);
    // A listing of a file of no known kind.
    void unknown(const listing_origin& origin);

    // Ends the last listing. Returns the status of the named file: its
    // listings' statuses combined (listing/status.h). A listing whose
    // checks found a problem has status 4.
    int finish();

    unsigned listings() const { return listings_; }
    listing_output& out() { return out_; }

private:
    void end(archive_kind kind, int status);
    listing_output& out_;
    bool open_ = false;     // a listing has begun and not yet ended
    bool pending_ = false;  // a listing has ended but for its end_file
    archive_kind pending_kind_ = KIND_UNKNOWN;
    int pending_status_ = 0;
    int status_ = 0;
    unsigned listings_ = 0;
};
