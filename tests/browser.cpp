// Headless Chromium, PNG pixels and html5lib for the tests.
#include "browser.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string output_of(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
    return out;
}

// Chromium with a new empty profile of its own under `dir`, kept off the
// network and from every service a browser calls home to; the sandbox is
// left off only for root, where it cannot run.
std::string chromium_command(const std::string& dir, const std::string& args) {
    std::string profile = dir + "/chromium-profile-XXXXXX";
    if (!mkdtemp(&profile[0])) profile = dir + "/chromium-profile";
    std::string command =
        "timeout 120 chromium --headless --disable-gpu --disable-quic --no-first-run "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--user-data-dir=" + quoted(profile);
    if (geteuid() == 0) command += " --no-sandbox";
    return command + " " + args + " 2>/dev/null";
}

std::string file_url(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    const std::string absolute = real ? real : path;
    free(real);
    return "file://" + absolute;
}

uint32_t be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

bool chromium_starts(const std::string& dir, std::string& why) {
    if (system("command -v chromium >/dev/null 2>&1") != 0) {
        why = "no chromium on PATH (Debian: apt-get install chromium)";
        return false;
    }
    const std::string page = dir + "/start.html";
    write_file(page, std::string("<!DOCTYPE html><title>t</title><p>started</p>"));
    const std::string dom = chromium_dom(dir, page);
    if (dom.find("<p>started</p>") == std::string::npos) {
        why = "chromium does not start here";
        return false;
    }
    return true;
}

std::string chromium_dom(const std::string& dir, const std::string& path,
                         const std::string& fragment) {
    return output_of(chromium_command(
        dir, "--virtual-time-budget=5000 --dump-dom " + quoted(file_url(path) + fragment)));
}

bool chromium_screenshot(const std::string& dir, const std::string& path, const std::string& png,
                         int width, int height) {
    unlink(png.c_str());
    output_of(chromium_command(dir, "--hide-scrollbars --window-size=" + std::to_string(width) +
                                        "," + std::to_string(height) + " --screenshot=" +
                                        quoted(png) + " " + quoted(file_url(path))));
    return access(png.c_str(), R_OK) == 0;
}

bool decode_png(const bytes& file, rgb_image& out) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || memcmp(file.data(), signature, 8) != 0) return false;
    bytes packed;
    int channels = 0;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = be32(&file[at]);
        if (length > file.size() - at - 12) return false;
        const uint8_t* type = &file[at + 4];
        const uint8_t* data = &file[at + 8];
        if (memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            out.width = static_cast<int>(be32(data));
            out.height = static_cast<int>(be32(data + 4));
            if (data[8] != 8 || data[12] != 0) return false;  // 8 bits, no interlace
            channels = data[9] == 2 ? 3 : data[9] == 6 ? 4 : 0;
        } else if (memcmp(type, "IDAT", 4) == 0) {
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    if (channels == 0 || out.width <= 0 || out.height <= 0 || out.width > 16384 ||
        out.height > 16384) {
        return false;
    }
    const size_t stride = static_cast<size_t>(out.width) * static_cast<size_t>(channels);
    bytes raw((stride + 1) * static_cast<size_t>(out.height));
    uLongf raw_size = raw.size();
    if (uncompress(raw.data(), &raw_size, packed.data(), packed.size()) != Z_OK ||
        raw_size != raw.size()) {
        return false;
    }
    bytes previous(stride, 0), row(stride);
    out.rgb.clear();
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* line = &raw[static_cast<size_t>(y) * (stride + 1)];
        const int filter = line[0];
        for (size_t x = 0; x < stride; ++x) {
            const int a = x >= static_cast<size_t>(channels) ? row[x - channels] : 0;
            const int b = previous[x];
            const int c = x >= static_cast<size_t>(channels) ? previous[x - channels] : 0;
            int predicted = 0;
            switch (filter) {
            case 0: break;
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: predicted = paeth(a, b, c); break;
            default: return false;
            }
            row[x] = static_cast<uint8_t>(line[1 + x] + predicted);
        }
        for (int x = 0; x < out.width; ++x) {
            const uint8_t* p = &row[static_cast<size_t>(x) * static_cast<size_t>(channels)];
            out.rgb.insert(out.rgb.end(), p, p + 3);
        }
        previous = row;
    }
    return true;
}

std::string python_with_html5lib() {
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        const std::string command = std::string(python) + " -c 'import html5lib' >/dev/null 2>&1";
        if (system(command.c_str()) == 0) return python;
    }
    return "";
}
