// A file of a known kind listed as its row says: one listing, or one per
// partition and directory of a CMD image or a DNP.
#pragma once

#include "io/input.h"
#include "listing/kind.h"
#include "wrap/series.h"

void list_kind(input& in, archive_kind kind, const listing_origin& origin, listing_series& series);
