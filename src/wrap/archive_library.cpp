// Loading libarchive and finding its calls.
#include "wrap/archive_library.h"

#include <dlfcn.h>

namespace {

struct loaded_library {
    archive_library calls{};
    bool ok = false;
    const char* why = nullptr;
};

loaded_library load() {
    loaded_library l;
    // RTLD_LOCAL: its symbols serve these calls alone.
    void* handle = dlopen(LUMBO_ARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        l.why = dlerror();
        return l;
    }
    l.ok = true;
#define LUMBO_ARCHIVE_FIND(name)                                                          \
    l.calls.name = reinterpret_cast<decltype(l.calls.name)>(dlsym(handle, "archive_" #name)); \
    if (!l.calls.name) l.ok = false;
    LUMBO_ARCHIVE_CALLS(LUMBO_ARCHIVE_FIND)
#undef LUMBO_ARCHIVE_FIND
    if (!l.ok) l.why = "libarchive lacks a call lumbo makes";
    return l;
}

}  // namespace

const archive_library* archive_calls(const char** why) {
    // Set once, before any caller sees it, and never changed.
    static const loaded_library library = load();
    if (why) *why = library.why;
    return library.ok ? &library.calls : nullptr;
}
