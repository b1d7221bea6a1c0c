// A file of a known kind listed as its row says: one listing, or one per
// partition and directory of a CMD image or a DNP; `name` is the name it
// was known under.
#pragma once

#include "io/input.h"
#include "listing/kind.h"
#include "wrap/series.h"

void list_kind(input& in, archive_kind kind, const char* name, const listing_origin& origin,
               listing_series& series);
