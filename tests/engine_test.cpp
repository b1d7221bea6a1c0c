// The listing engine keeps no shared state: two listings built at the same
// time, entry by entry in turn, print exactly what each prints alone.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "detect/detect.h"
#include "listing/output.h"
#include "listing/sink.h"
#include "support.h"
#include "unit_io.h"
#include "wrap/wrapped.h"

namespace fs = std::filesystem;

namespace {

// Hands every call on to a real output; before each entry it waits for its
// turn and afterwards gives the turn to the other listing.
class turn_taking_output : public listing_output {
public:
    turn_taking_output(listing_output& inner, int self, std::mutex& m,
                       std::condition_variable& cv, int& turn, bool& other_done)
        : inner_(inner), self_(self), m_(m), cv_(cv), turn_(turn), other_done_(other_done) {}
    void begin_file(const char* name) override { inner_.begin_file(name); }
    void header() override { inner_.header(); }
    void entry(const listing_entry& e) override {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return turn_ == self_ || other_done_; });
        inner_.entry(e);
        turn_ = 1 - self_;
        cv_.notify_all();
    }
    using listing_output::message;
    void message(const char* prefix, const char* text, size_t length) override {
        inner_.message(prefix, text, length);
    }
    void totals(archive_kind kind, const listing_summary& s) override { inner_.totals(kind, s); }
    void end_file(archive_kind kind, int status) override { inner_.end_file(kind, status); }
    void open_failed(const char* n, const char* p, const char* t, int s) override {
        inner_.open_failed(n, p, t, s);
    }
    bool takes_disk_header() const override { return inner_.takes_disk_header(); }
    void disk_header(const disk_header_facts& f) override { inner_.disk_header(f); }
    void sector_error(uint8_t t, uint8_t s, uint8_t e) override { inner_.sector_error(t, s, e); }
    bool shows_all() const override { return inner_.shows_all(); }

private:
    listing_output& inner_;
    int self_;
    std::mutex& m_;
    std::condition_variable& cv_;
    int& turn_;
    bool& other_done_;
};

void list_into(const bytes& data, const char* name, listing_output& out) {
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, data.data(), data.size());
    list_known_kind(*in, probe_kind(*in, name), name, out);
}

std::string alone(const bytes& data, const char* name, listing_style style) {
    memory_sink sink;
    std::unique_ptr<listing_output> out =
        make_output(output_options{style, CHARSET_UPPER, false, false, false}, sink);
    list_into(data, name, *out);
    captured_streams c = take(sink);
    return c.out + "\x1e" + c.err;
}

const fs::path examples = fs::path(LUMBO_TEST_DATA) / ".." / ".." / "examples";

TEST(Engine, TwoListingsInterleavedEntryByEntry) {
    const bytes disk = read_file((examples / "disk.d64").string());
    const bytes lha = read_file((examples / "c64.lha").string());
    ASSERT_FALSE(disk.empty());
    ASSERT_FALSE(lha.empty());
    for (listing_style style : {STYLE_TABLE, STYLE_C64, STYLE_JSON}) {
        std::mutex m;
        std::condition_variable cv;
        int turn = 0;
        bool done[2] = {false, false};
        memory_sink sinks[2];
        std::string got[2];
        const bytes* files[2] = {&disk, &lha};
        const char* names[2] = {"disk.d64", "c64.lha"};
        auto run = [&](int self) {
            std::unique_ptr<listing_output> real =
                make_output(output_options{style, CHARSET_UPPER, false, false, false}, sinks[self]);
            turn_taking_output out(*real, self, m, cv, turn, done[1 - self]);
            list_into(*files[self], names[self], out);
            std::lock_guard<std::mutex> lock(m);
            done[self] = true;
            turn = 1 - self;
            cv.notify_all();
        };
        std::thread a(run, 0), b(run, 1);
        a.join();
        b.join();
        for (int i = 0; i < 2; ++i) {
            captured_streams c = take(sinks[i]);
            got[i] = c.out + "\x1e" + c.err;
            EXPECT_EQ(got[i], alone(*files[i], names[i], style)) << names[i] << " style " << style;
        }
        EXPECT_NE(got[0].find("HELLO"), std::string::npos);
    }
}

}  // namespace
