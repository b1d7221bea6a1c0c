// Member names as the wrapper stores them. libarchive converts every name
// (zip's UTF-8 and code-page names, 7z's UTF-16, tar's pax UTF-8) to the
// character set of the locale, and lumbo sets none: in the "C" locale each
// name beyond ASCII fails to convert. While an object of this class lives,
// the thread that made it converts through a UTF-8 locale, and nothing else
// changes: other threads and the process's locale stay as they were.
#pragma once

#include <locale.h>

class utf8_names {
public:
    utf8_names();
    ~utf8_names();
    utf8_names(const utf8_names&) = delete;
    utf8_names& operator=(const utf8_names&) = delete;

private:
    locale_t mine_;  // shared by every listing, never freed
    locale_t before_ = static_cast<locale_t>(nullptr);
};
