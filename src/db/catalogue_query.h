// Asking a catalogue: its entries that pass a filter printed through the
// outputs that listing the files prints them with, and the entries that
// share a SHA-1.
#pragma once

#include <string>
#include <vector>

#include "db/catalogue_db.h"
#include "listing/output.h"
#include "listing/sink.h"

// Prints to `sink` what listing the catalogue's files (in the order a walk
// reaches them) with `options` would print on standard output; messages,
// which the catalogue keeps for JSON only, are not written. `patterns` are
// those of options.match, whose literal beginnings let the query use the
// index of names. Returns the status that listing would end with.
int print_catalogue(catalogue_db& db, const output_options& options,
                    const std::vector<std::string>& patterns, text_sink& sink);

// Prints every SHA-1 that more than one entry has, a line per entry that
// has it (sha1, length, count, archive, name), the largest groups first:
// TSV, CSV or JSON Lines as `style` asks. Returns false, printing nothing,
// when the catalogue holds no SHA-1 at all.
bool print_duplicates(catalogue_db& db, listing_style style, text_sink& sink);

// Whether path `a` comes before `b` in a walk's order: component by
// component, each in byte order.
bool walks_before(const std::string& a, const std::string& b);
