#include "unit_io.h"

#include "detect/detect.h"
#include "listing/sink.h"
#include "wrap/wrapped.h"

std::unique_ptr<input> input_of(FILE* f) {
    fflush(f);
    std::unique_ptr<input> in(new input);
    input_from_fd(*in, fileno(f));
    return in;
}

int list_in_memory(const uint8_t* data, size_t n, const char* name, listing_style style,
                   uint8_t* read_map, bool show_all) {
    std::unique_ptr<input> in(new input);
    input_from_memory(*in, data, n);
    set_read_map(*in, read_map);
    memory_sink sink;
    std::unique_ptr<listing_output> out =
        make_output(output_options{style, CHARSET_UPPER, true, true, show_all}, sink);
    return list_known_kind(*in, probe_kind(*in, name), name, *out);
}

namespace {

class split_sink : public text_sink {
public:
    explicit split_sink(captured_streams& c) : c_(c) {}
    void write(int stream, const char* data, size_t n) override {
        if (owed_ && n > 0) c_.out += '\n';
        owed_ = owed_ && n == 0;
        (stream == sink_err ? c_.err : c_.out).append(data, n);
    }
    void flush() override {}
    void separate() override { owed_ = true; }

private:
    captured_streams& c_;
    bool owed_ = false;
};

}  // namespace

captured_streams take(memory_sink& sink) {
    captured_streams c;
    split_sink split(c);
    sink.replay(split);
    return c;
}
