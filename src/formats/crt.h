// Recognising a cartridge image by its header. Detection calls it beside
// read_crt_dir.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes a header test needs: the signature and the header length.
const size_t cartridge_probe_size = 20;

// True when the first bytes of a file are one of the machines' cartridge
// signatures followed by a header length of at least 0x20. `probe` holds at
// least cartridge_probe_size bytes.
bool is_cartridge(const uint8_t* probe);
