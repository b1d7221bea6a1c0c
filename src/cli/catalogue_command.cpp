// Building or asking a catalogue.
#include "cli/catalogue_command.h"

#include "cli/runner.h"
#include "db/catalogue_db.h"
#include "listing/row_output.h"
#include "listing/status.h"

namespace {

void tell_aside(descriptor_sink& sink, const std::string& file, const std::string& text) {
    const std::string line = std::string(progname) + ": " + file + ": " + text + "\n";
    sink.write_aside(line.data(), line.size());
}

}  // namespace

int run_catalogue(const run_options& options, descriptor_sink& sink) {
    const bool building = !options.files.empty() || options.recursive;
    catalogue_db db;
    std::string error;
    if (!db.open(options.db, building, error)) {
        tell_aside(sink, options.db, error);
        return STATUS_READ_FAILED;
    }
    if (building) return run_listings(options, sink, &db);
    tell_aside(sink, options.db, "no files to list into it");
    return STATUS_USAGE;
}
