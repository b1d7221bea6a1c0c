// The run: a work list, workers that list files into buffers of their own,
// and one writer that prints the buffers in the order of the files, so the
// output is the same whatever the number of workers.
#include "cli/runner.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/list_file.h"
#include "cli/work_list.h"
#include "listing/output.h"
#include "listing/shown_name.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Listings waiting for their turn hold at most this much before the workers
// wait (one listing may be larger on its own).
const size_t waiting_output_cap = size_t{4} << 20;

// The progress line appears after this long, and is redrawn at most this often.
const auto progress_delay = std::chrono::milliseconds(500);
const auto progress_interval = std::chrono::milliseconds(100);
const size_t progress_width = 79;

// What became of one file.
struct outcome {
    int status;
    bool began;  // it was opened and its listing printed (not a failed open)
};

// Lists one item of the work list to `out`.
outcome list_item(const work_item& item, bool stdin_used, bool name_files, listing_output& out) {
    if (item.folder_error != 0) {
        out.open_failed(item.path.c_str(), item.path.c_str(), strerror(item.folder_error), 2, true);
        return {2, false};
    }
    run_state state{stdin_used, item.found_by_walk, name_files, false};
    const int status = list_file(item.path.c_str(), true, out, state);
    return {status, state.began};
}

// What the writer keeps between files: the empty line owed after a
// listing, the counts, the status and the progress line.
class writer {
public:
    writer(const run_options& options, descriptor_sink& sink)
        : options_(options), sink_(sink), start_(clock_type::now()) {}

    // After a file's output has been written.
    void after(const outcome& o) {
        if (o.began && options_.output.style != STYLE_JSON) sink_.set_pending("\n");
        sink_.flush();
        ++done_;
        if (o.status == list_passed_over) {
            ++passed_over_;
        } else if (o.status != 0) {
            ++failed_;
            status_ = o.status;
        } else {
            ++listed_;
        }
    }

    // Redraws the progress line when it is due.
    void progress(size_t found, const std::string& current) {
        if (!options_.progress || found < 2) return;
        const clock_type::time_point now = clock_type::now();
        if (now - start_ < progress_delay) return;
        if (drawn_once_ && now - drawn_ < progress_interval) return;
        std::string line = std::to_string(done_) + "/" + std::to_string(found) + " ";
        append_masked(line, current.c_str(), true);
        if (line.size() > progress_width) line.resize(progress_width);
        sink_.show_status(line);
        drawn_once_ = true;
        drawn_ = now;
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
    clock_type::time_point start_, drawn_;
    bool drawn_once_ = false;
    size_t done_ = 0, listed_ = 0, passed_over_ = 0, failed_ = 0;
    int status_ = 0;
};

// One file at a time on this thread, each listing written as it is made.
int run_in_order(const run_options& options, descriptor_sink& sink) {
    work_list work(options.files, options.recursive);
    writer w(options, sink);
    std::unique_ptr<listing_output> out = make_output(options.output, sink);
    bool stdin_used = false;
    work_item item;
    while (!w.stopped() && work.next(item)) {
        w.progress(work.found(), item.path);
        const outcome o = list_item(item, stdin_used, options.output.name_files, *out);
        if (item.path == "-" && !item.found_by_walk) stdin_used = true;
        w.after(o);
    }
    return w.finish();
}

// One listed file waiting for its turn.
struct finished {
    memory_sink output;
    outcome result;
};

// Workers take the files in order and list each into its own buffer; this
// thread prints the buffers in the same order.
class pool {
public:
    pool(const run_options& options, descriptor_sink& sink)
        : options_(options), work_(options.files, options.recursive), writer_(options, sink),
          sink_(sink) {}

    int run() {
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < options_.jobs; ++i) workers.emplace_back([this] { work(); });
        print_in_order();
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        space_.notify_all();
        for (std::thread& t : workers) t.join();
        return writer_.finish();
    }

private:
    void work() {
        for (;;) {
            size_t index;
            work_item item;
            bool stdin_used;
            {
                std::unique_lock<std::mutex> lock(m_);
                space_.wait(lock, [this] { return stop_ || waiting_bytes_ <= waiting_output_cap; });
                if (stop_ || exhausted_) return;
                if (!work_.next(item)) {
                    exhausted_ = true;
                    ready_.notify_all();
                    return;
                }
                index = dispatched_++;
                paths_[index] = item.path;
                stdin_used = stdin_used_;
                if (item.path == "-" && !item.found_by_walk) stdin_used_ = true;
            }
            std::unique_ptr<finished> f(new finished);
            {
                std::unique_ptr<listing_output> out = make_output(options_.output, f->output);
                f->result = list_item(item, stdin_used, options_.output.name_files, *out);
            }
            {
                std::lock_guard<std::mutex> lock(m_);
                waiting_bytes_ += f->output.size();
                done_[index] = std::move(f);
            }
            ready_.notify_all();
        }
    }

    void print_in_order() {
        for (size_t next = 0;; ++next) {
            std::unique_ptr<finished> f;
            {
                std::unique_lock<std::mutex> lock(m_);
                for (;;) {
                    auto it = done_.find(next);
                    if (it != done_.end()) {
                        f = std::move(it->second);
                        done_.erase(it);
                        paths_.erase(next);
                        waiting_bytes_ -= f->output.size();
                        break;
                    }
                    if (exhausted_ && next >= dispatched_) return;
                    ready_.wait_for(lock, progress_interval);
                    const auto current = paths_.find(next);
                    const std::string path = current != paths_.end() ? current->second : "";
                    const size_t found = work_.found();
                    lock.unlock();
                    writer_.progress(found, path);
                    lock.lock();
                }
            }
            space_.notify_all();
            f->output.replay(sink_);
            writer_.after(f->result);
            if (writer_.stopped()) return;
        }
    }

    const run_options& options_;
    work_list work_;
    writer writer_;
    descriptor_sink& sink_;
    std::mutex m_;
    std::condition_variable ready_, space_;
    std::map<size_t, std::unique_ptr<finished>> done_;
    std::map<size_t, std::string> paths_;  // of the files being listed
    size_t dispatched_ = 0;
    size_t waiting_bytes_ = 0;
    bool stdin_used_ = false;
    bool exhausted_ = false;
    bool stop_ = false;
};

}  // namespace

int run_listings(const run_options& options, descriptor_sink& sink) {
    // A single file named on the command line needs no workers, and its
    // listing is printed as it is made, however long it is.
    const bool single = !options.recursive && options.files.size() <= 1;
    if (options.jobs <= 1 || single) return run_in_order(options, sink);
    pool p(options, sink);
    return p.run();
}
