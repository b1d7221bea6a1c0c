// A catalogue's listings given back to the outputs, and its duplicates.
#include "db/catalogue_query.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "db/catalogue_store.h"
#include "listing/entry_match.h"
#include "listing/json_values.h"
#include "listing/row_output.h"

namespace {

// Standard output passed on, standard error kept back. The empty line
// between two listings is written in front of whatever comes next, to
// either stream, as the run's own sink writes it: a message still brings
// it out.
class out_only_sink : public text_sink {
public:
    explicit out_only_sink(text_sink& to) : to_(to) {}
    void write(int stream, const char* data, size_t n) override {
        if (n > 0 && separator_owed_) {
            separator_owed_ = false;
            to_.write(sink_out, "\n", 1);
        }
        if (stream == sink_out) to_.write(stream, data, n);
    }
    void flush() override { to_.flush(); }
    void separate() override { separator_owed_ = true; }

private:
    text_sink& to_;
    bool separator_owed_ = false;
};

struct match_context {
    const entry_match* match;
    bool show_all;
};

// lumbo_passes(name, raw_name, type, closed): whether the run's filter lets
// the entry through, as the listing's would.
void passes_function(sqlite3_context* context, int, sqlite3_value** values) {
    const match_context& m = *static_cast<const match_context*>(sqlite3_user_data(context));
    // A catalogue's values are read whatever they are: a NULL stands for
    // an empty text.
    const unsigned char* text = sqlite3_value_text(values[0]);
    const std::string name = text ? std::string(reinterpret_cast<const char*>(text),
                                                static_cast<size_t>(sqlite3_value_bytes(values[0])))
                                  : std::string();
    const unsigned char* type = sqlite3_value_text(values[2]);
    listing_entry e;
    e.name = name.c_str();
    e.raw_name = static_cast<const uint8_t*>(sqlite3_value_blob(values[1]));
    e.raw_length = e.raw_name ? static_cast<size_t>(sqlite3_value_bytes(values[1])) : 0;
    e.type = type ? reinterpret_cast<const char*>(type) : "";
    const bool unclosed = sqlite3_value_type(values[3]) != SQLITE_NULL && sqlite3_value_int(values[3]) == 0;
    const bool passes = (m.show_all || !unclosed) && (!m.match || m.match->passes(e));
    sqlite3_result_int(context, passes ? 1 : 0);
}

// The beginning of a glob up to its first special character, in lower
// case: the names it matches lie between it and its successor, in
// NOCASE's order. Empty when it begins with one, or with a byte beyond
// ASCII (matched through its character, not its byte).
std::string literal_beginning(const std::string& pattern) {
    std::string begin;
    for (const char c : pattern) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '*' || c == '?' || c == '[' || c == '\\' || u >= 0x7F || u < 0x20) break;
        begin += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return begin;
}

struct file_row {
    long long id;
    std::string path;
    long long part;
    int status;
    bool told;  // it has messages
};

}  // namespace

bool walks_before(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        if (a[i] == '/') return true;
        if (b[i] == '/') return false;
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
}

int print_catalogue(catalogue_db& db, const output_options& options,
                    const std::vector<std::string>& patterns, text_sink& sink) {
    std::vector<file_row> rows;
    {
        statement s(db.get(), "SELECT id, path, part, status, messages <> '[]' FROM files");
        while (s.ok() && s.step() == SQLITE_ROW) {
            rows.push_back({s.integer(0), s.bytes(1), s.integer(2), static_cast<int>(s.integer(3)),
                            s.integer(4) != 0});
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const file_row& a, const file_row& b) {
        if (a.path != b.path) return walks_before(a.path, b.path);
        return a.part < b.part;
    });
    // The files that hold an entry the filter passes (every file without
    // one); those with messages are replayed too, as their messages bring
    // out the empty line owed to the last listing shown.
    std::unordered_set<long long> candidates;
    const bool filtered = options.match != nullptr;
    if (filtered) {
        match_context context{options.match.get(), options.show_all};
        sqlite3_create_function(db.get(), "lumbo_passes", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &context,
                                passes_function, nullptr, nullptr);
        // The ranges of names the patterns' beginnings allow, when each has one.
        std::vector<std::string> bounds;
        bool ranged = !patterns.empty() && options.charset == CHARSET_ASCII;
        for (const std::string& p : patterns) {
            std::string low = literal_beginning(p);
            if (low.empty()) ranged = false;
            if (!ranged) break;
            std::string high = low;
            high.back() = static_cast<char>(high.back() + 1);
            bounds.push_back(low);
            bounds.push_back(high);
        }
        std::string sql = "SELECT DISTINCT file FROM entries WHERE ";
        if (ranged) {
            sql += "(";
            for (size_t i = 0; i < bounds.size(); i += 2) {
                if (i) sql += " OR ";
                sql += "(name >= ?" + std::to_string(i + 1) + " COLLATE NOCASE AND name < ?" +
                       std::to_string(i + 2) + " COLLATE NOCASE)";
            }
            sql += ") AND ";
        }
        sql += "lumbo_passes(name, raw_name, type, closed)";
        statement s(db.get(), sql.c_str());
        for (size_t i = 0; ranged && i < bounds.size(); ++i) s.bind_text(static_cast<int>(i + 1), bounds[i]);
        while (s.ok() && s.step() == SQLITE_ROW) candidates.insert(s.integer(0));
    }
    out_only_sink out_sink(sink);
    int status = 0;
    listing_record record;
    for (const file_row& row : rows) {
        if (row.status > 0) status = row.status;
        if (filtered && !row.told && candidates.find(row.id) == candidates.end()) continue;
        if (!load_record(db, row.id, record)) continue;
        {
            const std::unique_ptr<listing_output> out = make_output(options, out_sink);
            replay_record(record, options.show_all, *out);
        }
        sink.flush();
    }
    return status;
}

bool print_duplicates(catalogue_db& db, listing_style style, text_sink& sink) {
    {
        statement any(db.get(), "SELECT 1 FROM entries WHERE sha1 IS NOT NULL LIMIT 1");
        if (!any.ok() || any.step() != SQLITE_ROW) return false;
    }
    statement s(db.get(),
                "SELECT e.sha1, e.length, d.n, f.archive, e.name FROM"
                " (SELECT sha1, count(*) AS n FROM entries WHERE sha1 IS NOT NULL"
                "  GROUP BY sha1 HAVING count(*) > 1) d"
                " JOIN entries e ON e.sha1 = d.sha1 JOIN files f ON f.id = e.file"
                " ORDER BY d.n DESC, d.sha1, f.path, f.part, e.entry");
    const char* const heads[] = {"sha1", "length", "count", "archive", "name"};
    const bool json = style == STYLE_JSON;
    const char separator = style == STYLE_CSV ? ',' : '\t';
    const char* const line_end = style == STYLE_CSV ? "\r\n" : "\n";
    std::string line;
    if (!json) {
        for (size_t k = 0; k < 5; ++k) {
            if (k) line += separator;
            line += heads[k];
        }
        line += line_end;
        sink.write(sink_out, line.data(), line.size());
    }
    while (s.ok() && s.step() == SQLITE_ROW) {
        const std::string values[5] = {s.bytes(0), std::to_string(s.integer(1)), std::to_string(s.integer(2)),
                                       s.bytes(3), s.bytes(4)};
        line.clear();
        for (size_t k = 0; k < 5; ++k) {
            if (json) {
                line += k ? ", \"" : "{\"";
                line += heads[k];
                line += "\": ";
                if (k == 1 || k == 2) {
                    line += values[k];
                } else {
                    append_json_string(line, values[k].data(), values[k].size());
                }
            } else {
                if (k) line += separator;
                if (style == STYLE_CSV) {
                    append_csv_field(line, values[k]);
                } else {
                    append_tsv_field(line, values[k]);
                }
            }
        }
        line += json ? "}\n" : line_end;
        sink.write(sink_out, line.data(), line.size());
    }
    sink.flush();
    return true;
}
