// What every output shares: the program's name, the summary's derived
// texts, and the choice of output.
#include "listing/output.h"

#include <cstdio>

#include "listing/entry_filter.h"
#include "listing/html_output.h"
#include "listing/html_page.h"
#include "listing/json_output.h"
#include "listing/problems.h"
#include "listing/row_output.h"
#include "listing/text_output.h"

const char* const progname = "lumbo";

int16_t summary_saving_factor(const listing_summary& summary) {
    const int16_t blocks = static_cast<int16_t>(summary.blocks);
    const int16_t blocks_now = static_cast<int16_t>(summary.blocks_now);
    if (blocks == 0) return 0;
    const int32_t quotient = int32_t{blocks_now} * 100 / int32_t{blocks};
    return static_cast<int16_t>(100 - quotient);
}

totals_line_counts totals_line_of(const listing_summary& summary, bool wrapped) {
    const whole_totals& w = summary.whole;
    if (!wrapped) {
        return {static_cast<long long>(w.files), static_cast<long long>(w.length),
                static_cast<long long>(w.blocks), static_cast<long long>(w.blocks_now)};
    }
    return {summary.files, summary.length, static_cast<int16_t>(summary.blocks),
            static_cast<int16_t>(summary.blocks_now)};
}

void summary_version_text(const listing_summary& summary, char* text, size_t size) {
    format_version_text(summary.version, VERSION_BARE, text, size);
}

namespace {

std::unique_ptr<listing_output> make_style(const output_options& options, text_sink& sink) {
    switch (options.style) {
        case STYLE_JSON: return std::make_unique<json_output>(options, sink);
        case STYLE_C64: return std::make_unique<c64_output>(options, sink);
        case STYLE_HTML: return std::make_unique<html_output>(options, sink);
        case STYLE_TSV:
        case STYLE_CSV: return std::make_unique<row_output>(options, sink);
        default: return std::make_unique<table_output>(options, sink);
    }
}

}  // namespace

std::unique_ptr<listing_output> make_output(const output_options& options, text_sink& sink) {
    if (!options.match) return make_style(options, sink);
    return std::make_unique<entry_filter>(options, make_style(options, sink), sink);
}

void begin_run_output(const output_options& options, text_sink& sink) {
    if (options.style != STYLE_HTML) return;
    const std::string head = html_page_head();
    sink.write(sink_out, head.data(), head.size());
}

void end_run_output(const output_options& options, text_sink& sink) {
    if (options.style != STYLE_HTML) return;
    const std::string end = html_page_end();
    sink.write(sink_out, end.data(), end.size());
}

void tell(listing_output& out, const char* format, ...) {
    // Every message of lumbo's own fits one line of this size.
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    const size_t length = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    out.message(nullptr, text, length);
}

void listing_output::problem(const check_problem& p) {
    if (!check_is_note(p.check)) ++problems_;
    show_problem(p);
}
