// The format readers. Each positions its input itself, zeroes and fills the
// summary, hands the output one entry per directory entry in directory
// order, and returns 0 (listed), 2 (a positioning or read failed) or 3 (a
// variant it does not support).
#pragma once

#include "io/input.h"
#include "listing/entry.h"
#include "listing/kind.h"
#include "listing/output.h"

int read_arc_dir(input& in, archive_kind kind, listing_summary& summary, listing_output& out);
int read_lha_dir(input& in, archive_kind kind, listing_summary& summary, listing_output& out);
int read_lynx_dir(input& in, archive_kind kind, listing_summary& summary, listing_output& out);
int read_t64_dir(input& in, archive_kind kind, listing_summary& summary, listing_output& out);
int read_disk_dir(input& in, archive_kind kind, listing_summary& summary, listing_output& out);
int read_pc64_dir(input& in, archive_kind kind, listing_summary& summary, listing_output& out);
int read_ark_dir(input& in, archive_kind kind, listing_summary& summary, listing_output& out);
int read_nib_dir(input& in, archive_kind kind, listing_summary& summary, listing_output& out);
int read_nbz_dir(input& in, archive_kind kind, listing_summary& summary, listing_output& out);
