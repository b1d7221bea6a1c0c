// The run: a work list walked ahead of the listing, and workers that list
// the files in turns, so the output is the same whatever the number of
// workers. A thread of its own draws the progress line and answers the
// signals that end a run.
#include "cli/runner.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/catalogue_run.h"
#include "cli/list_file.h"
#include "cli/listing_turns.h"
#include "cli/progress_line.h"
#include "cli/work_feed.h"
#include "io/input.h"
#include "io/member_budget.h"
#include "io/member_helpers.h"
#include "listing/output.h"
#include "listing/status.h"
#include "wrap/later_part.h"

namespace {

// Lists one item of the work list to `out`; with `all`, a file found by the
// walk is listed as if named.
outcome list_item(const taken_item& taken, bool name_files, bool all, input& scratch,
                  listing_output& out, const named_parts& named) {
    const work_item& item = taken.item;
    if (item.folder_error != 0) {
        out.open_failed(item.path.c_str(), item.path.c_str(), strerror(item.folder_error), STATUS_READ_FAILED);
        return {STATUS_READ_FAILED, false};
    }
    run_state state{taken.stdin_used, item.found_by_walk && !all, name_files, false, &scratch};
    state.found_by_walk = item.found_by_walk;
    if (!all) state.named = &named;
    if (item.folder) {
        state.folder_fd = item.folder->fd;
        state.entry_name = item.path.c_str() + item.name_at;
    }
    const int status = list_file(item.path.c_str(), out, state);
    return {status, state.began};
}

// Into a catalogue: a file it holds unchanged is not opened, any other's
// listings go to its writer.
outcome list_into_catalogue(const taken_item& taken, const run_options& options, input& scratch,
                            text_sink& sink, const named_parts& named, catalogue_writer& catalogue) {
    if (catalogue.is_own(taken.item.path)) return {STATUS_PASSED_OVER, false};
    // The feed has passed by the files it holds unchanged.
    file_stamp stamp;
    catalogue.unchanged(taken.item, stamp);
    record_output out(options.output, sink);
    const outcome result = list_item(taken, options.output.name_files, options.all, scratch, out, named);
    // Kept as passed over, so that the next run passes over it unopened.
    if (result.status == STATUS_PASSED_OVER) out.records.clear();
    catalogue.hand(taken.item.path, stamp, std::move(out.records));
    return result;
}

// What the run keeps between files: the counts and the status.
class writer {
public:
    writer(const run_options& options, descriptor_sink& sink) : options_(options), sink_(sink) {}

    // After a file's output has been written; false when standard output
    // cannot be written and the run stops.
    bool after(const outcome& o) {
        sink_.flush();
        if (o.status == STATUS_PASSED_OVER) {
            ++passed_over_;
        } else if (o.status == STATUS_PROBLEMS) {
            ++listed_;
            ++with_problems_;
        } else if (o.status != 0) {
            ++failed_;
        } else {
            ++listed_;
        }
        status_ = combined_status(status_, o.status);
        return !stopped();
    }

    // `removed` is -1 for a run that lists to standard output; otherwise
    // the count tells the catalogue's `unchanged` files too.
    int finish(long removed = -1, size_t unchanged = 0) {
        sink_.clear_status();
        sink_.drop_pending();
        sink_.flush();
        const bool catalogue = removed >= 0;
        if (((options_.recursive && options_.progress) || options_.summary || catalogue) && !stopped()) {
            const std::string line = std::to_string(listed_) + " files listed, " +
                                     std::to_string(passed_over_) + " passed over, " +
                                     std::to_string(failed_) + " failed" +
                                     (options_.output.check
                                          ? ", " + std::to_string(with_problems_) + " with problems"
                                          : std::string()) +
                                     (catalogue ? "; " + std::to_string(unchanged) + " unchanged, " +
                                                      std::to_string(removed) + " removed"
                                                : std::string()) +
                                     "\n";
            sink_.write_aside(line.data(), line.size());
        }
        return status_;
    }

    // Standard output cannot be written: the run stops.
    bool stopped() const { return sink_.out_error() != 0; }

private:
    const run_options& options_;
    descriptor_sink& sink_;
    size_t listed_ = 0, passed_over_ = 0, failed_ = 0, with_problems_ = 0;
    int status_ = 0;
};

// Workers take the files in order and list each through its turn; with one
// worker it is the calling thread, and every listing is written as it is
// made. A signal ends the run once the listings complete in order are out.
class pool {
public:
    pool(const run_options& options, descriptor_sink& sink, work_feed& feed, unsigned helpers,
         catalogue_writer* catalogue)
        : options_(options), feed_(feed), catalogue_(catalogue), named_(options.files),
          writer_(options, sink), sink_(sink),
          turns_(sink, [this](const outcome& o) { return writer_.after(o); }),
          helpers_(helpers) {}

    int run(unsigned count) {
        progress_line watch(
            sink_, STDERR_FILENO, options_.progress,
            [this] {
                const work_feed::counts c = feed_.progress();
                return progress_snapshot{turns_.written() + c.passed_by, c.found + c.passed_by, c.complete,
                                         turns_.current_path()};
            },
            [this] {
                turns_.interrupt();
                if (catalogue_) catalogue_->interrupt();
            });
        // The style's run-level parts enclose every listing.
        begin_run_output(options_.output, sink_);
        std::vector<std::thread> workers;
        for (unsigned i = 1; i < count; ++i) workers.emplace_back([this] { work(); });
        work();
        for (std::thread& t : workers) t.join();
        feed_.stop();
        end_run_output(options_.output, sink_);
        watch.stop();
        if (!catalogue_) return writer_.finish();
        std::string error;
        const long removed = catalogue_->finish(!writer_.stopped(), walked_folders(options_.files, options_.recursive), error);
        if (removed < 0) {
            const std::string line = std::string(progname) + ": " + options_.db + ": " + error + "\n";
            sink_.write_aside(line.data(), line.size());
            writer_.finish();
            return STATUS_READ_FAILED;
        }
        return writer_.finish(removed, feed_.progress().passed_by);
    }

private:
    void work() {
        const std::unique_ptr<input> scratch(new input);
        share_budget(*scratch, &budget_);
        share_helpers(*scratch, &helpers_);
        // The files this worker took, listed in their order.
        std::vector<taken_item> batch;
        size_t next = 0;
        while (turns_.wait_for_room(next < batch.size() ? batch[next].index : listing_turns::no_file)) {
            if (next == batch.size()) {
                if (!feed_.take(batch)) return;
                next = 0;
            }
            const taken_item& taken = batch[next++];
            text_sink& sink = turns_.begin(taken.index, taken.item.path);
            outcome result;
            if (catalogue_) {
                result = list_into_catalogue(taken, options_, *scratch, sink, named_, *catalogue_);
            } else {
                std::unique_ptr<listing_output> out = make_output(options_.output, sink);
                result = list_item(taken, options_.output.name_files, options_.all, *scratch, *out,
                                   named_);
                // A filter showed no entry of it.
                if (result.status == 0 && !out->showed_any()) result.status = STATUS_PASSED_OVER;
            }
            turns_.end(taken.index, result);
        }
        // The run stopped: the walk need not go on.
        feed_.stop();
    }

    const run_options& options_;
    work_feed& feed_;
    catalogue_writer* const catalogue_;  // null: the listings go to standard output
    const named_parts named_;
    writer writer_;
    descriptor_sink& sink_;
    listing_turns turns_;
    // Every worker's wrapped members take their memory from this, and a
    // zip's members their helpers.
    member_budget budget_;
    member_helpers helpers_;
};

}  // namespace

int run_listings(const run_options& given, descriptor_sink& sink, catalogue_db* db) {
    // A catalogue keeps every path absolute.
    run_options options = given;
    std::vector<std::string> absolute;
    if (db) options.files = absolute_names(given.files, given.recursive, absolute);
    // Before any thread starts, so that only the progress line's takes them.
    const progress_signals signals;
    std::unique_ptr<catalogue_writer> catalogue(db ? new catalogue_writer(*db, options.db) : nullptr);
    // A single file named on the command line needs no workers. More
    // workers than the most gain nothing and each holds buffers of its own:
    // --jobs above it runs that many.
    const unsigned most_workers = 64;
    const bool single = !options.recursive && options.files.size() <= 1;
    const unsigned jobs = single ? 1 : options.jobs < most_workers ? options.jobs : most_workers;
    const unsigned count = jobs < 1 ? 1 : jobs;
    std::function<bool(const work_item&)> pass_by;
    if (catalogue) {
        catalogue_writer& c = *catalogue;
        pass_by = [&c](const work_item& item) { return c.holds_unchanged(item); };
    }
    // Names alone are asked as the feed is made, so the catalogue's stamps
    // are read first; a walk asks from a thread of its own, which starts
    // first, so that it need not wait for a processor while they are read.
    if (catalogue && !options.recursive) catalogue->start();
    work_feed feed(options.files, options.recursive, count, pass_by);
    if (catalogue && options.recursive) catalogue->start();
    // A zip's members are listed by as many helpers as --jobs asks for
    // workers, from all the zips of the run together; none with one worker,
    // nor in a run whose address space is limited: the C library reserves
    // 64 MiB or more of it for each thread's heap, and a helper refused
    // its heap would take every allocation straight from the system.
    const unsigned asked = options.jobs < most_workers ? options.jobs : most_workers;
    struct rlimit space;
    const bool unlimited = getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY;
    pool p(options, sink, feed, asked > 1 && unlimited ? asked : 0, catalogue.get());
    return p.run(count);
}
