// The records that end a zip file and say how large its central directory
// is. The end record is the last 22 bytes but for the archive's comment:
//
//   end of central directory, 22 bytes and a comment of up to 65,535:
//     0 "PK\5\6"  4 this disk (2)  6 the directory's disk (2)
//     8 entries on this disk (2)  10 entries (2)  12 directory size (4)
//    16 directory offset (4)  20 comment length (2)
//   zip64 locator, the 20 bytes just before it:
//     0 "PK\6\7"  4 disk (4)  8 offset of the zip64 end record (8)  16 disks (4)
//   zip64 end of central directory, 56 bytes and more:
//     0 "PK\6\6"  4 record size (8)  12 versions (2+2)  16 disk (4)
//    20 the directory's disk (4)  24 entries on this disk (8)  32 entries (8)
//    40 directory size (8)  48 directory offset (8)
//
// A zip64 archive keeps its counts in the zip64 record when they pass the
// 16 and 32 bits of the end record's fields.
#include "wrap/zip_directory.h"

#include <cstring>
#include <memory>

#include "io/bytes.h"

namespace {

const size_t end_size = 22;
const size_t most_comment = 65535;
const uint8_t end_signature[4] = {'P', 'K', 5, 6};
const size_t end_comment_length = 20;
const size_t end_disk_entries = 8;
const size_t end_entries = 10;
const size_t end_directory_size = 12;

const size_t locator_size = 20;
const uint8_t locator_signature[4] = {'P', 'K', 6, 7};
const size_t locator_end64_offset = 8;

const size_t end64_size = 56;
const uint8_t end64_signature[4] = {'P', 'K', 6, 6};
const size_t end64_disk_entries = 24;
const size_t end64_entries = 32;
const size_t end64_directory_size = 40;

uint64_t larger(uint64_t a, uint64_t b) { return a > b ? a : b; }

// The zip64 record that the locator at `locator` points at, when there is one.
void read_zip64_size(input& in, uint64_t file_size, const uint8_t* locator,
                     zip_directory_size& size) {
    if (memcmp(locator, locator_signature, sizeof locator_signature) != 0) return;
    const uint64_t at = le64(locator + locator_end64_offset);
    if (at > file_size || file_size - at < end64_size) return;
    uint8_t record[end64_size];
    if (!read_at(in, at, record, sizeof record)) return;
    if (memcmp(record, end64_signature, sizeof end64_signature) != 0) return;
    size.entries = larger(size.entries, larger(le64(record + end64_disk_entries),
                                               le64(record + end64_entries)));
    size.bytes = larger(size.bytes, le64(record + end64_directory_size));
}

}  // namespace

bool read_zip_directory_size(input& in, zip_directory_size& size) {
    const int64_t file_size = input_size(in);
    if (file_size < static_cast<int64_t>(end_size)) return false;
    const uint64_t whole = static_cast<uint64_t>(file_size);
    // The end record and the locator before it, with the longest comment.
    const size_t most_tail = locator_size + end_size + most_comment;
    const size_t tail = whole < most_tail ? static_cast<size_t>(whole) : most_tail;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[tail]);
    if (!read_at(in, whole - tail, bytes.get(), tail)) return false;
    // The record nearest the end whose comment fits in what follows it.
    for (size_t at = tail - end_size + 1; at-- > 0;) {
        const uint8_t* end = bytes.get() + at;
        if (memcmp(end, end_signature, sizeof end_signature) != 0) continue;
        if (le16(end + end_comment_length) > tail - end_size - at) continue;
        size.entries = larger(le16(end + end_disk_entries), le16(end + end_entries));
        size.bytes = le32(end + end_directory_size);
        if (at >= locator_size) read_zip64_size(in, whole, end - locator_size, size);
        return true;
    }
    return false;
}
