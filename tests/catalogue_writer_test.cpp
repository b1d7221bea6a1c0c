// The catalogue's writer thread: listings handed by a worker are written
// as fast as the worker hands them, whatever their number of entries.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "cli/catalogue_run.h"
#include "db/catalogue_db.h"
#include "support.h"

namespace {

// Files of many entries fill the writer's queue by their entries long before
// its count of files wakes it: the worker that waits for room wakes the
// writer. Its timer is set to an hour, so a worker left to wait for it
// waits past the watch below, which only turns such a wait into a failure.
TEST(CatalogueWriter, AQueueFullOfEntriesWakesTheWriter) {
    const std::string path = scratch_dir() + "/c.db";
    catalogue_db db;
    std::string error;
    ASSERT_TRUE(db.open(path, true, error)) << error;
    catalogue_writer writer(db, path, std::chrono::hours(1));
    writer.start();
    listing_record record;
    record.name = "/t.t64";
    for (int k = 0; k < 1000; ++k) {
        entry_record e;
        e.name = "ENTRY " + std::to_string(k);
        e.raw_name = e.name;
        e.type = "PRG";
        record.entries.push_back(e);
    }
    const int files = 20;
    std::promise<void> handed;
    std::future<void> all_handed = handed.get_future();
    std::thread worker([&] {
        for (int i = 0; i < files; ++i) {
            writer.hand("/t" + std::to_string(i) + ".t64", file_stamp{1, 1, i}, {record});
        }
        handed.set_value();
    });
    const bool drained = all_handed.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    EXPECT_TRUE(drained) << "the worker still waits for room";
    // Ends the writer, and with it any wait for room.
    EXPECT_EQ(writer.finish(true, {}, error), 0) << error;
    worker.join();
    statement count(db.get(), "SELECT count(*), (SELECT count(*) FROM entries) FROM files");
    ASSERT_TRUE(count.ok());
    ASSERT_EQ(count.step(), SQLITE_ROW);
    EXPECT_EQ(count.integer(0), files);
    EXPECT_EQ(count.integer(1), count.integer(0) * 1000);
}

}  // namespace
