// Opening a catalogue: its checks, its schema in steps, its statements.
#include "db/catalogue_db.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// The indexes that a run into an empty catalogue builds at its end, from
// sorted keys, rather than keeping them up row by row.
#define LUMBO_BULK_INDEXES                                                           \
    "CREATE INDEX IF NOT EXISTS files_path ON files(path, part, size, mtime, inode);" \
    "CREATE INDEX IF NOT EXISTS entries_file ON entries(file, entry);"                \
    "CREATE INDEX IF NOT EXISTS entries_name ON entries(name COLLATE NOCASE);"

// The schema in steps: a catalogue of version N has had the first N run;
// an older one runs the rest in one transaction. Each step is one string
// of statements that bind nothing.
const char* const schema_steps[catalogue_version] = {
    // 1: the tables. One row of `files` per listing (a wrapper's member and
    // an image's partition are listings of their own, `part` counting them
    // within the file found at `path`); the columns of JSON's keys hold
    // JSON's values, the rest what a replay needs beside them.
    "CREATE TABLE files ("
    " id INTEGER PRIMARY KEY, path TEXT NOT NULL, size INTEGER, mtime INTEGER, inode INTEGER,"
    " part INTEGER NOT NULL,"
    " archive TEXT NOT NULL, format TEXT, kind TEXT, version TEXT, files INTEGER, blocks INTEGER,"
    " length INTEGER, sf INTEGER, now INTEGER, stub_blocks INTEGER, status INTEGER, problems TEXT,"
    " messages TEXT, disk_name TEXT, disk_raw_name BLOB, disk_id TEXT, dos_type TEXT,"
    " format_byte TEXT, blocks_free INTEGER, sector_errors TEXT, tape_name TEXT, machine TEXT,"
    " video TEXT, cartridge_name TEXT, hardware_type INTEGER, hardware TEXT, exrom INTEGER,"
    " game INTEGER, wrapper TEXT, member TEXT,"
    " calls INTEGER NOT NULL, version_code INTEGER, disk_raw_header BLOB, shown_machine TEXT,"
    " shown_video TEXT);"
    "CREATE TABLE entries ("
    " id INTEGER PRIMARY KEY, file INTEGER NOT NULL REFERENCES files(id), entry INTEGER NOT NULL,"
    " name TEXT NOT NULL, raw_name BLOB NOT NULL, type TEXT NOT NULL, length INTEGER,"
    " blocks INTEGER, method TEXT, sf INTEGER, now INTEGER, \"check\" INTEGER, closed INTEGER,"
    " locked INTEGER, geos TEXT, vlir INTEGER, start INTEGER, \"end\" INTEGER, offset INTEGER,"
    " sys INTEGER, crc32 TEXT, md5 TEXT, sha1 TEXT, art TEXT, raw_art BLOB);"
    "CREATE TABLE passed_over (path TEXT PRIMARY KEY, size INTEGER, mtime INTEGER, inode INTEGER);",
    // 2: the indexes and the view.
    LUMBO_BULK_INDEXES
    "CREATE INDEX entries_sha1 ON entries(sha1) WHERE sha1 IS NOT NULL;"
    "CREATE VIEW listing AS SELECT f.archive, e.entry, e.name, e.type, e.length, e.blocks,"
    " e.method, e.sf, e.now, e.\"check\", e.closed, e.locked, e.geos, e.vlir, e.start, e.\"end\","
    " e.offset, e.sys, e.crc32, e.md5, e.sha1, f.wrapper, f.member, f.path, f.format,"
    " f.disk_name, f.status, e.raw_name, e.id AS entry_id, f.id AS file_id"
    " FROM entries e JOIN files f ON f.id = e.file;",
};

const char bulk_indexes_sql[] = LUMBO_BULK_INDEXES;

// An integer PRAGMA's value; false when the file cannot be read as a database.
bool pragma_value(sqlite3* db, const char* sql, long long& value) {
    statement s(db, sql);
    if (!s.ok() || s.step() != SQLITE_ROW) return false;
    value = s.integer(0);
    return true;
}

// `path` as a file: URI, every byte but the unreserved ones escaped.
std::string file_uri(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (isalnum(u) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            uri += digits[u >> 4];
            uri += digits[u & 0x0F];
        }
    }
    return uri;
}

}  // namespace

statement::statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

statement::~statement() {
    sqlite3_finalize(stmt_);
}

void statement::bind_text(int i, const std::string& text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void statement::bind_blob(int i, const std::string& bytes) {
    sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void statement::bind_kept_text(int i, const std::string& text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void statement::bind_kept_blob(int i, const std::string& bytes) {
    sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

std::string statement::bytes(int column) const {
    const void* p = sqlite3_column_blob(stmt_, column);
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

catalogue_db::~catalogue_db() {
    if (db_) sqlite3_close(db_);
}

bool catalogue_db::exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string catalogue_db::last_error() const {
    return db_ ? sqlite3_errmsg(db_) : "out of memory";
}

bool catalogue_db::open(const std::string& path, bool writing, std::string& error) {
    // No statistics of SQLite's memory: they take a lock at every
    // allocation. A setting of the library, made before it starts.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    struct stat st;
    const bool fresh = stat(path.c_str(), &st) != 0 ? errno == ENOENT : st.st_size == 0;
    if (fresh && !writing) {
        error = "no catalogue";
        return false;
    }
    long long version = 0;
    if (!fresh) {
        // Checked read-only first, so that a file refused is left as it was:
        // without a log beside it no writer is at work, and it is read as
        // immutable, which makes SQLite create no file beside it either.
        struct stat wal;
        const bool immutable = stat((path + "-wal").c_str(), &wal) != 0;
        const std::string uri = file_uri(path) + (immutable ? "?immutable=1" : "");
        sqlite3* probe = nullptr;
        const int rc = sqlite3_open_v2(uri.c_str(), &probe, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        long long application = 0, tables = 0;
        // Reading the schema's page tells a damaged first page too.
        const bool read = rc == SQLITE_OK &&
                          pragma_value(probe, "PRAGMA application_id", application) &&
                          pragma_value(probe, "PRAGMA user_version", version) &&
                          pragma_value(probe, "SELECT count(*) FROM sqlite_master", tables);
        const std::string why = probe ? sqlite3_errmsg(probe) : "out of memory";
        sqlite3_close(probe);
        if (!read) {
            error = why;
            return false;
        }
        if (application != catalogue_application_id) {
            error = "an SQLite database, but no catalogue of lumbo's";
            return false;
        }
        // PRAGMA user_version is signed: below 0 is no version lumbo writes.
        if (version < 0) {
            error = "a catalogue of version " + std::to_string(version) + ", which no lumbo writes";
            return false;
        }
        if (version > catalogue_version) {
            error = "a catalogue of version " + std::to_string(version) + ", newer than this lumbo's (" +
                    std::to_string(catalogue_version) + ")";
            return false;
        }
        // A question changes nothing: an older catalogue is brought up to
        // date by a run that lists into it, and is not read as if it were.
        if (!writing && version < catalogue_version) {
            error = "a catalogue of version " + std::to_string(version) + ", older than this lumbo's (" +
                    std::to_string(catalogue_version) + "): a run that lists into it brings it up to date";
            return false;
        }
    }
    const int flags = writing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        error = last_error();
        return false;
    }
    // Readers wait for a writer's commit rather than fail.
    sqlite3_busy_timeout(db_, 10000);
    if (!writing) return true;
    // A new catalogue is made of pages of 16 KiB: its writer, which sets
    // the pace of a run, writes a quarter of the pages of the usual 4 KiB
    // for the same rows (a catalogue made before keeps its own size). The
    // writer's indexes grow in a page cache of 16 MiB, and a checkpoint
    // follows each 2 MiB of the log, so that little of it is left to copy
    // when the catalogue closes.
    if (!exec("PRAGMA page_size=16384") || !exec("PRAGMA journal_mode=WAL") ||
        !exec("PRAGMA synchronous=NORMAL") || !exec("PRAGMA cache_size=-16384") ||
        !set_checkpoint_interval()) {
        error = last_error();
        return false;
    }
    if (version < catalogue_version && !create_or_upgrade(static_cast<int>(version), error)) return false;
    // A run into an empty catalogue that ended early leaves it without
    // the indexes it builds at its end.
    if (!build_indexes()) {
        error = last_error();
        return false;
    }
    return true;
}

bool catalogue_db::set_checkpoint_interval() {
    statement size(db_, "PRAGMA page_size");
    if (!size.ok() || size.step() != SQLITE_ROW || size.integer(0) <= 0) return false;
    const long long pages = (2LL << 20) / size.integer(0);
    return sqlite3_wal_autocheckpoint(db_, static_cast<int>(pages > 0 ? pages : 1)) == SQLITE_OK;
}

bool catalogue_db::build_indexes() {
    return exec(bulk_indexes_sql);
}

bool catalogue_db::drop_bulk_indexes() {
    return exec("DROP INDEX IF EXISTS files_path; DROP INDEX IF EXISTS entries_file;"
                " DROP INDEX IF EXISTS entries_name");
}

bool catalogue_db::create_or_upgrade(int from_version, std::string& error) {
    if (!exec("BEGIN IMMEDIATE")) {
        error = last_error();
        return false;
    }
    bool ok = true;
    for (int step = from_version; ok && step < catalogue_version; ++step) ok = exec(schema_steps[step]);
    // PRAGMAs take no parameters: the values are written out, and checked
    // against the constants.
    static_assert(catalogue_application_id == 1280131651 && catalogue_version == 2,
                  "the PRAGMAs below write the constants");
    ok = ok && exec("PRAGMA application_id=1280131651; PRAGMA user_version=2") && exec("COMMIT");
    if (!ok) {
        error = last_error();
        exec("ROLLBACK");
    }
    return ok;
}
