// The parts of the HTML page that hold no listing: its head (the style
// sheet, the Content-Security-Policy that admits only the page's own style
// and script by their hashes), the controls above the listings, the script
// and the end; and the escaping of every text that comes from a file.
#pragma once

#include <cstddef>
#include <string>

// The page up to the first listing.
std::string html_page_head();
// The page after the last listing.
std::string html_page_end();

// `text` (any bytes) as HTML text or an attribute value: UTF-8 kept where it
// is well formed, a broken sequence as U+FFFD, control codes and the
// characters HTML forbids as '?', and & < > " ' as references.
std::string html_text(const char* text, size_t n);
std::string html_text(const std::string& text);

// The CSP source of `text`: 'sha256-' and the base64 of its SHA-256.
std::string csp_hash_source(const std::string& text);
