// The format readers. Each positions the open file itself, zeroes and fills
// the summary, calls the entry callback once per entry in directory order,
// and returns 0 (listed), 2 (a positioning or read failed) or 3 (a variant
// it does not support).
#pragma once

#include <cstdio>

#include "cli/listing.h"
#include "detect/kind.h"

int read_arc_dir(FILE* f, archive_kind kind, listing_summary& summary, entry_fn entry);
int read_lha_dir(FILE* f, archive_kind kind, listing_summary& summary, entry_fn entry);
int read_lynx_dir(FILE* f, archive_kind kind, listing_summary& summary, entry_fn entry);
int read_t64_dir(FILE* f, archive_kind kind, listing_summary& summary, entry_fn entry);
int read_disk_dir(FILE* f, archive_kind kind, listing_summary& summary, entry_fn entry);
int read_pc64_dir(FILE* f, archive_kind kind, listing_summary& summary, entry_fn entry);
