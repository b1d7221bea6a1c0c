// The rows of the kinds for the outputs, --help, the walk and the wrappers,
// from the one list of kinds.
#include "listing/kind.h"

#define LUMBO_KIND_INFO(id, total, format, reader, rule, shape, group, name, extensions, totals) \
    {total, format, LISTS_##shape, GROUP_##group, name, extensions, TOTALS_##totals},
#define LUMBO_KIND_NO_INFO(id, rule)

const kind_info kind_infos[] = {LUMBO_KINDS(LUMBO_KIND_INFO, LUMBO_KIND_NO_INFO)};

const char* const kind_group_names[GROUP_COUNT] = {
    "archives", "tape images", "cartridges", "disk images", "containers", "Zipcode",
};

bool lists_as_partitions(archive_kind kind) {
    return kind < KIND_UNKNOWN &&
           (kind_infos[kind].shape == LISTS_PARTITIONS || kind_infos[kind].shape == LISTS_DIRECTORIES);
}

bool known_by_name(archive_kind kind) {
    return kind < KIND_UNKNOWN && kind_infos[kind].shape == LISTS_NAMED;
}

bool keeps_wrapped_totals(archive_kind kind) {
    return kind < KIND_UNKNOWN && kind_infos[kind].totals == TOTALS_WRAPPED;
}
