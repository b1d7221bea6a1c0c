// Names of the kinds in the outputs, from the one list of kinds.
#include "listing/kind.h"

#define LUMBO_KIND_INFO(id, total, format, reader, rule) {total, format},
#define LUMBO_KIND_NO_INFO(id, rule)

const kind_info kind_infos[] = {LUMBO_KINDS(LUMBO_KIND_INFO, LUMBO_KIND_NO_INFO)};

