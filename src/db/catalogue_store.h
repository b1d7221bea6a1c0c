// Writing listings into a catalogue and reading them back: a file found
// is kept with the facts that tell whether it changed since, each of its
// listings as a row of `files` and each entry as a row of `entries`.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/catalogue_db.h"
#include "db/listing_record.h"

// What tells a file unchanged: size, modification time and inode.
struct file_stamp {
    int64_t size = -1;
    int64_t mtime_ns = 0;
    int64_t inode = 0;
    bool operator==(const file_stamp& o) const {
        return size == o.size && mtime_ns == o.mtime_ns && inode == o.inode;
    }
};

class catalogue_store {
public:
    explicit catalogue_store(catalogue_db& db);
    // Every path the catalogue holds, with its stamp, to `take` (the
    // path's bytes, valid during the call, and their count).
    template <typename Take>
    void load_stamps(Take take) {
        statement s(db_.get(),
                    "SELECT path, size, mtime, inode FROM files WHERE part = 0 UNION ALL "
                    "SELECT path, size, mtime, inode FROM passed_over");
        while (s.ok() && s.step() == SQLITE_ROW) {
            const void* path = sqlite3_column_blob(s.get(), 0);
            const size_t size = static_cast<size_t>(sqlite3_column_bytes(s.get(), 0));
            take(static_cast<const char*>(path), size, file_stamp{s.integer(1), s.integer(2), s.integer(3)});
        }
    }
    // What the catalogue holds of `path` becomes its listings; with no
    // listing, a mark that it was passed over. With `replaces`, what it
    // held is removed first.
    bool store(const std::string& path, const file_stamp& stamp,
               const std::vector<listing_record>& records, bool replaces);
    // Removes all the catalogue holds of `path`.
    bool forget(const std::string& path);

private:
    bool insert(const std::string& path, const file_stamp& stamp, size_t part,
                const listing_record& r);
    catalogue_db& db_;
    statement delete_entries_, delete_files_, delete_passed_, insert_file_, insert_entry_,
        insert_entries_, insert_passed_;
};

// Reads the listing of the row `file_id` of `files` with all its entries.
bool load_record(catalogue_db& db, long long file_id, listing_record& r);
