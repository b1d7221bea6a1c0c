// Unpacking one member of an LHA archive (plain, or behind the C64
// self-extractor) through liblhasa, by any method it knows (-lh0- to
// -lh7-, -lz4-, -lz5-, -lzs-, -pm0- to -pm2-, ...): the packed bytes come
// from a read callback, the unpacked ones go to a sink in chunks, and their
// CRC-16 is checked against the header's.
#pragma once

#include <cstddef>
#include <cstdint>

enum lha_unpack_status {
    LHA_UNPACKED = 0,        // every byte, up to the length, its CRC the header's
    LHA_DATA_SHORT = 1,      // the data ended before the length
    LHA_CRC_FAILED = 2,      // all the bytes, but their CRC is not the header's
    LHA_METHOD_UNKNOWN = 3,  // a method liblhasa does not unpack
    LHA_SINK_STOPPED = 4,    // the sink asked to stop
    LHA_NO_MEMORY = 5,       // liblhasa could not make its decoder
};

// The header's facts that unpacking needs.
struct lha_packed_member {
    char method[6];  // five characters, "-lh5-"
    uint64_t length;
    uint16_t crc;
};

struct lha_unpacked {
    uint64_t length;  // bytes handed to the sink
    uint16_t crc;     // their CRC-16
};

// Fills up to `n` bytes of packed data at `buffer` and gives their count;
// 0 at their end.
using lha_read_fn = size_t (*)(uint8_t* buffer, size_t n, void* ctx);
// Receives the unpacked bytes in order, at most lha_chunk_size at a time;
// false stops the unpacking.
using lha_sink_fn = bool (*)(const uint8_t* bytes, size_t n, void* ctx);
const size_t lha_chunk_size = 8192;

int lha_unpack_from(lha_read_fn read, void* read_ctx, const lha_packed_member& m, lha_sink_fn sink,
                    void* sink_ctx, lha_unpacked& result);
