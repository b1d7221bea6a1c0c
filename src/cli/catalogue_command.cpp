// Building or asking a catalogue.
#include "cli/catalogue_command.h"

#include "cli/runner.h"
#include "db/catalogue_db.h"
#include "db/catalogue_query.h"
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
    if (options.duplicates) {
        if (!print_duplicates(db, options.output.style, sink)) {
            tell_aside(sink, options.db, "the catalogue holds no SHA-1 of any entry");
            return STATUS_USAGE;
        }
        return STATUS_LISTED;
    }
    const std::string heads = row_heads(options.output.style);
    if (!heads.empty()) sink.write(sink_out, heads.data(), heads.size());
    const int status = print_catalogue(db, options.output, options.patterns, sink);
    sink.drop_pending();
    sink.flush();
    return status;
}
