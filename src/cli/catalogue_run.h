// A run that lists into a catalogue (--db=FILE with files): the workers
// hand their listings to one thread that writes them, in transactions of
// many files; a file whose path, size, modification time and inode the
// catalogue holds is not opened again, and a file gone from a walked
// folder is forgotten once the walk is complete.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <atomic>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/work_list.h"
#include "db/catalogue_store.h"

class catalogue_writer {
public:
    // `db`, the file `path`, is open for writing; the writer thread starts
    // with start. A transaction ends after `transaction_time` at the most.
    catalogue_writer(catalogue_db& db, const std::string& path,
                     std::chrono::milliseconds transaction_time = std::chrono::milliseconds(500));
    ~catalogue_writer();
    catalogue_writer(const catalogue_writer&) = delete;
    // Starts the writer's thread, which first reads what the catalogue
    // holds: once the walk has begun, so that the walk need not wait for a
    // processor while the reading takes one.
    void start();
    catalogue_writer& operator=(const catalogue_writer&) = delete;

    // Whether the catalogue holds `item` as it is now; `stamp` receives
    // what tells (from the walk's own status of it when there is one). A
    // path the catalogue holds is marked as met, changed or not. Called by
    // any thread.
    bool unchanged(const work_item& item, file_stamp& stamp) const;
    // The same without the stamp, which a path new to the catalogue is not
    // asked for.
    bool holds_unchanged(const work_item& item) const;
    // The listings of one file, or none for a file passed over; waits while
    // the writer is far behind.
    void hand(const std::string& path, const file_stamp& stamp, std::vector<listing_record> records);
    // Whether `path` (absolute) is the catalogue's own file or one SQLite
    // keeps beside it, which a walk passes over.
    bool is_own(const std::string& path) const;
    // A signal ends the run: what was handed is written and committed.
    // Called from the thread that answers signals.
    void interrupt();
    // The end of the run: the rest is written and committed; with
    // `complete`, the files of `walked` (absolute folders) not met are
    // removed. Returns how many were; -1 with `error` set on a write failure.
    long finish(bool complete, const std::vector<std::string>& walked, std::string& error);

private:
    struct handed {
        std::string path;
        file_stamp stamp;
        std::vector<listing_record> records;
    };
    // A path the catalogue held when the run began.
    struct known_file {
        explicit known_file(const file_stamp& s) : stamp(s) {}
        const file_stamp stamp;
        mutable std::atomic<bool> met{false};
    };
    // Reads the stamps of what the catalogue holds (the writer's thread,
    // first), and waits for them (any other).
    void load_known();
    void wait_for_known() const;
    // What tells `item` changed or not, now; false when nothing can.
    bool stamp_now(const work_item& item, file_stamp& stamp) const;
    void write();
    bool write_one(handed& h);
    catalogue_db& db_;
    const std::string own_;  // the catalogue's absolute path
    const std::chrono::milliseconds transaction_time_;
    std::unique_ptr<catalogue_store> store_;  // made by the writer's thread
    // Set by the writer's thread before anything else it does; read by
    // others once known_ready_ is.
    std::string known_paths_;  // the paths the catalogue held, end to end
    std::unordered_map<std::string_view, known_file> known_;  // fixed once loaded
    mutable std::mutex known_m_;
    mutable std::condition_variable known_loaded_;
    std::atomic<bool> known_ready_{false};
    std::unordered_set<std::string> written_;            // the writer thread's: paths of this run
    std::mutex m_;
    std::condition_variable work_, room_, done_;
    std::deque<handed> queue_;
    std::deque<handed> spent_;  // written, for the next worker that hands to free
    size_t queued_entries_ = 0;
    bool ending_ = false, ended_ = false;
    bool failed_ = false;
    bool bulk_ = false;  // the catalogue was empty: its indexes are built at the end
    std::string error_;
    std::thread thread_;
};

// The names of a run into a catalogue as absolute paths, kept in `storage`
// ("-" stays itself; no name with --recursive is the current folder).
std::vector<const char*> absolute_names(const std::vector<const char*>& names, bool recursive,
                                        std::vector<std::string>& storage);
// The folders among them that a walk goes through.
std::vector<std::string> walked_folders(const std::vector<const char*>& names, bool recursive);
