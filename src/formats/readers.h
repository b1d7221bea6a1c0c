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
// The root directory of a DNP file.
int read_dnp_dir(input& in, archive_kind kind, listing_summary& summary, listing_output& out);
// A plain sector image of the drive of a D64, D71 or D81 kind that begins
// `offset` bytes into the input: a partition of a CMD FD image.
int read_disk_dir_at(input& in, archive_kind kind, uint32_t offset, listing_summary& summary,
                     listing_output& out);
