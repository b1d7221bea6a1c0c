// The listings of one named file, each ended when the next begins.
#include "wrap/series.h"

#include "detect/detect.h"
#include "listing/messages.h"
#include "listing/status.h"

listing_origin plain_origin(const std::string& name) {
    return listing_origin{name, std::string(), std::string(), false};
}

listing_origin member_origin(const std::string& wrapper, const std::string& member) {
    return listing_origin{wrapper + ":" + member, wrapper, member, true};
}

listing_origin stream_origin(const std::string& wrapper) {
    return listing_origin{wrapper, wrapper, std::string(), false};
}

void listing_series::begin(const listing_origin& origin) {
    if (open_) end(KIND_UNKNOWN, 0);
    if (pending_) {
        out_.end_file(pending_kind_, pending_status_);
        pending_ = false;
    }
    if (origin.wrapper.empty()) {
        out_.begin_file(origin.name.c_str());
    } else {
        out_.begin_member(origin.name.c_str(), origin.wrapper.c_str(),
                          origin.has_member ? origin.member.c_str() : nullptr);
    }
    open_ = true;
    ++listings_;
}

void listing_series::end(archive_kind kind, int status) {
    open_ = false;
    pending_ = true;
    pending_kind_ = kind;
    pending_status_ = status;
    status_ = combined_status(status_, status);
}

void listing_series::read(input& in, archive_kind read_kind, archive_kind shown_kind,
                          int status) {
    read_with([&](listing_summary& summary, listing_output& out) -> int {
        return list_directory(in, read_kind, summary, out);
    }, shown_kind, status);
}

void listing_series::read_with(
    const std::function<int(listing_summary&, listing_output&)>& reader, archive_kind shown_kind,
    int status) {
    listing_summary summary{};
    out_.header();
    // A damaged source is what the listing is told for, whatever the reader
    // then makes of it.
    const unsigned problems = out_.problems();
    const int result = reader(summary, out_);
    if (status == 0) status = result;
    if (status == STATUS_LISTED && out_.problems() != problems) status = STATUS_PROBLEMS;
    out_.totals(shown_kind, summary);
    end(shown_kind, status);
}

void listing_series::failure(const listing_origin& origin, int status, const std::string& text) {
    begin(origin);
    out_.message(nullptr, text.c_str());
    end(KIND_UNKNOWN, status);
}

void listing_series::unknown(const listing_origin& origin) {
    begin(origin);
    tell_not_known(out_);
    end(KIND_UNKNOWN, 3);
}

int listing_series::finish() {
    if (open_) end(KIND_UNKNOWN, 0);
    if (pending_) {
        out_.end_file(pending_kind_, pending_status_);
        pending_ = false;
    }
    return status_;
}
