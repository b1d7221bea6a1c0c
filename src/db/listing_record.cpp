// Keeping a listing's calls, and giving them back.
#include "db/listing_record.h"

#include <cstring>

#include "listing/problems.h"
#include "listing/shown_name.h"

namespace {

// The tape's and the cartridge's texts are the reader's constants, kept
// as the totals keep them.
void keep_summary_texts(listing_record& r, const listing_summary& summary) {
    if (summary.tape) {
        r.has_machine = summary.tape->machine != nullptr;
        r.has_video = summary.tape->video != nullptr;
        if (r.has_machine) r.machine = summary.tape->machine;
        if (r.has_video) r.video = summary.tape->video;
        r.shown_machine = summary.tape->shown_machine;
        r.shown_video = summary.tape->shown_video;
    }
    if (summary.cartridge.hardware) {
        r.has_hardware = true;
        r.hardware = summary.cartridge.hardware;
    }
}

// The summary without the reader's pointers, whose texts `r` keeps.
listing_summary kept_summary(listing_record& r, const listing_summary& summary) {
    keep_summary_texts(r, summary);
    listing_summary kept = summary;
    kept.tape = nullptr;
    kept.cartridge.hardware = nullptr;
    return kept;
}

}  // namespace

listing_record& record_output::current() {
    if (records.empty()) records.emplace_back();
    return records.back();
}

void record_output::begin_file(const char* name) {
    records.emplace_back();
    records.back().name = name;
    records.back().checked = options_.check;
}

void record_output::begin_member(const char* name, const char* wrapper, const char* member) {
    begin_file(name);
    listing_record& r = records.back();
    r.is_member = true;
    r.wrapper = wrapper;
    r.has_member = member != nullptr;
    if (member) r.member = member;
}

void record_output::header() {
    listing_record& r = current();
    r.header = true;
    r.header_before_disk = !r.has_disk;
}

void record_output::entry(const listing_entry& e) {
    entry_record k;
    k.name = e.name;
    k.raw_name.assign(reinterpret_cast<const char*>(e.raw_name), e.raw_length);
    k.type = e.type;
    k.method = e.method;
    k.length = e.length;
    k.blocks = e.blocks;
    k.sf = e.sf;
    k.now = e.now;
    k.check = e.check;
    if (e.tape) {
        k.has_tape = true;
        k.tape = *e.tape;
    }
    if (e.program) {
        k.has_program = true;
        k.program = *e.program;
    }
    k.host_name = e.host_name;
    if (e.digests) {
        k.has_digests = true;
        k.digests = *e.digests;
    }
    if (const disk_entry_facts* d = e.disk) {
        k.has_disk = true;
        k.closed = d->closed;
        k.locked = d->locked;
        k.has_geos = d->geos != nullptr;
        if (d->geos) k.geos = d->geos;
        k.vlir = d->vlir;
        if (d->art) k.art = d->art;
        if (d->raw_art) k.raw_art.assign(reinterpret_cast<const char*>(d->raw_art), d->raw_art_length);
    }
    current().entries.push_back(std::move(k));
}

void record_output::message(const char* prefix, const char* text, size_t length) {
    std::string kept;
    if (prefix) kept = std::string(prefix) + ": ";
    kept.append(text, length);
    listing_record& r = current();
    r.messages.push_back(std::move(kept));
    const std::string line = message_line(options_, r.name, prefix, text, length);
    sink_.write(sink_err, line.data(), line.size());
}

void record_output::totals(archive_kind kind, const listing_summary& summary) {
    listing_record& r = current();
    r.has_totals = true;
    r.kind = kind;
    r.summary = kept_summary(r, summary);
}

void record_output::archive_header(const listing_summary& summary) {
    listing_record& r = current();
    r.has_archive_header = true;
    r.archive_summary = kept_summary(r, summary);
}

void record_output::show_problem(const check_problem& p) {
    listing_record& r = current();
    const std::string line = problem_line(options_, r.name, p);
    sink_.write(sink_err, line.data(), line.size());
    r.problems.push_back(problem_text(p, CHARSET_ASCII));
}

void record_output::end_file(archive_kind kind, int status) {
    listing_record& r = current();
    r.kind = kind;
    r.status = status;
}

void record_output::open_failed(const char* name, const char* prefix, const char* text, int status) {
    records.emplace_back();
    listing_record& r = records.back();
    r.opened = false;
    r.name = name;
    r.status = status;
    message(prefix, text, strlen(text));
}

void record_output::disk_header(const disk_header_facts& facts) {
    listing_record& r = current();
    r.has_disk = true;
    r.disk = facts;
}

void record_output::sector_error(uint8_t track, uint8_t sector, uint8_t error) {
    current().sector_errors.push_back({track, sector, error});
}

namespace {

void replay_entry(const entry_record& k, listing_output& out) {
    listing_entry e;
    e.name = k.name.c_str();
    e.raw_name = reinterpret_cast<const uint8_t*>(k.raw_name.data());
    e.raw_length = k.raw_name.size();
    e.type = k.type.c_str();
    e.method = k.method.c_str();
    e.length = k.length;
    e.blocks = k.blocks;
    e.sf = k.sf;
    e.now = k.now;
    e.check = k.check;
    e.tape = k.has_tape ? &k.tape : nullptr;
    e.program = k.has_program ? &k.program : nullptr;
    e.host_name = k.host_name;
    // Digests only for an output that asks for them, as a reader gives them.
    e.digests = k.has_digests && out.wants_data() ? &k.digests : nullptr;
    disk_entry_facts d{k.closed,
                       k.locked,
                       k.has_geos ? k.geos.c_str() : nullptr,
                       k.vlir,
                       k.art.c_str(),
                       reinterpret_cast<const uint8_t*>(k.raw_art.data()),
                       k.raw_art.size()};
    e.disk = k.has_disk ? &d : nullptr;
    out.entry(e);
}

}  // namespace

void replay_record(const listing_record& r, bool show_all, listing_output& out) {
    if (!r.opened) {
        const std::string text = r.messages.empty() ? std::string() : r.messages.front();
        out.open_failed(r.name.c_str(), nullptr, text.c_str(), r.status);
        return;
    }
    if (r.is_member) {
        out.begin_member(r.name.c_str(), r.wrapper.c_str(), r.has_member ? r.member.c_str() : nullptr);
    } else {
        out.begin_file(r.name.c_str());
    }
    for (const std::string& m : r.messages) out.message(nullptr, m.data(), m.size());
    const bool disk = r.has_disk && out.takes_disk_header();
    if (r.header && r.header_before_disk) out.header();
    if (disk) out.disk_header(r.disk);
    if (r.header && !r.header_before_disk) out.header();
    // An output may keep the totals until end_file: the tape's facts live
    // as long.
    const tape_summary_facts tape{r.has_machine ? r.machine.c_str() : nullptr,
                                  r.has_video ? r.video.c_str() : nullptr, r.shown_machine.c_str(),
                                  r.shown_video.c_str()};
    const bool has_tape = r.has_machine || r.has_video || !r.shown_machine.empty();
    if (r.has_archive_header) {
        listing_summary header = r.archive_summary;
        if (has_tape) header.tape = &tape;
        if (r.has_hardware) header.cartridge.hardware = r.hardware.c_str();
        out.archive_header(header);
    }
    listing_summary summary = r.summary;
    for (const entry_record& k : r.entries) {
        if (!show_all && k.has_disk && !k.closed) {
            // The reader counts only what it hands over.
            summary.files = static_cast<uint16_t>(summary.files - 1);
            summary.length -= k.length;
            summary.blocks = static_cast<uint16_t>(summary.blocks - k.blocks);
            summary.blocks_now = static_cast<uint16_t>(summary.blocks_now - k.now);
            summary.whole.files -= 1;
            summary.whole.length -= k.length;
            summary.whole.blocks -= k.blocks;
            summary.whole.blocks_now -= k.now;
            continue;
        }
        replay_entry(k, out);
    }
    if (disk) {
        for (const auto& s : r.sector_errors) out.sector_error(s[0], s[1], s[2]);
    }
    if (r.has_totals) {
        if (has_tape) summary.tape = &tape;
        if (r.has_hardware) summary.cartridge.hardware = r.hardware.c_str();
        out.totals(r.kind, summary);
    }
    out.end_file(r.kind, r.status);
}
