// The order of a run's output when several workers list at once. The
// listing whose turn it is goes straight to standard output as it is made,
// however long it is; the others are held in memory, each up to a cap and
// all of them together up to another, and past it their workers wait for
// their turn. A listing that ends before its turn waits whole. So the output
// is the same whatever the number of workers, and the memory it takes is
// bounded whatever the files hold and however slowly standard output is
// read.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "listing/sink.h"

// What became of one file.
struct outcome {
    int status;
    bool began;  // it was opened and its listing printed (not a failed open)
};

// How much output may wait: per listing, and for all of them together.
struct held_output_caps {
    size_t per_listing;
    size_t in_all;
};
const held_output_caps default_held_output_caps = {size_t{1} << 20, size_t{4} << 20};

class listing_turns {
public:
    // `after` is called once a file's whole listing is written, in the
    // order of the files; it returns false when the run cannot go on
    // (standard output failed).
    listing_turns(descriptor_sink& sink, std::function<bool(const outcome&)> after,
                  held_output_caps caps = default_held_output_caps);
    ~listing_turns();
    listing_turns(const listing_turns&) = delete;
    listing_turns& operator=(const listing_turns&) = delete;

    class turn;
    // The sink that the listing of the file at `index` (of the run's order)
    // writes to, until `end`.
    text_sink& begin(size_t index, const std::string& path);
    void end(size_t index, const outcome& result);

    // Waits, before a worker takes another file, until the output held has
    // room again; false once the run stops. The file at `index` (the one the
    // worker lists next, if it holds one) never waits once its turn has come:
    // the listings held are waiting for it.
    bool wait_for_room(size_t index = no_file);
    static constexpr size_t no_file = static_cast<size_t>(-1);
    // A signal ends the run: the listings that are complete, in order, are
    // written (within a bound, should standard output be held up), and the
    // one under way is not written further.
    void interrupt();

    // The files written so far, and the path of the one awaited (or of the
    // one written last).
    size_t written();
    std::string current_path();

private:
    friend class turn;
    void hold(turn& t, int stream, const char* data, size_t n);
    void go_live(turn& t, std::unique_lock<std::mutex>& lock);
    descriptor_sink& sink_;
    const std::function<bool(const outcome&)> after_;
    const held_output_caps caps_;
    std::mutex m_;
    std::condition_variable turn_changed_, room_, replayed_;
    std::map<size_t, std::unique_ptr<turn>> turns_;  // begun and not yet written
    std::atomic<size_t> next_{0};                     // the file whose turn it is
    std::atomic<bool> interrupted_{false};
    size_t held_bytes_ = 0;
    bool stopped_ = false;
    bool replaying_ = false;  // complete listings are being written
    std::string last_path_;
};
