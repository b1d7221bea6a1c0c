// An output that keeps what a reader tells it, for in-process tests: the
// entries (cleaned name, type, length, blocks) and the messages, in order.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "detect/detect.h"
#include "formats/readers.h"
#include "listing/output.h"
#include "support.h"
#include "listing/messages.h"

// Equal when the four values every format has agree.
struct recorded_entry {
    std::string name;
    std::string type;
    uint32_t length;
    uint16_t blocks;
    std::string method = "Stored";
    int16_t sf = 0;
    uint16_t now = 0;
    int32_t check = -1;
    bool operator==(const recorded_entry& o) const {
        return name == o.name && type == o.type && length == o.length && blocks == o.blocks;
    }
};

inline std::ostream& operator<<(std::ostream& os, const recorded_entry& e) {
    return os << '"' << e.name << "\" " << e.type << ' ' << e.length << ' ' << e.blocks;
}

class recording_output : public listing_output {
public:
    void begin_file(const char*) override {}
    void header() override {}
    void entry(const listing_entry& e) override {
        entries.push_back({e.name, e.type, e.length, e.blocks, e.method, e.sf, e.now, e.check});
    }
    using listing_output::message;
    void message(const char* prefix, const char* text, size_t length) override {
        messages += std::string(prefix ? prefix : progname) + ": " + std::string(text, length) + "\n";
    }
    void totals(archive_kind, const listing_summary&) override {}
    void end_file(archive_kind, int) override {}
    void open_failed(const char*, const char*, const char*, int) override {}

    std::vector<recorded_entry> entries;
    std::string messages;
};

struct recorded_listing {
    archive_kind kind;
    int status;
    listing_summary summary;
    std::vector<recorded_entry> entries;
    std::string messages;
};

// Detects the kind of the bytes and lists them in process, as the driver
// does; `kind` forces a kind instead.
inline recorded_listing list_bytes(const bytes& data, archive_kind kind = KIND_UNKNOWN) {
    input in;
    input_from_memory(in, data.data(), data.size());
    recording_output out;
    recorded_listing r{kind, 3, {}, {}, {}};
    if (r.kind == KIND_UNKNOWN) r.kind = probe_kind(in, "image");
    if (r.kind == KIND_UNKNOWN) tell_not_known(out);
    if (r.kind != KIND_UNKNOWN) r.status = list_directory(in, r.kind, r.summary, out);
    r.entries = out.entries;
    r.messages = out.messages;
    return r;
}
