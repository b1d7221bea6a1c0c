// A UTF-8 character type for this thread alone, for libarchive's name
// conversions.
#include "wrap/utf8_names.h"

namespace {

// The UTF-8 locales a system is likely to have, the built-in one first.
const char* const utf8_locales[] = {"C.UTF-8", "C.utf8", "en_US.UTF-8"};

}  // namespace

utf8_names::utf8_names() {
    for (const char* name : utf8_locales) {
        mine_ = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
        if (mine_) break;
    }
    // Without any UTF-8 locale, names convert as before.
    if (mine_) before_ = uselocale(mine_);
}

utf8_names::~utf8_names() {
    if (!mine_) return;
    uselocale(before_);
    freelocale(mine_);
}
