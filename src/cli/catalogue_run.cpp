// The catalogue's writer thread and the stamps that tell a file unchanged.
#include "cli/catalogue_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// A transaction ends after this many files or its time, whichever is
// first: few commits, and little lost to a power cut.
const size_t files_per_transaction = 2000;
// The workers wait while this many entries wait to be written: a short
// queue keeps the listings' records fresh in the caches and leaves the
// processors to the writer, which sets the pace (half the time of a queue
// fifty times as long). The writer wakes for this many files, for as many
// entries as the workers wait on, or for the time of a transaction.
const size_t entries_waiting = 4096;
const size_t files_per_wake = 64;
// How long a signal waits for the last commit.
const auto interrupt_bound = std::chrono::seconds(5);

file_stamp stamp_of(const struct stat& st) {
    return file_stamp{static_cast<int64_t>(st.st_size),
                      static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                      static_cast<int64_t>(st.st_ino)};
}

// `path` with its empty and "." components and a trailing '/' left out.
std::string tidy(const std::string& path) {
    std::string out;
    size_t i = 0;
    while (i <= path.size()) {
        const size_t end = path.find('/', i) == std::string::npos ? path.size() : path.find('/', i);
        const std::string part = path.substr(i, end - i);
        if (!part.empty() && part != ".") out += "/" + part;
        i = end + 1;
    }
    return out.empty() ? "/" : out;
}

std::string absolute_path(const std::string& name) {
    if (name[0] == '/') return tidy(name);
    char here[4096];
    return tidy(std::string(getcwd(here, sizeof here) ? here : ".") + "/" + name);
}

}  // namespace

catalogue_writer::catalogue_writer(catalogue_db& db, const std::string& path,
                                   std::chrono::milliseconds transaction_time)
    : db_(db), own_(absolute_path(path)), transaction_time_(transaction_time) {
}

void catalogue_writer::start() {
    // The writer's thread reads what the catalogue holds while the walk
    // begins; the walk's questions wait for it.
    thread_ = std::thread([this] {
        load_known();
        write();
    });
}

void catalogue_writer::load_known() {
    // The paths lie end to end in one buffer, which the map's keys view:
    // two allocations instead of one a path, made and freed at once.
    struct held {
        size_t at, size;
        file_stamp stamp;
    };
    std::vector<held> rows;
    // Its statements are prepared here too, off the path of a run that
    // writes nothing.
    store_.reset(new catalogue_store(db_));
    store_->load_stamps([&](const char* path, size_t size, const file_stamp& stamp) {
        rows.push_back(held{known_paths_.size(), size, stamp});
        if (size > 0) known_paths_.append(path, size);
    });
    known_.reserve(rows.size());
    for (const held& r : rows) {
        known_.emplace(std::piecewise_construct,
                       std::forward_as_tuple(known_paths_.data() + r.at, r.size),
                       std::forward_as_tuple(r.stamp));
    }
    bulk_ = known_.empty() && db_.drop_bulk_indexes();
    {
        std::lock_guard<std::mutex> lock(known_m_);
        known_ready_.store(true, std::memory_order_release);
    }
    known_loaded_.notify_all();
}

void catalogue_writer::wait_for_known() const {
    if (known_ready_.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> lock(known_m_);
    known_loaded_.wait(lock, [this] { return known_ready_.load(std::memory_order_acquire); });
}

catalogue_writer::~catalogue_writer() {
    {
        std::lock_guard<std::mutex> lock(m_);
        ending_ = true;
        work_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

bool catalogue_writer::is_own(const std::string& path) const {
    if (path.compare(0, own_.size(), own_) != 0) return false;
    const std::string rest = path.substr(own_.size());
    return rest.empty() || rest == "-wal" || rest == "-shm" || rest == "-journal";
}

bool catalogue_writer::stamp_now(const work_item& item, file_stamp& stamp) const {
    stamp = file_stamp{};
    if (item.path == "-" || item.folder_error != 0) return false;
    if (item.size >= 0) {
        stamp = file_stamp{item.size, item.mtime_ns, item.inode};
        return true;
    }
    // A file the walk found is asked of its folder, as the listing opens
    // it: its path may be longer than the system resolves.
    struct stat st;
    const int got = item.folder ? fstatat(item.folder->fd, item.path.c_str() + item.name_at, &st, 0)
                                : stat(item.path.c_str(), &st);
    if (got != 0 || !S_ISREG(st.st_mode)) return false;
    stamp = stamp_of(st);
    return true;
}

bool catalogue_writer::unchanged(const work_item& item, file_stamp& stamp) const {
    if (!stamp_now(item, stamp)) return false;
    wait_for_known();
    const auto found = known_.find(item.path);
    if (found == known_.end()) return false;
    found->second.met.store(true, std::memory_order_relaxed);
    return found->second.stamp == stamp;
}

bool catalogue_writer::holds_unchanged(const work_item& item) const {
    // A path new to the catalogue needs no status to be told changed.
    wait_for_known();
    const auto found = known_.find(item.path);
    if (found == known_.end()) return false;
    file_stamp stamp;
    if (!stamp_now(item, stamp)) return false;
    found->second.met.store(true, std::memory_order_relaxed);
    return found->second.stamp == stamp;
}

void catalogue_writer::hand(const std::string& path, const file_stamp& stamp,
                            std::vector<listing_record> records) {
    size_t entries = 0;
    for (const listing_record& r : records) entries += r.entries.size() + 1;
    std::deque<handed> spent;
    std::unique_lock<std::mutex> lock(m_);
    room_.wait(lock, [this] { return ending_ || queued_entries_ < entries_waiting; });
    if (ending_) return;
    queued_entries_ += entries;
    queue_.push_back(handed{path, stamp, std::move(records)});
    if (queue_.size() == files_per_wake || queued_entries_ >= entries_waiting) work_.notify_one();
    // The listings written are freed here, by the workers that made them
    // and beside each other, not by the writer, which sets the pace.
    spent.swap(spent_);
    lock.unlock();
}

bool catalogue_writer::write_one(handed& h) {
    // A path new to the catalogue has nothing to replace, unless this run
    // met it before (named twice).
    const bool replaces = known_.count(h.path) > 0 || !written_.insert(h.path).second;
    return store_->store(h.path, h.stamp, h.records, replaces);
}

void catalogue_writer::write() {
    bool in_transaction = false;
    size_t files = 0;
    auto began = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        work_.wait_for(lock, transaction_time_,
                       [this] {
                           return ending_ || queue_.size() >= files_per_wake ||
                                  queued_entries_ >= entries_waiting;
                       });
        const bool last = ending_;
        std::deque<handed> batch;
        batch.swap(queue_);
        queued_entries_ = 0;
        room_.notify_all();
        lock.unlock();
        for (handed& h : batch) {
            if (failed_) break;
            if (!in_transaction) {
                in_transaction = db_.exec("BEGIN IMMEDIATE");
                began = std::chrono::steady_clock::now();
                files = 0;
            }
            if (!in_transaction || !write_one(h)) {
                failed_ = true;
                error_ = db_.last_error();
            }
            ++files;
        }
        if (in_transaction && (last || failed_ || files >= files_per_transaction ||
                               std::chrono::steady_clock::now() - began >= transaction_time_)) {
            if (!db_.exec(failed_ ? "ROLLBACK" : "COMMIT") && !failed_) {
                failed_ = true;
                error_ = db_.last_error();
            }
            in_transaction = false;
        }
        lock.lock();
        if (spent_.empty()) spent_.swap(batch);
        if (last) break;
        if (!batch.empty()) {
            lock.unlock();
            batch.clear();
            lock.lock();
        }
    }
    ended_ = true;
    done_.notify_all();
}

void catalogue_writer::interrupt() {
    std::unique_lock<std::mutex> lock(m_);
    ending_ = true;
    work_.notify_all();
    room_.notify_all();
    done_.wait_for(lock, interrupt_bound, [this] { return ended_; });
}

long catalogue_writer::finish(bool complete, const std::vector<std::string>& walked,
                              std::string& error) {
    {
        std::lock_guard<std::mutex> lock(m_);
        ending_ = true;
        work_.notify_all();
        room_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    if (failed_) {
        error = error_;
        return -1;
    }
    if (bulk_ && !db_.build_indexes()) {
        error = db_.last_error();
        return -1;
    }
    if (!complete || walked.empty()) return 0;
    // The paths of the walked folders the walk did not meet; a walk that
    // met them all writes nothing.
    std::vector<std::string> gone;
    for (const auto& known : known_) {
        if (known.second.met.load(std::memory_order_relaxed)) continue;
        const std::string path(known.first);
        for (const std::string& root : walked) {
            const bool under = path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                               (path[root.size()] == '/' || root.back() == '/');
            if (under) {
                gone.push_back(path);
                break;
            }
        }
    }
    if (gone.empty()) return 0;
    bool ok = db_.exec("BEGIN IMMEDIATE");
    for (const std::string& path : gone) {
        if (ok) ok = store_->forget(path);
    }
    const size_t removed = gone.size();
    if (!ok || !db_.exec("COMMIT")) {
        error = db_.last_error();
        db_.exec("ROLLBACK");
        return -1;
    }
    return static_cast<long>(removed);
}

std::vector<const char*> absolute_names(const std::vector<const char*>& names, bool recursive,
                                        std::vector<std::string>& storage) {
    storage.clear();
    if (names.empty() && recursive) storage.push_back(absolute_path("."));
    for (const char* name : names) {
        storage.push_back(strcmp(name, "-") == 0 ? std::string(name) : absolute_path(name));
    }
    std::vector<const char*> out;
    for (const std::string& s : storage) out.push_back(s.c_str());
    return out;
}

std::vector<std::string> walked_folders(const std::vector<const char*>& names, bool recursive) {
    std::vector<std::string> folders;
    if (!recursive) return folders;
    for (const char* name : names) {
        struct stat st;
        if (strcmp(name, "-") != 0 && stat(name, &st) == 0 && S_ISDIR(st.st_mode)) folders.push_back(name);
    }
    return folders;
}
