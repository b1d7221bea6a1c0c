// A real browser for the tests of the HTML page: Debian's Chromium run
// headless, each run in a fresh empty profile, never reaching the network;
// the PNG of its screenshots read back into pixels; and Python's html5lib,
// the strict parser that tells whether a page is valid HTML5.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

// Whether Chromium starts here and loads a page; if not, `why` says why.
bool chromium_starts(const std::string& dir, std::string& why);

// The page's DOM as serialized after its scripts ran (virtual time lets
// them finish), the page being the file `path` opened with `fragment`
// ("#q=GAME") in its address.
std::string chromium_dom(const std::string& dir, const std::string& path,
                         const std::string& fragment = "");

// A screenshot of the page of `width` by `height` pixels to `png`; false
// when none was written.
bool chromium_screenshot(const std::string& dir, const std::string& path, const std::string& png,
                         int width, int height);

struct rgb_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // three bytes a pixel, rows top down
};

// Reads an 8-bit RGB or RGBA PNG without interlace, as Chromium writes
// them; false for any other or a damaged one.
bool decode_png(const bytes& file, rgb_image& out);

// A Python interpreter that holds html5lib; empty for none.
std::string python_with_html5lib();
