// The format readers. Each positions its input itself, zeroes and fills the
// summary, hands the output one entry per directory entry in directory
// order, and returns 0 (listed), 2 (a positioning or read failed) or 3 (a
// variant it does not support).
#pragma once

#include "formats/zipcode_files.h"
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
// A Zipcode file-pack's directory, the lengths of its files from the scans
// of its parts in order (`scan_count` of them, null for none). A file whose
// end no scan gives is listed with length 0, and so is every file after a
// part absent or broken.
int read_zipcode_file_dir(input& in, const zipfile_part_scan* scans, int scan_count,
                          listing_summary& summary, listing_output& out);
