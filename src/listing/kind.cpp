// The rows of the kinds for the outputs, --help, the walk and the wrappers,
// from the one list of kinds.
#include "listing/kind.h"

#define LUMBO_KIND_INFO(id, total, format, reader, rule, shape, group, name, extensions) \
    {total, format, LISTS_##shape, GROUP_##group, name, extensions},
#define LUMBO_KIND_NO_INFO(id, rule)

const kind_info kind_infos[] = {LUMBO_KINDS(LUMBO_KIND_INFO, LUMBO_KIND_NO_INFO)};

const char* const kind_group_names[GROUP_COUNT] = {
    "archives", "tape images", "cartridges", "disk images", "containers", "Zipcode",
};

bool lists_as_partitions(archive_kind kind) {
    return kind < KIND_UNKNOWN &&
           (kind_infos[kind].shape == LISTS_PARTITIONS || kind_infos[kind].shape == LISTS_DIRECTORIES);
}

bool keeps_wrapped_totals(archive_kind kind) {
    switch (kind) {
        case KIND_ARC:
        case KIND_SDA_C64_A:
        case KIND_SDA_C64_B:
        case KIND_SDA_C64_C:
        case KIND_SDA_C128:
        case KIND_LHA:
        case KIND_LHA_SFX:
        case KIND_LYNX:
        case KIND_LYNX_BASIC:
        case KIND_T64:
        case KIND_D64:
        case KIND_X64:
        case KIND_P00:
        case KIND_S00:
        case KIND_U00:
        case KIND_R00:
        case KIND_D00:
        case KIND_PC64_OTHER: return true;
        default: return false;
    }
}
