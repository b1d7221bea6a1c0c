// Recognising an Arkive archive, which carries no signature: its directory
// and the file's size must agree. Detection calls it beside read_ark_dir.
#pragma once

#include "io/input.h"

// True when the input holds at least one directory record, every record is
// a closed file of a known type whose last block holds at least one byte,
// and the file ends inside the last block of the files' data. Reads the
// directory only (at most 7396 bytes) and puts the read position back.
bool is_arkive(input& in);
