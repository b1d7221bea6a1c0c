// A zip's members listed side by side by the run's helpers, written in the
// zip's order.
#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/member_helpers.h"
#include "listing/sink.h"
#include "listing/status.h"
#include "wrap/member_walk.h"
#include "wrap/utf8_names.h"
#include "wrap/zip_directory.h"

namespace {

// A zip's members listed side by side: each helper opens the zip once
// (libarchive's seeking reader reads its central directory), takes the
// next member no one has taken, and lists it apart, into memory; the
// calling thread writes the listings in the zip's order as they are done.
// A member whose listing depends on the members before it, or whose
// listing is large, or that would pass the bound of what the named file
// unpacks, ends this: from it on the members are walked in order, so the
// output is the same as if they all were.

// A helper's stack: a quarter of it lists every test and sample file, wrappers
// three deep too.
const size_t helper_stack_size = size_t{1} << 20;
// What a helper holds beside its stack: its input's windows, its member
// buffer's free chunk and libarchive's buffers; and the central directory,
// some 160 bytes an entry beside the directory's own bytes.
const uint64_t helper_memory = uint64_t{512} << 10;
const uint64_t directory_entry_memory = 160;
// Past eight helpers, a zip's helpers wait on each other more than they
// gain: each reads every member's header before its own, and libarchive
// converts each header's date under the C library's one time zone lock.
const uint64_t most_helpers_per_zip = 8;
// A zip of fewer members is walked in order.
const uint64_t fewest_apart = 16;
// Members listed ahead of the one written next, per helper.
const size_t ahead_per_helper = 4;
// The listings that wait: one member's, and all of them together.
const size_t most_held_listing = size_t{1} << 20;
const size_t most_held = size_t{4} << 20;

struct member_result {
    memory_sink sink;
    unsigned listings = 0;
    int status = 0;
    uint64_t unpacked = 0;
    bool in_order = false;  // to be walked in order, from this member on
    bool last = false;      // the zip ends before this member
    bool done = false;
};

class members_apart {
public:
    members_apart(input& source, const std::string& name, listing_series& series,
                  walk_state& walk, unsigned helpers)
        : source_(source), name_(name), series_(series), walk_(walk), helpers_(helpers),
          slots_(helpers * ahead_per_helper) {
        for (std::unique_ptr<member_result>& slot : slots_) slot.reset(new member_result);
    }

    // Lists members until the zip ends (true) or until one is to be walked
    // in order (false, its index in `index`); walk_.unpacked counts what the
    // members listed unpacked.
    bool run(size_t& index) {
        std::vector<pthread_t> threads;
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) return false;
        pthread_attr_setstacksize(&attr, helper_stack_size);
        for (unsigned i = 0; i < helpers_; ++i) {
            // A thread the system cannot start (a limit of memory or of
            // threads) is done without; with none, all is walked in order.
            pthread_t t;
            if (pthread_create(&t, &attr, &members_apart::helper_main, this) != 0) break;
            threads.push_back(t);
        }
        pthread_attr_destroy(&attr);
        index = 0;
        if (threads.empty()) return false;
        bool ended = false;
        for (index = 0;; ++index) {
            std::unique_lock<std::mutex> lock(m_);
            member_result& r = slot(index);
            done_.wait(lock, [&] { return r.done; });
            if (r.last) {
                ended = true;
                break;
            }
            if (r.in_order || r.unpacked > walk_.bound - walk_.unpacked) break;
            held_ -= r.sink.size();
            lock.unlock();
            r.sink.replay(*series_.out().sink());
            series_.absorb(r.listings, r.status);
            walk_.unpacked += r.unpacked;
            lock.lock();
            slots_[index % slots_.size()].reset(new member_result);
            ++written_;
            room_.notify_all();
        }
        {
            const std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
            room_.notify_all();
        }
        for (const pthread_t t : threads) pthread_join(t, nullptr);
        return ended;
    }

private:
    static void* helper_main(void* self) {
        static_cast<members_apart*>(self)->help();
        return nullptr;
    }

    member_result& slot(size_t index) { return *slots_[index % slots_.size()]; }

    // The next member no one has taken, once the listings that wait leave
    // room for it; false once the run of members ends.
    bool claim(size_t& index) {
        std::unique_lock<std::mutex> lock(m_);
        room_.wait(lock, [this] {
            return stop_ || (claimed_ < written_ + slots_.size() &&
                             (held_ <= most_held || claimed_ == written_));
        });
        if (stop_ || claimed_ >= end_) return false;
        index = claimed_++;
        return true;
    }

    void publish(size_t index) {
        const std::lock_guard<std::mutex> lock(m_);
        member_result& r = slot(index);
        r.done = true;
        held_ += r.sink.size();
        if (r.last && index < end_) end_ = index;
        done_.notify_all();
    }

    void help() {
        // Names convert per thread, as the walk's do.
        const utf8_names names;
        std::unique_ptr<input> in(new input);
        if (const uint8_t* memory = input_memory(source_)) {
            input_from_memory(*in, memory, static_cast<size_t>(input_size(source_)));
        } else {
            input_from_file(*in, input_descriptor(source_), input_size(source_), 0);
        }
        archive_handle h;
        archive_entry* entry = nullptr;
        std::string error;
        // The cursor: at member `at` while it reads, else ended or failed.
        enum { reading, ended, failed } cursor =
            open_wrapper(h, *in, entry, error, walk_.zip_bound) == opening::wrapper ? reading
                                                                                   : failed;
        size_t at = 0;
        wrapper_level level{h.a, plain_origin(name_), 1, false, false, true, 0, 0, 0,
                            member_buffer(walk_.budget), nullptr, zipcode_gatherer()};
        size_t index = 0;
        while (claim(index)) {
            while (cursor == reading && at < index) {
                const int r = la::read_next_header(h.a, &entry);
                if (r == ARCHIVE_EOF) {
                    cursor = ended;
                } else if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
                    cursor = failed;
                } else {
                    ++at;
                }
            }
            member_result& r = slot(index);
            if (cursor == ended) {
                r.last = true;
            } else if (cursor == failed) {
                r.in_order = true;
            } else {
                list_member(level, entry, r);
            }
            publish(index);
        }
    }

    void list_member(wrapper_level& level, archive_entry* entry, member_result& r) {
        const std::unique_ptr<listing_output> out = series_.out().same_style(r.sink);
        listing_series series(*out);
        walk_state walk{series, walk_.budget, walk_.zip_bound, walk_.bound, 0, false};
        walk.apart = true;
        level.charged = level.read = level.skipped = 0;
        const bool go_on = take_member(walk, level, entry);
        r.status = series.finish();
        r.listings = series.listings();
        r.unpacked = walk.unpacked;
        r.in_order = !go_on || walk.stopped || walk.needs_order ||
                     r.sink.size() > most_held_listing;
    }

    input& source_;
    const std::string& name_;
    listing_series& series_;
    walk_state& walk_;
    const unsigned helpers_;
    std::mutex m_;
    std::condition_variable done_, room_;
    std::vector<std::unique_ptr<member_result>> slots_;  // by index, in turn
    size_t claimed_ = 0, written_ = 0;
    size_t end_ = SIZE_MAX;  // the count of members, once a helper met the end
    size_t held_ = 0;        // bytes of the listings done and not written
    bool stop_ = false;
};

// How many helpers a zip's members are listed by: none for a zip walked in
// order (too few members, a directory the seeking reader does not read, a
// listing under way, an output that lists nothing apart). Each helper's
// memory is taken from the run's budget (`charged`), as far as it has room.
unsigned helpers_for(input& in, archive* a, walk_state& walk, uint64_t& charged) {
    charged = 0;
    if (!input_helpers(in) || format_family(a) != ARCHIVE_FORMAT_ZIP ||
        la::filter_count(a) > 1 || input_size(in) < 0 || !walk.series.idle() ||
        !walk.series.out().sink()) {
        return 0;
    }
    // libarchive reads on from where the input stands.
    const input_offset at = read_position(in);
    zip_directory_size directory{0, 0};
    const bool sized = read_zip_directory_size(in, directory);
    seek_to(in, at);
    const zip_directory_bound& bound = walk.zip_bound;
    if (!sized || directory.entries < fewest_apart || directory.entries > bound.entries ||
        directory.bytes > bound.bytes) {
        return 0;
    }
    const uint64_t each =
        helper_memory + directory.bytes + directory.entries * directory_entry_memory;
    const uint64_t by_members = directory.entries / 2;
    const uint64_t by_memory = walk.budget.left() / 2 / each;
    uint64_t most = by_members < by_memory ? by_members : by_memory;
    if (most > most_helpers_per_zip) most = most_helpers_per_zip;
    unsigned n = input_helpers(in)->take(static_cast<unsigned>(most));
    if (n > 0 && !walk.budget.take(n * each)) {
        input_helpers(in)->give(n);
        n = 0;
    }
    charged = n * each;
    return n;
}

}  // namespace

void list_top_members(input& in, walk_state& walk, wrapper_level& level, archive_entry* first) {
    uint64_t charged = 0;
    const unsigned helpers = helpers_for(in, level.a, walk, charged);
    if (helpers > 0) {
        size_t index = 0;
        bool ended;
        {
            members_apart apart(in, level.self.name, walk.series, walk, helpers);
            ended = apart.run(index);
        }
        input_helpers(in)->give(helpers);
        walk.budget.give(charged);
        if (ended) return;
        level.read = level.charged = walk.unpacked;
        // On to the member to walk in order: the headers before it were
        // all read by the helpers.
        for (size_t i = 0; i < index && first; ++i) {
            const int r = la::read_next_header(level.a, &first);
            if (r == ARCHIVE_EOF) return;
            if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
                walk.series.failure(level.self, STATUS_READ_FAILED,
                                    with_text(level.self, error_text(level.a)));
                return;
            }
        }
    }
    walk_members(walk, level, first);
}
