// CMD FD images and DNP files as listings: an image gives one listing per
// partition, named IMAGE:PARTITION, and a native partition one more per
// subdirectory, IMAGE:PARTITION/SUBDIR; a DNP is one native partition,
// listed under its own name, its subdirectories as IMAGE:SUBDIR. A
// partition without a name is IMAGE:#N, N its number; a '%', '/', ':' or
// '#' in a name is written %25, %2F, %3A or %23.
#pragma once

#include <string>

#include "io/input.h"
#include "listing/kind.h"
#include "wrap/series.h"


// Lists the partitions of a CMD FD image, or the directories of a DNP,
// that comes from `origin`: a listing of the file itself (the image without
// partitions, the DNP's root) is the origin's, the others are named after it.
void list_partitioned_file(input& in, archive_kind kind, const listing_origin& origin,
                           listing_series& series);
