// A UTF-8 character type for this thread alone, for libarchive's name
// conversions.
#include "wrap/utf8_names.h"

namespace {

// The UTF-8 locales a system is likely to have, the built-in one first.
const char* const utf8_locales[] = {"C.UTF-8", "C.utf8", "en_US.UTF-8"};

// Made once for the process and never changed: making one reads the
// system's locale files, which would cost every listing a few system calls.
locale_t utf8_locale() {
    static const locale_t made = [] {
        for (const char* name : utf8_locales) {
            const locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
            if (l) return l;
        }
        return static_cast<locale_t>(nullptr);
    }();
    return made;
}

}  // namespace

utf8_names::utf8_names() : mine_(utf8_locale()) {
    // Without any UTF-8 locale, names convert in the thread's own locale.
    if (mine_) before_ = uselocale(mine_);
}

utf8_names::~utf8_names() {
    if (mine_) uselocale(before_);
}
