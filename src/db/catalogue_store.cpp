// The rows of a catalogue: a listing's facts bound into them, and read
// back into a listing record.
#include "db/catalogue_store.h"

#include <cstdlib>
#include <cstring>

#include "listing/json_values.h"

namespace {

// Bits of files.calls: which calls the listing made, and in which order.
enum call_bits {
    CALL_OPENED = 1,
    CALL_MEMBER = 2,
    CALL_HAS_MEMBER = 4,
    CALL_HEADER = 8,
    CALL_HEADER_FIRST = 16,
    CALL_TOTALS = 32,
    CALL_BLOCKS_FREE = 64,
    CALL_HOST_NAMES = 128,  // the entries are named by host files, shown as their bytes
};

const char insert_file_sql[] =
    "INSERT INTO files (path, size, mtime, inode, part, archive, format, kind, version, files,"
    " blocks, length, sf, now, stub_blocks, status, messages, disk_name, disk_raw_name, disk_id,"
    " dos_type, format_byte, blocks_free, sector_errors, machine, video, cartridge_name,"
    " hardware_type, hardware, exrom, game, wrapper, member, calls, version_code,"
    " disk_raw_header, tape_name, problems, shown_machine, shown_video) VALUES (?1, ?2, ?3, ?4, ?5,"
    " ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24,"
    " ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, ?33, ?34, ?35, ?36, ?37, ?38, ?39, ?40)";
const char insert_entry_head[] =
    "INSERT INTO entries (file, entry, name, raw_name, type, length, blocks, method, sf, now,"
    " \"check\", closed, locked, geos, vlir, start, \"end\", offset, art, raw_art, sys, crc32, md5,"
    " sha1) VALUES ";
// The columns bound for each entry, and the entries of one statement.
const int entry_columns = 24;
const size_t entries_per_insert = 32;

// The statement's text for `rows` entries: a group of numbered parameters
// each, made of this program's constants only.
std::string insert_entries_sql(size_t rows) {
    std::string sql = insert_entry_head;
    for (size_t row = 0; row < rows; ++row) {
        sql += row ? ", (" : "(";
        for (int k = 1; k <= entry_columns; ++k) {
            if (k > 1) sql += ", ";
            sql += "?" + std::to_string(static_cast<int>(row) * entry_columns + k);
        }
        sql += ")";
    }
    return sql;
}

// Binds one entry's values from parameter base + 1 on; a fact its kind has
// not stays NULL.
void bind_entry(statement& e, int base, long long file_id, const entry_record& k, long long number) {
    e.bind_int(base + 1, file_id);
    e.bind_int(base + 2, number);
    e.bind_kept_text(base + 3, k.name);
    e.bind_kept_blob(base + 4, k.raw_name);
    e.bind_kept_text(base + 5, k.type);
    e.bind_int(base + 6, k.length);
    e.bind_int(base + 7, k.blocks);
    e.bind_kept_text(base + 8, k.method);
    e.bind_int(base + 9, k.sf);
    e.bind_int(base + 10, k.now);
    if (k.check >= 0) e.bind_int(base + 11, k.check & 0xFFFF);
    if (k.has_disk) {
        e.bind_int(base + 12, k.closed);
        e.bind_int(base + 13, k.locked);
        if (k.has_geos) {
            e.bind_kept_text(base + 14, k.geos);
            e.bind_int(base + 15, k.vlir);
        }
        e.bind_kept_text(base + 19, k.art);
        e.bind_kept_blob(base + 20, k.raw_art);
    }
    if (k.has_tape) {
        e.bind_int(base + 16, k.tape.start);
        e.bind_int(base + 17, k.tape.end);
        e.bind_int(base + 18, static_cast<long long>(k.tape.offset));
    } else if (k.has_program) {
        e.bind_int(base + 16, k.program.start);
        e.bind_int(base + 17, k.program.end);
        if (k.program.has_sys) e.bind_int(base + 21, k.program.sys);
    }
    if (k.has_digests) {
        e.bind_text(base + 22, k.digests.crc32);
        e.bind_text(base + 23, k.digests.md5);
        e.bind_text(base + 24, k.digests.sha1);
    }
}
const char select_file_sql[] =
    "SELECT archive, format, kind, files, blocks, length, now, stub_blocks, status, messages,"
    " disk_name, disk_raw_name, blocks_free, sector_errors, machine, video, cartridge_name,"
    " hardware_type, hardware, exrom, game, wrapper, member, calls, version_code, disk_raw_header,"
    " tape_name, shown_machine, shown_video FROM files WHERE id = ?1";
const char select_entries_sql[] =
    "SELECT name, raw_name, type, length, blocks, method, sf, now, \"check\", closed, locked, geos,"
    " vlir, start, \"end\", offset, art, raw_art, sys, crc32, md5, sha1 FROM entries WHERE file = ?1"
    " ORDER BY entry";

// The bytes of a disk header that JSON shows cleaned: the ID, the byte
// after it, the DOS type, the format byte and the name's length.
const size_t raw_header_size = 7;

// A format version in one number: form, number, major and minor.
long long version_code(const format_version& v) {
    return static_cast<long long>(v.form) | static_cast<long long>(static_cast<uint16_t>(v.number)) << 8 |
           static_cast<long long>(v.major) << 24 | static_cast<long long>(v.minor) << 40;
}

format_version version_of(long long code) {
    format_version v;
    v.form = static_cast<format_version::form_type>(code & 0xFF);
    v.number = static_cast<int16_t>(static_cast<uint16_t>(code >> 8 & 0xFFFF));
    v.major = static_cast<uint16_t>(code >> 24 & 0xFFFF);
    v.minor = static_cast<uint16_t>(code >> 40 & 0xFFFF);
    return v;
}

// A string's bytes, bit 7 cleared, as JSON's header keys show them.
std::string cleared(const uint8_t* raw, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(raw[i] & 0x7F);
    return s;
}

std::string json_list(const std::vector<std::string>& items) {
    std::string list = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) list += ", ";
        append_json_string(list, items[i].data(), items[i].size());
    }
    return list + "]";
}

// The strings of a JSON list that json_list wrote.
std::vector<std::string> list_items(const std::string& list) {
    std::vector<std::string> items;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != '"') continue;
        size_t end = i + 1;
        while (end < list.size() && list[end] != '"') end += list[end] == '\\' ? 2 : 1;
        if (end >= list.size()) break;
        items.push_back(json_value_text(list.substr(i, end - i + 1)));
        i = end;
    }
    return items;
}

std::string sector_error_list(const listing_record& r) {
    std::string list = "[";
    for (size_t i = 0; i < r.sector_errors.size(); ++i) {
        const auto& s = r.sector_errors[i];
        if (i) list += ", ";
        list += "{\"track\": " + json_number(s[0]) + ", \"sector\": " + json_number(s[1]) +
                ", \"error\": " + (s[2] ? json_number(s[2]) : std::string("null")) + "}";
    }
    return list + "]";
}

// The triples of a list that sector_error_list wrote: each number follows
// a colon, null stands for 0.
void read_sector_errors(const std::string& list, listing_record& r) {
    std::array<uint8_t, 3> triple{};
    size_t k = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != ':') continue;
        triple[k] = static_cast<uint8_t>(strtoul(list.c_str() + i + 1, nullptr, 10));
        if (++k == 3) {
            r.sector_errors.push_back(triple);
            k = 0;
        }
    }
}

void bind_optional_text(statement& s, int i, bool present, const std::string& text) {
    if (present) {
        s.bind_text(i, text);
    } else {
        s.bind_null(i);
    }
}

std::string text_or_empty(const statement& s, int column) {
    return s.is_null(column) ? std::string() : s.bytes(column);
}

}  // namespace

catalogue_store::catalogue_store(catalogue_db& db)
    : db_(db),
      delete_entries_(db.get(), "DELETE FROM entries WHERE file IN (SELECT id FROM files WHERE path = ?1)"),
      delete_files_(db.get(), "DELETE FROM files WHERE path = ?1"),
      delete_passed_(db.get(), "DELETE FROM passed_over WHERE path = ?1"),
      insert_file_(db.get(), insert_file_sql),
      insert_entry_(db.get(), insert_entries_sql(1).c_str()),
      insert_entries_(db.get(), insert_entries_sql(entries_per_insert).c_str()),
      insert_passed_(db.get(), "INSERT INTO passed_over (path, size, mtime, inode) VALUES (?1, ?2, ?3, ?4)") {}

bool catalogue_store::forget(const std::string& path) {
    for (statement* s : {&delete_entries_, &delete_files_, &delete_passed_}) {
        s->reset();
        s->bind_text(1, path);
        if (s->step() != SQLITE_DONE) return false;
    }
    return true;
}

bool catalogue_store::store(const std::string& path, const file_stamp& stamp,
                            const std::vector<listing_record>& records, bool replaces) {
    if (replaces && !forget(path)) return false;
    if (records.empty()) {
        statement& s = insert_passed_;
        s.reset();
        s.bind_text(1, path);
        s.bind_int(2, stamp.size);
        s.bind_int(3, stamp.mtime_ns);
        s.bind_int(4, stamp.inode);
        return s.step() == SQLITE_DONE;
    }
    for (size_t part = 0; part < records.size(); ++part) {
        if (!insert(path, stamp, part, records[part])) return false;
    }
    return true;
}

bool catalogue_store::insert(const std::string& path, const file_stamp& stamp, size_t part,
                             const listing_record& r) {
    statement& s = insert_file_;
    s.reset();
    s.bind_text(1, path);
    s.bind_int(2, stamp.size);
    s.bind_int(3, stamp.mtime_ns);
    s.bind_int(4, stamp.inode);
    s.bind_int(5, static_cast<long long>(part));
    s.bind_text(6, r.name);
    const bool known = r.kind < KIND_UNKNOWN;
    // An unknown kind shows no totals, as JSON shows none.
    const listing_summary summary = known ? r.summary : listing_summary{};
    if (known) {
        const kind_info& info = kind_infos[r.kind];
        const char* padded = info.total_name;
        while (*padded == ' ') ++padded;
        s.bind_text(7, info.format);
        s.bind_text(8, padded);
        char version[16];
        summary_version_text(summary, version, sizeof version);
        if (version[0]) s.bind_text(9, version);
    }
    // The true counts, as JSON gives them.
    s.bind_int(10, static_cast<long long>(summary.whole.files));
    s.bind_int(11, static_cast<long long>(summary.whole.blocks));
    s.bind_int(12, static_cast<long long>(summary.whole.length));
    s.bind_int(13, summary_saving_factor(summary));
    s.bind_int(14, static_cast<long long>(summary.whole.blocks_now));
    s.bind_int(15, summary.stub_blocks);
    s.bind_int(16, r.status);
    s.bind_text(17, json_list(r.messages));
    int calls = (r.opened ? CALL_OPENED : 0) | (r.is_member ? CALL_MEMBER : 0) |
                (r.has_member ? CALL_HAS_MEMBER : 0) | (r.header ? CALL_HEADER : 0) |
                (r.header_before_disk ? CALL_HEADER_FIRST : 0) | (r.has_totals ? CALL_TOTALS : 0);
    for (const entry_record& k : r.entries) {
        if (k.host_name) calls |= CALL_HOST_NAMES;
    }
    if (r.has_disk) {
        const disk_header_facts& d = r.disk;
        s.bind_text(18, d.name);
        s.bind_blob(19, std::string(reinterpret_cast<const char*>(d.raw_name), disk_header_name_size));
        s.bind_text(20, cleared(d.id, sizeof d.id));
        s.bind_text(21, cleared(d.dos_type, sizeof d.dos_type));
        s.bind_text(22, cleared(&d.format_byte, 1));
        if (d.has_blocks_free) {
            s.bind_int(23, d.blocks_free);
            calls |= CALL_BLOCKS_FREE;
        }
        s.bind_text(24, sector_error_list(r));
        const uint8_t raw[raw_header_size] = {d.id[0],          d.id[1],       d.id_gap,
                                              d.dos_type[0],    d.dos_type[1], d.format_byte,
                                              static_cast<uint8_t>(d.name_length)};
        s.bind_blob(36, std::string(reinterpret_cast<const char*>(raw), raw_header_size));
    }
    bind_optional_text(s, 25, known && r.has_machine, r.machine);
    bind_optional_text(s, 26, known && r.has_video, r.video);
    const cartridge_facts& c = summary.cartridge;
    if (c.present) {
        s.bind_text(27, std::string(reinterpret_cast<const char*>(c.name), c.name_length));
        s.bind_int(28, c.hardware_type);
        bind_optional_text(s, 29, r.has_hardware, r.hardware);
        s.bind_int(30, c.exrom);
        s.bind_int(31, c.game);
    }
    bind_optional_text(s, 32, r.is_member, r.wrapper);
    bind_optional_text(s, 33, r.has_member, r.member);
    s.bind_int(34, calls);
    s.bind_int(35, version_code(r.summary.version));
    const tape_name_facts& tape_name = summary.tape_name;
    if (known && tape_name.present) {
        s.bind_text(37, std::string(tape_name.name));
        // A tape has no disk header: the column holds its name's bytes.
        if (!r.has_disk) {
            s.bind_blob(36, std::string(reinterpret_cast<const char*>(tape_name.raw_name),
                                        tape_name.name_length));
        }
    }
    if (r.checked) s.bind_text(38, json_list(r.problems));
    bind_optional_text(s, 39, known && !r.shown_machine.empty(), r.shown_machine);
    bind_optional_text(s, 40, known && !r.shown_video.empty(), r.shown_video);
    if (s.step() != SQLITE_DONE) return false;
    const long long file_id = sqlite3_last_insert_rowid(db_.get());
    // Whole runs of entries in one statement each, the rest one by one.
    size_t done = 0;
    while (done < r.entries.size()) {
        const bool run = r.entries.size() - done >= entries_per_insert;
        statement& e = run ? insert_entries_ : insert_entry_;
        const size_t rows = run ? entries_per_insert : 1;
        e.reset();
        for (size_t row = 0; row < rows; ++row, ++done) {
            bind_entry(e, static_cast<int>(row * entry_columns), file_id, r.entries[done],
                       static_cast<long long>(done + 1));
        }
        if (e.step() != SQLITE_DONE) return false;
    }
    return true;
}

bool load_record(catalogue_db& db, long long file_id, listing_record& r) {
    statement s(db.get(), select_file_sql);
    s.bind_int(1, file_id);
    if (!s.ok() || s.step() != SQLITE_ROW) return false;
    r = listing_record{};
    r.name = s.bytes(0);
    const std::string format = text_or_empty(s, 1), kind = text_or_empty(s, 2);
    r.kind = KIND_UNKNOWN;
    for (size_t k = 0; k < KIND_UNKNOWN && !s.is_null(1); ++k) {
        const char* padded = kind_infos[k].total_name;
        while (*padded == ' ') ++padded;
        if (format == kind_infos[k].format && kind == padded) {
            r.kind = static_cast<archive_kind>(k);
            break;
        }
    }
    listing_summary& m = r.summary;
    // The true counts, and the classic ones they wrap to.
    m.whole.files = static_cast<uint64_t>(s.integer(3));
    m.whole.blocks = static_cast<uint64_t>(s.integer(4));
    m.whole.length = static_cast<uint64_t>(s.integer(5));
    m.whole.blocks_now = static_cast<uint64_t>(s.integer(6));
    m.files = static_cast<uint16_t>(m.whole.files);
    m.blocks = static_cast<uint16_t>(m.whole.blocks);
    m.length = static_cast<uint32_t>(m.whole.length);
    m.blocks_now = static_cast<uint16_t>(m.whole.blocks_now);
    m.stub_blocks = static_cast<int16_t>(s.integer(7));
    r.status = static_cast<int>(s.integer(8));
    r.messages = list_items(s.bytes(9));
    const int calls = static_cast<int>(s.integer(23));
    r.opened = calls & CALL_OPENED;
    r.is_member = calls & CALL_MEMBER;
    r.has_member = calls & CALL_HAS_MEMBER;
    r.header = calls & CALL_HEADER;
    r.header_before_disk = calls & CALL_HEADER_FIRST;
    r.has_totals = calls & CALL_TOTALS;
    m.version = version_of(s.integer(24));
    const std::string raw_header = s.bytes(25);
    r.has_disk = !s.is_null(11) && raw_header.size() == raw_header_size;
    if (r.has_disk) {
        disk_header_facts& d = r.disk;
        const std::string name = s.bytes(10), raw = s.bytes(11);
        memcpy(d.raw_name, raw.data(), raw.size() < disk_header_name_size ? raw.size() : disk_header_name_size);
        const size_t n = name.size() < disk_header_name_size ? name.size() : disk_header_name_size;
        memcpy(d.name, name.data(), n);
        d.name[n] = '\0';
        const uint8_t* h = reinterpret_cast<const uint8_t*>(raw_header.data());
        d.id[0] = h[0];
        d.id[1] = h[1];
        d.id_gap = h[2];
        d.dos_type[0] = h[3];
        d.dos_type[1] = h[4];
        d.format_byte = h[5];
        d.name_length = h[6];
        d.has_blocks_free = calls & CALL_BLOCKS_FREE;
        d.blocks_free = static_cast<uint32_t>(s.integer(12));
        read_sector_errors(text_or_empty(s, 13), r);
    }
    r.has_machine = !s.is_null(14);
    r.has_video = !s.is_null(15);
    r.machine = text_or_empty(s, 14);
    r.video = text_or_empty(s, 15);
    cartridge_facts& c = m.cartridge;
    c.present = !s.is_null(16);
    if (c.present) {
        const std::string name = s.bytes(16);
        c.name_length = name.size() < cartridge_name_capacity ? name.size() : cartridge_name_capacity;
        memcpy(c.name, name.data(), c.name_length);
        c.hardware_type = static_cast<uint16_t>(s.integer(17));
        r.has_hardware = !s.is_null(18);
        r.hardware = text_or_empty(s, 18);
        c.exrom = static_cast<uint8_t>(s.integer(19));
        c.game = static_cast<uint8_t>(s.integer(20));
    }
    r.wrapper = text_or_empty(s, 21);
    r.member = text_or_empty(s, 22);
    // A T64's name, cleaned and as stored.
    if (!s.is_null(26)) {
        const std::string name = s.bytes(26);
        tape_name_facts& t = m.tape_name;
        t.present = true;
        const std::string& stored = r.has_disk ? name : raw_header;
        t.name_length = stored.size() < tape_name_size ? stored.size() : tape_name_size;
        memcpy(t.raw_name, stored.data(), t.name_length);
        const size_t cleaned = name.size() < tape_name_size ? name.size() : tape_name_size;
        memcpy(t.name, name.data(), cleaned);
        t.name[cleaned] = '\0';
    }
    r.shown_machine = text_or_empty(s, 27);
    r.shown_video = text_or_empty(s, 28);
    // The header line is shown from the totals' facts.
    r.has_archive_header = m.tape_name.present || !r.shown_machine.empty() || m.cartridge.present;
    r.archive_summary = m;

    statement e(db.get(), select_entries_sql);
    e.bind_int(1, file_id);
    while (e.ok() && e.step() == SQLITE_ROW) {
        entry_record k;
        k.name = e.bytes(0);
        k.raw_name = e.bytes(1);
        k.type = e.bytes(2);
        k.length = static_cast<uint32_t>(e.integer(3));
        k.blocks = static_cast<uint16_t>(e.integer(4));
        k.method = e.bytes(5);
        k.sf = static_cast<int16_t>(e.integer(6));
        k.now = static_cast<uint16_t>(e.integer(7));
        k.check = e.is_null(8) ? -1 : static_cast<int32_t>(e.integer(8));
        k.has_disk = !e.is_null(9);
        k.closed = e.integer(9) != 0;
        k.locked = e.integer(10) != 0;
        k.has_geos = !e.is_null(11);
        k.geos = text_or_empty(e, 11);
        k.vlir = e.integer(12) != 0;
        k.has_tape = !e.is_null(15);
        k.tape = tape_entry_facts{static_cast<uint16_t>(e.integer(13)), static_cast<uint16_t>(e.integer(14)),
                                  static_cast<uint64_t>(e.integer(15))};
        k.art = text_or_empty(e, 16);
        k.raw_art = text_or_empty(e, 17);
        k.host_name = (calls & CALL_HOST_NAMES) != 0;
        // start and end without an offset are a program file's.
        if (!k.has_tape && !e.is_null(13)) {
            k.has_program = true;
            k.program.start = static_cast<uint16_t>(e.integer(13));
            k.program.end = static_cast<uint32_t>(e.integer(14));
            k.program.has_sys = !e.is_null(18);
            k.program.sys = static_cast<uint16_t>(e.integer(18));
        }
        k.has_digests = !e.is_null(21);
        if (k.has_digests) {
            const std::string digests[3] = {e.bytes(19), e.bytes(20), e.bytes(21)};
            char* const into[3] = {k.digests.crc32, k.digests.md5, k.digests.sha1};
            const size_t sizes[3] = {sizeof k.digests.crc32, sizeof k.digests.md5, sizeof k.digests.sha1};
            for (size_t i = 0; i < 3; ++i) {
                const size_t n = digests[i].size() < sizes[i] - 1 ? digests[i].size() : sizes[i] - 1;
                memcpy(into[i], digests[i].data(), n);
                into[i][n] = '\0';
            }
        }
        r.entries.push_back(std::move(k));
    }
    return true;
}
