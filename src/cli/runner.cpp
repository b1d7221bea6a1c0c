// The run: a work list walked ahead of the listing, workers that list files
// into buffers of their own, and one writer that prints the buffers in the
// order of the files, so the output is the same whatever the number of
// workers. A progress line of its own thread tells where the run stands.
#include "cli/runner.h"

#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/list_file.h"
#include "cli/progress_line.h"
#include "cli/work_feed.h"
#include "io/input.h"
#include "io/member_budget.h"
#include "listing/output.h"
#include "listing/status.h"

namespace {

// Listings waiting for their turn hold at most this much before the workers
// wait (one listing may be larger on its own).
const size_t waiting_output_cap = size_t{4} << 20;

// What became of one file.
struct outcome {
    int status;
    bool began;  // it was opened and its listing printed (not a failed open)
};

// Lists one item of the work list to `out`; with `all`, a file found by the
// walk is listed as if named.
outcome list_item(const taken_item& taken, bool name_files, bool all, input& scratch,
                  listing_output& out) {
    const work_item& item = taken.item;
    if (item.folder_error != 0) {
        out.open_failed(item.path.c_str(), item.path.c_str(), strerror(item.folder_error), STATUS_READ_FAILED, true);
        return {STATUS_READ_FAILED, false};
    }
    run_state state{taken.stdin_used, item.found_by_walk && !all, name_files, false, &scratch};
    state.found_by_walk = item.found_by_walk;
    const int status = list_file(item.path.c_str(), true, out, state);
    return {status, state.began};
}

// What the writer keeps between files: the empty line owed after a
// listing, the counts and the status.
class writer {
public:
    writer(const run_options& options, descriptor_sink& sink) : options_(options), sink_(sink) {}

    // After a file's output has been written.
    void after(const outcome& o) {
        sink_.flush();
        if (o.status == STATUS_PASSED_OVER) {
            ++passed_over_;
        } else if (o.status != 0) {
            ++failed_;
            status_ = o.status;
        } else {
            ++listed_;
        }
    }

    int finish() {
        sink_.clear_status();
        sink_.drop_pending();
        sink_.flush();
        if (options_.recursive && options_.progress && !stopped()) {
            const std::string line = std::to_string(listed_) + " files listed, " +
                                     std::to_string(passed_over_) + " passed over, " +
                                     std::to_string(failed_) + " failed\n";
            sink_.write_aside(line.data(), line.size());
        }
        return status_;
    }

    // Standard output cannot be written: the run stops.
    bool stopped() const { return sink_.out_error() != 0; }

private:
    const run_options& options_;
    descriptor_sink& sink_;
    size_t listed_ = 0, passed_over_ = 0, failed_ = 0;
    int status_ = 0;
};

// The progress line, when the run has one.
std::unique_ptr<progress_line> start_progress(const run_options& options, descriptor_sink& sink,
                                              progress_line::source what) {
    if (!options.progress) return nullptr;
    return std::make_unique<progress_line>(sink, STDERR_FILENO, std::move(what));
}

// One file at a time on this thread, each listing written as it is made.
int run_in_order(const run_options& options, descriptor_sink& sink, work_feed& feed) {
    writer w(options, sink);
    std::unique_ptr<listing_output> out = make_output(options.output, sink);
    std::mutex m;
    size_t done = 0;
    std::string current;
    std::unique_ptr<progress_line> progress = start_progress(options, sink, [&] {
        const work_feed::counts c = feed.progress();
        std::lock_guard<std::mutex> lock(m);
        return progress_snapshot{done, c.found, c.complete, current};
    });
    const std::unique_ptr<input> scratch(new input);
    member_budget budget;
    share_budget(*scratch, &budget);
    taken_item taken;
    while (!w.stopped() && feed.take(taken)) {
        {
            std::lock_guard<std::mutex> lock(m);
            current = taken.item.path;
        }
        w.after(list_item(taken, options.output.name_files, options.all, *scratch, *out));
        std::lock_guard<std::mutex> lock(m);
        ++done;
    }
    feed.stop();
    if (progress) progress->stop();
    return w.finish();
}

// One listed file waiting for its turn.
struct finished {
    memory_sink output;
    outcome result;
};

// Workers take the files in order and list each into its own buffer; this
// thread prints the buffers in the same order. A worker wakes the writer
// only with the file it waits for, and the writer wakes the workers only
// when room appears.
class pool {
public:
    pool(const run_options& options, descriptor_sink& sink, work_feed& feed)
        : options_(options), feed_(feed), writer_(options, sink), sink_(sink) {}

    int run() {
        std::unique_ptr<progress_line> progress = start_progress(options_, sink_, [this] {
            std::lock_guard<std::mutex> lock(m_);
            const work_feed::counts c = feed_.progress();
            // The file the writer waits for, else the one it printed last.
            const std::string current = paths_.empty() ? last_path_ : paths_.begin()->second;
            return progress_snapshot{next_, c.found, c.complete, current};
        });
        // More workers than this gain nothing and each holds a member buffer
        // of its own: --jobs above it runs this many.
        const unsigned most_workers = 64;
        const unsigned count = options_.jobs < most_workers ? options_.jobs : most_workers;
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < count; ++i) workers.emplace_back([this] { work(); });
        print_in_order();
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        feed_.stop();
        space_.notify_all();
        for (std::thread& t : workers) t.join();
        if (progress) progress->stop();
        return writer_.finish();
    }

private:
    void work() {
        const std::unique_ptr<input> scratch(new input);
        share_budget(*scratch, &budget_);
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_);
                space_.wait(lock, [this] { return stop_ || waiting_bytes_ <= waiting_output_cap; });
                if (stop_) return;
            }
            taken_item taken;
            if (!feed_.take(taken)) {
                std::lock_guard<std::mutex> lock(m_);
                exhausted_ = true;
                ready_.notify_one();
                return;
            }
            {
                std::lock_guard<std::mutex> lock(m_);
                paths_[taken.index] = taken.item.path;
            }
            std::unique_ptr<finished> f(new finished);
            {
                std::unique_ptr<listing_output> out = make_output(options_.output, f->output);
                f->result = list_item(taken, options_.output.name_files, options_.all, *scratch, *out);
            }
            bool awaited;
            {
                std::lock_guard<std::mutex> lock(m_);
                waiting_bytes_ += f->output.size();
                done_[taken.index] = std::move(f);
                awaited = taken.index == next_;
            }
            if (awaited) ready_.notify_one();
        }
    }

    void print_in_order() {
        for (;;) {
            std::unique_ptr<finished> f;
            bool room = false;
            {
                std::unique_lock<std::mutex> lock(m_);
                ready_.wait(lock, [this] {
                    return done_.count(next_) > 0 || (exhausted_ && next_ >= feed_.taken());
                });
                const auto it = done_.find(next_);
                if (it == done_.end()) return;
                f = std::move(it->second);
                done_.erase(it);
                const auto path = paths_.find(next_);
                if (path != paths_.end()) {
                    last_path_ = std::move(path->second);
                    paths_.erase(path);
                }
                const bool over = waiting_bytes_ > waiting_output_cap;
                waiting_bytes_ -= f->output.size();
                room = over && waiting_bytes_ <= waiting_output_cap;
                ++next_;
            }
            if (room) space_.notify_all();
            f->output.replay(sink_);
            writer_.after(f->result);
            if (writer_.stopped()) return;
        }
    }

    const run_options& options_;
    work_feed& feed_;
    writer writer_;
    descriptor_sink& sink_;
    // Every worker's wrapped members take their memory from this.
    member_budget budget_;
    std::mutex m_;
    std::condition_variable ready_, space_;
    std::map<size_t, std::unique_ptr<finished>> done_;
    std::map<size_t, std::string> paths_;  // of the files taken and not yet printed
    std::string last_path_;                // of the file printed last
    size_t next_ = 0;                      // the file the writer prints next
    size_t waiting_bytes_ = 0;
    bool exhausted_ = false;
    bool stop_ = false;
};

}  // namespace

int run_listings(const run_options& options, descriptor_sink& sink) {
    // Before any thread starts, so that only the progress line's takes them.
    const progress_signals signals(options.progress);
    work_feed feed(options.files, options.recursive);
    // A single file named on the command line needs no workers, and its
    // listing is printed as it is made, however long it is.
    const bool single = !options.recursive && options.files.size() <= 1;
    if (options.jobs <= 1 || single) return run_in_order(options, sink, feed);
    pool p(options, sink, feed);
    return p.run();
}
