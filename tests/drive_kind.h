// The kind lumbo gives a plain sector image of a test drive, found by the
// JSON format the drive's images list with.
#pragma once

#include <cstring>

#include "disk_fixtures.h"
#include "listing/kind.h"

inline archive_kind image_kind_of(const drive_shape& d) {
    for (int k = 0; k < KIND_UNKNOWN; ++k) {
        if (strcmp(kind_infos[k].format, d.format) == 0) return static_cast<archive_kind>(k);
    }
    return KIND_UNKNOWN;
}
