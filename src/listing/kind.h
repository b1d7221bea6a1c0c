// The kinds of file that lumbo recognises, built from the one list of
// kinds: detection returns one, dispatch runs its reader, every reader
// receives it, and the outputs, --help, the walk and the wrappers read its
// row.
#pragma once

#include "listing/kind_list.h"

#define LUMBO_KIND_ENUMERATOR(id, total, format, reader, rule, shape, group, name, extensions, \
                              totals)                                                          \
    KIND_##id,
#define LUMBO_KIND_NO_ENUMERATOR(id, rule)

enum archive_kind {
    LUMBO_KINDS(LUMBO_KIND_ENUMERATOR, LUMBO_KIND_NO_ENUMERATOR)
    KIND_UNKNOWN,
};

#undef LUMBO_KIND_ENUMERATOR
#undef LUMBO_KIND_NO_ENUMERATOR

// How a file of the kind lists: as one listing, or through the wrappers as
// a listing per partition (a CMD FD image), per directory (a DNP) or a set
// of parts rebuilt into one (the Zipcode packings), or as one listing by a
// reader that takes the file's name too (a loose program file, known by
// its name alone, which a Zipcode set's part may carry).
enum listing_shape { LISTS_ONE, LISTS_PARTITIONS, LISTS_DIRECTORIES, LISTS_PARTS, LISTS_NAMED };

// The groups of --help's list of kinds, in the order it shows them.
enum kind_group {
    GROUP_ARCHIVES,
    GROUP_TAPES,
    GROUP_CARTRIDGES,
    GROUP_DISKS,
    GROUP_CONTAINERS,
    GROUP_ZIPCODE,
    GROUP_COUNT
};

// How the table's totals line counts a kind's entries: in 16 bits (the
// length in 32), the blocks signed, as the classic listing always has, or
// the true counts.
enum totals_rule { TOTALS_WRAPPED, TOTALS_WHOLE };

// A kind's row: the four characters of the totals line, the stable
// lower-case format name of JSON, how it lists, where --help puts it, the
// name the documentation gives it, and the extensions (space apart, '#' a
// digit) of its files.
struct kind_info {
    const char* total_name;
    const char* format;
    listing_shape shape;
    kind_group group;
    const char* name;
    const char* extensions;
    totals_rule totals;
};

extern const kind_info kind_infos[KIND_UNKNOWN];

// The heading of each group in --help.
extern const char* const kind_group_names[GROUP_COUNT];

// Whether a file of the kind is listed by the wrappers as several listings
// (its partitions or directories).
bool lists_as_partitions(archive_kind kind);

// Whether the kind is known by a file's name alone (and its reader takes the
// name), so that a Zipcode part of that name is still the part.
bool known_by_name(archive_kind kind);

// Whether the table's totals line of the kind keeps the counts in their
// 16 bits (the length in 32), the blocks signed, as it has always shown
// them; the kinds outside this first set show a true count wherever that
// would wrap or go negative.
bool keeps_wrapped_totals(archive_kind kind);
