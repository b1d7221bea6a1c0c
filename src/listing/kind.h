// The kinds of file that lumbo recognises, built from the one list of
// kinds: detection returns one, dispatch runs its reader, every reader
// receives it and the outputs name it.
#pragma once

#include "listing/kind_list.h"

#define LUMBO_KIND_ENUMERATOR(id, total, format, reader, rule) KIND_##id,
#define LUMBO_KIND_NO_ENUMERATOR(id, rule)

enum archive_kind {
    LUMBO_KINDS(LUMBO_KIND_ENUMERATOR, LUMBO_KIND_NO_ENUMERATOR)
    KIND_UNKNOWN,
};

#undef LUMBO_KIND_ENUMERATOR
#undef LUMBO_KIND_NO_ENUMERATOR

// How the outputs name a kind: the four characters of the totals line, and
// the stable lower-case format name of JSON.
struct kind_info {
    const char* total_name;
    const char* format;
};

extern const kind_info kind_infos[KIND_UNKNOWN];
