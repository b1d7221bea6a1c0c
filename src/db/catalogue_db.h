// A catalogue: an SQLite database of listings. Opening one checks that it
// is lumbo's and of a version this lumbo reads, and brings an older one to
// the current version; every value reaches SQL as a bound parameter.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

// The schema's version, kept in PRAGMA user_version; PRAGMA application_id
// tells a catalogue from any other SQLite database.
const int catalogue_version = 2;
const int32_t catalogue_application_id = 0x4C4D4243;  // "LMBC"

// One prepared statement, finalized with its owner.
class statement {
public:
    statement(sqlite3* db, const char* sql);
    ~statement();
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;
    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return sqlite3_step(stmt_); }
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    void bind_text(int i, const std::string& text);
    void bind_blob(int i, const std::string& bytes);
    // The same for a value that outlives the statement's next step, which
    // SQLite then need not copy.
    void bind_kept_text(int i, const std::string& text);
    void bind_kept_blob(int i, const std::string& bytes);
    void bind_int(int i, long long value) { sqlite3_bind_int64(stmt_, i, value); }
    void bind_null(int i) { sqlite3_bind_null(stmt_, i); }
    bool is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    long long integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    // A text or blob column's bytes, whatever they are.
    std::string bytes(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// An open catalogue, closed with its owner.
class catalogue_db {
public:
    catalogue_db() = default;
    ~catalogue_db();
    catalogue_db(const catalogue_db&) = delete;
    catalogue_db& operator=(const catalogue_db&) = delete;

    // For writing: creates `path` when it is absent (or empty), upgrades an
    // older catalogue, and turns on write-ahead logging. For reading: the
    // file must be a catalogue of this version or an older one. False, with
    // `error` the message's text, when the file is none of lumbo's
    // catalogues, of a newer version, or cannot be opened; nothing in it is
    // changed then.
    bool open(const std::string& path, bool writing, std::string& error);
    sqlite3* get() const { return db_; }
    // Runs SQL that binds nothing (the schema, transactions).
    bool exec(const char* sql);
    std::string last_error() const;
    // A run into an empty catalogue drops the indexes of paths, files and
    // names, and builds them when it ends (each bound nothing).
    bool drop_bulk_indexes();
    bool build_indexes();

private:
    bool create_or_upgrade(int from_version, std::string& error);
    // Checkpoints after each 2 MiB of the log, whatever the page size.
    bool set_checkpoint_interval();
    sqlite3* db_ = nullptr;
};
