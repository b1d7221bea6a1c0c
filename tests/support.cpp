#include "support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::string scratch_dir() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    // The process id keeps builds that run the same tests at once apart.
    fs::path dir = fs::temp_directory_path() / "lumbo-tests" / (name + "." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void write_file(const std::string& path, const bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

void write_file(const std::string& path, const std::string& data) {
    write_file(path, bytes(data.begin(), data.end()));
}

bytes read_file(const std::string& path) {
    std::string s = slurp(path);
    return bytes(s.begin(), s.end());
}

void put_le(bytes& out, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_text(bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

int run_shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

run_result run_lumbo_measured(const std::string& args, const std::string& dir, long* peak_kib,
                              const std::string& before) {
    const bool timed = peak_kib && run_shell("test -x /usr/bin/time") == 0;
    const std::string time = timed ? "/usr/bin/time -f %M -o .peak " : "";
    run_result r;
    r.status = run_shell("cd " + quote(dir) + " && " + before + time + quote(LUMBO_BINARY) + " " +
                         args + " > .out 2> .err");
    const bytes out = read_file(dir + "/.out");
    const bytes err = read_file(dir + "/.err");
    r.out.assign(out.begin(), out.end());
    r.err.assign(err.begin(), err.end());
    if (peak_kib) {
        const bytes peak = timed ? read_file(dir + "/.peak") : bytes();
        *peak_kib = std::atol(std::string(peak.begin(), peak.end()).c_str());
    }
    return r;
}

run_result run_lumbo(const std::vector<std::string>& args, const std::string& dir,
                     input_mode mode, const std::string& input) {
    const std::string out_path = dir + "/.stdout";
    const std::string err_path = dir + "/.stderr";
    std::ostringstream cmd;
    cmd << "cd " << quote(dir) << " && ";
    if (mode == input_mode::pipe) cmd << "cat " << quote(input) << " | ";
    cmd << quote(LUMBO_BINARY);
    for (const std::string& a : args) cmd << ' ' << quote(a);
    if (mode == input_mode::redirect) cmd << " < " << quote(input);
    if (mode == input_mode::none) cmd << " < /dev/null";
    cmd << " > " << quote(out_path) << " 2> " << quote(err_path);
    run_result r;
    r.status = run_shell(cmd.str());
    r.out = slurp(out_path);
    r.err = slurp(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return r;
}

std::vector<std::string> problem_names(const std::string& json) {
    static const std::regex problem("\\{\"check\": \"([a-z0-9-]+)\"");
    std::vector<std::string> names;
    for (std::sregex_iterator i(json.begin(), json.end(), problem), end; i != end; ++i) {
        names.push_back((*i)[1]);
    }
    return names;
}
