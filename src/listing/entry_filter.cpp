// The filtering output: a file's listing is held back until an entry passes.
#include "listing/entry_filter.h"

#include <cstring>

#include "listing/problems.h"
#include "listing/shown_name.h"

void entry_filter::begin(const char* name, bool member, const char* wrapper,
                         const char* member_name) {
    in_file_ = true;
    file_shown_ = false;
    name_ = name;
    is_member_ = member;
    wrapper_ = wrapper ? wrapper : "";
    has_member_ = member_name != nullptr;
    member_ = member_name ? member_name : "";
    held_.clear();
    messages_.clear();
    left_out_ = 0;
    matched_ = 0;
    passed_ = listing_summary{};
}

void entry_filter::begin_file(const char* name) {
    begin(name, false, nullptr, nullptr);
}

void entry_filter::begin_member(const char* name, const char* wrapper, const char* member) {
    begin(name, true, wrapper, member);
}

void entry_filter::header() {
    if (file_shown_) {
        shown_->header();
    } else {
        held_.push_back(HELD_HEADER);
    }
}

void entry_filter::archive_header(const listing_summary& summary) {
    if (file_shown_) {
        shown_->archive_header(summary);
    } else {
        archive_ = summary;
        held_.push_back(HELD_ARCHIVE_HEADER);
    }
}

void entry_filter::show_problem(const check_problem& p) {
    if (file_shown_) {
        shown_->problem(p);
        return;
    }
    const std::string line = problem_line(options_, name_, p);
    sink_.write(sink_err, line.data(), line.size());
}

void entry_filter::disk_header(const disk_header_facts& facts) {
    if (file_shown_) {
        shown_->disk_header(facts);
    } else {
        disk_ = facts;
        held_.push_back(HELD_DISK_HEADER);
    }
}

void entry_filter::sector_error(uint8_t track, uint8_t sector, uint8_t error) {
    // Told before the totals, after every entry: for a file not shown there
    // is nothing to tell them in.
    if (file_shown_) shown_->sector_error(track, sector, error);
}

void entry_filter::show() {
    file_shown_ = true;
    showed_any_ = true;
    if (is_member_) {
        shown_->begin_member(name_.c_str(), wrapper_.c_str(), has_member_ ? member_.c_str() : nullptr);
    } else {
        shown_->begin_file(name_.c_str());
    }
    size_t next_message = 0;
    for (const held_kind kind : held_) {
        if (kind == HELD_HEADER) {
            shown_->header();
        } else if (kind == HELD_ARCHIVE_HEADER) {
            shown_->archive_header(archive_);
        } else if (kind == HELD_DISK_HEADER) {
            shown_->disk_header(disk_);
        } else {
            const held_message& m = messages_[next_message++];
            shown_->message(m.has_prefix ? m.prefix.c_str() : nullptr, m.text.data(), m.text.size());
        }
    }
    held_.clear();
    messages_.clear();
}

void entry_filter::entry(const listing_entry& e) {
    if (!match_.passes(e)) {
        ++left_out_;
        return;
    }
    if (!file_shown_) show();
    if (left_out_ > 0) shown_->entries_left_out(left_out_);
    left_out_ = 0;
    ++matched_;
    count_entry(passed_, e.length, e.blocks, e.now);
    shown_->entry(e);
}

void entry_filter::message(const char* prefix, const char* text, size_t length) {
    if (!in_file_ || file_shown_) {
        shown_->message(prefix, text, length);
        return;
    }
    held_.push_back(HELD_MESSAGE);
    messages_.push_back({prefix != nullptr, prefix ? prefix : "", std::string(text, length)});
}

void entry_filter::totals(archive_kind kind, const listing_summary& summary) {
    if (!file_shown_) return;
    if (options_.style == STYLE_JSON) {
        shown_->totals(kind, summary);
        return;
    }
    listing_summary passed = summary;
    passed.files = passed_.files;
    passed.blocks = passed_.blocks;
    passed.blocks_now = passed_.blocks_now;
    passed.length = passed_.length;
    passed.whole = passed_.whole;
    shown_->totals(kind, passed);
}

void entry_filter::end_file(archive_kind kind, int status) {
    in_file_ = false;
    if (file_shown_) {
        shown_->matched_entries(matched_);
        shown_->end_file(kind, status);
        return;
    }
    for (const held_message& m : messages_) {
        tell_aside(m.has_prefix ? m.prefix.c_str() : nullptr, m.text.data(), m.text.size());
    }
    messages_.clear();
    held_.clear();
}

void entry_filter::open_failed(const char* name, const char* prefix, const char* text, int) {
    name_ = name;
    tell_aside(prefix, text, strlen(text));
}

void entry_filter::tell_aside(const char* prefix, const char* text, size_t length) {
    const std::string line = message_line(options_, name_, prefix, text, length);
    sink_.write(sink_err, line.data(), line.size());
}
