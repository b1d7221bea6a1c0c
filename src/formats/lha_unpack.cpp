// liblhasa decodes; this side bounds what it reads and writes. The decoder
// stops by itself at the length it is given, so a member never yields more
// than its header says.
#include "formats/lha_unpack.h"

#include <cstring>

#include <lha_decoder.h>

namespace {

struct read_source {
    lha_read_fn read;
    void* ctx;
};

size_t read_packed(void* buffer, size_t n, void* ctx) {
    const read_source& source = *static_cast<read_source*>(ctx);
    return source.read(static_cast<uint8_t*>(buffer), n, source.ctx);
}

}  // namespace

int lha_unpack_from(lha_read_fn read, void* read_ctx, const lha_packed_member& m, lha_sink_fn sink,
                    void* sink_ctx, lha_unpacked& result) {
    result = lha_unpacked{0, 0};
    // liblhasa wants the name terminated and writable.
    char method[sizeof m.method + 1] = {};
    memcpy(method, m.method, sizeof m.method);
    LHADecoderType* type = lha_decoder_for_name(method);
    if (!type) return LHA_METHOD_UNKNOWN;
    read_source source{read, read_ctx};
    LHADecoder* decoder = lha_decoder_new(type, read_packed, &source, m.length);
    if (!decoder) return LHA_NO_MEMORY;

    int status = LHA_UNPACKED;
    uint8_t chunk[lha_chunk_size];
    while (result.length < m.length) {
        const size_t got = lha_decoder_read(decoder, chunk, sizeof chunk);
        if (got == 0) break;
        result.length += got;
        if (!sink(chunk, got, sink_ctx)) {
            status = LHA_SINK_STOPPED;
            break;
        }
    }
    result.crc = lha_decoder_get_crc(decoder);
    lha_decoder_free(decoder);
    if (status != LHA_UNPACKED) return status;
    if (result.length < m.length) return LHA_DATA_SHORT;
    return result.crc == m.crc ? LHA_UNPACKED : LHA_CRC_FAILED;
}
