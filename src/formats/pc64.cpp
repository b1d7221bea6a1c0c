// PC64 containers (P00, S00, U00, R00, D00): one C64 file behind a 26-byte
// header. The file's type is not stored; it comes from the name's extension.
//
// Header (offset 0, 26 bytes)
//   0   8  "C64File" and a zero byte (tested by detection)
//   8  16  the C64 name, padded with zero bytes
//  24   1  not used
//  25   1  record size of a relative file
//  26  ..  the file's bytes (counted; read only to hash them)
#include <cstdint>
#include <cstring>

#include "formats/cbm.h"
#include "formats/names.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "io/bytes.h"
#include "io/input.h"
#include "listing/status.h"

namespace {

const size_t header_size = 26;
const size_t header_name = 8;
const size_t name_size = 16;
const size_t header_record_size = 25;

const char* pc64_type_name(archive_kind kind) {
    switch (kind) {
        case KIND_P00: return "PRG";
        case KIND_S00: return "SEQ";
        case KIND_U00: return "USR";
        case KIND_R00: return "REL";
        case KIND_D00: return "DEL";
        default: return "???";
    }
}

}  // namespace

int read_pc64_dir(input& in, archive_kind kind, listing_summary& summary,
                  listing_output& out) {
    summary = listing_summary{};
    uint8_t header[header_size];
    if (!read_at(in, 0, header, header_size)) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    // The driver hands every file over seekable, so its size is known; were
    // it not, the entry is listed as empty rather than with a negative size.
    const long size = input_size(in);
    const int32_t length = size >= static_cast<long>(header_size)
                               ? static_cast<int32_t>(size - header_size)
                               : 0;

    // Only a container of no known extension is judged by its record size.
    if (kind == KIND_PC64_OTHER && header[header_record_size] != 0) kind = KIND_R00;

    listing_entry e;
    e.raw_name = header + header_name;
    e.raw_length = name_size;
    e.type = pc64_type_name(kind);
    e.length = static_cast<uint32_t>(length);
    e.blocks = static_cast<uint16_t>(blocks_down_plus_one(e.length));
    e.now = e.blocks;
    data_digests digests;
    digest_span(in, header_size, e.length, out, e, digests);
    emit_entry(out, e);
    count_entry(summary, e.length, e.blocks, e.now);
    return STATUS_LISTED;
}
