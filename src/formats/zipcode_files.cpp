// Zipcode file-packs.
//
// Directory file X!NAME                Part A!NAME, B!NAME ..
//   0      2  load address 0x0801        0  2  load address 0x03FF
//   2         a BASIC lister of the      2  1  block records in the part
//             entries, up to 0x1FE       3     the records, to the end
//   0x1FF  1  parts
//   0x200  1  files                    Block record
//   0x201     21-byte entries:           0  1  link track; bits 6-7 the
//     0  16  name, 0xA0-padded                 packing: 00 raw, 01 filled,
//    16   1  type letter OR 0x80               10 run-length; bits 0-5 0
//    17   2  blocks                            for a file's last block
//    19   2  first track and sector      1  1  link sector; in a last
//             on the disk packed               block its last used index
//                                        2     raw: the 254 data bytes
//                                              filled: the 1 byte of all
//                                              run-length: length L,
//                                              marker M, L packed bytes
// The files' blocks follow one another in directory order and run on from
// one part into the next. A file of b blocks whose last one is used up to
// index i holds 254 * (b - 1) + (i - 1) bytes.
#include "formats/zipcode_files.h"

#include <cstdio>
#include <cstring>

#include "formats/cbm.h"
#include "formats/names.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "formats/zipcode_runs.h"
#include "io/bytes.h"
#include "listing/status.h"

namespace {

const uint16_t directory_load = 0x0801;
const size_t parts_at = 0x1FF;
const size_t files_at = 0x200;
const size_t entries_at = 0x201;
const size_t entry_size = 21;
const size_t entry_name = 0;
const size_t name_size = 16;
const size_t entry_type = 16;
const size_t entry_blocks = 17;
const uint8_t type_letter_bits = 0x7F;
const uint8_t type_closed = 0x80;
const uint8_t name_pad = 0xA0;

const uint16_t part_load = 0x03FF;
const size_t part_records_at = 2;
const size_t part_start = 3;

std::string fault_at(const char* what, size_t offset) { return zipcode_fault_at(what, offset); }

size_t name_length(const uint8_t* field) {
    size_t n = 0;
    while (n < name_size && field[n] != 0 && field[n] != name_pad) ++n;
    return n;
}

// Each file's length as far as the scans give it, from the blocks of its
// records and its last block's last used index.
struct file_ends {
    bool known[255];
    uint16_t blocks[255];
    uint8_t last_used[255];
    unsigned found;  // files whose end the scans give
    bool cut;        // a part was absent or broken
};

void gather_ends(const zipfile_part_scan* scans, int scan_count, int parts, unsigned files,
                 file_ends& ends) {
    memset(&ends, 0, sizeof ends);
    uint32_t carried = 0;
    for (int k = 0; k < parts && ends.found < files; ++k) {
        if (k >= scan_count || scans[k].state == ZIPFILE_PART_ABSENT) {
            ends.cut = true;
            return;
        }
        const zipfile_part_scan& scan = scans[k];
        for (unsigned e = 0; e < scan.ends && ends.found < files; ++e) {
            const uint32_t blocks = carried + scan.blocks[e];
            carried = 0;
            // More blocks than a directory entry can count is a damaged set.
            if (blocks <= UINT16_MAX) {
                ends.known[ends.found] = true;
                ends.blocks[ends.found] = static_cast<uint16_t>(blocks);
                ends.last_used[ends.found] = scan.last_used[e];
            }
            ++ends.found;
        }
        carried += scan.trailing;
        if (scan.state == ZIPFILE_PART_BROKEN) {
            ends.cut = true;
            return;
        }
    }
}

}  // namespace

bool zipfile_directory_fits(const uint8_t* data, size_t n) {
    if (n <= files_at || le16(data) != directory_load) return false;
    const unsigned parts = data[parts_at];
    const unsigned files = data[files_at];
    if (parts < 1 || parts > zipfile_most_parts || files < 1 ||
        entries_at + files * entry_size > n) {
        return false;
    }
    // Every entry names a file of a type the packer takes, bit 7 set as in
    // a disk directory.
    for (unsigned f = 0; f < files; ++f) {
        const uint8_t type = data[entries_at + f * entry_size + entry_type];
        const char letter = static_cast<char>(type & type_letter_bits);
        if (!(type & type_closed) || letter == 0 || !strchr("PSUR", letter)) return false;
    }
    return true;
}

int zipfile_directory_parts(const uint8_t* data) {
    return data[parts_at];
}

bool zipfile_part_fits(const uint8_t* data, size_t n) {
    return n >= part_start && le16(data) == part_load;
}

bool zipfile_scan_part(const uint8_t* data, size_t n, zipfile_part_scan& scan, std::string& fault) {
    memset(&scan, 0, sizeof scan);
    scan.state = ZIPFILE_PART_BROKEN;
    if (!zipfile_part_fits(data, n)) return fail_with(fault, "does not begin as a Zipcode file-pack part");
    const unsigned wanted = data[part_records_at];
    uint8_t block[cbm_block_bytes];
    unsigned records = 0;
    size_t at = part_start;
    while (at < n) {
        const size_t record = at;
        if (records == wanted) return fail_with(fault, fault_at("more records than its start counts", record));
        if (n - at < zipcode_record_head) return fail_with(fault, zipcode_cut_short(record));
        const uint8_t head = data[at];
        const bool last = (head & zipcode_track_bits) == 0;
        const uint8_t sector = data[at + 1];
        at += zipcode_record_head;
        const zipcode_body body = zipcode_read_body(data, n, at, head, block, cbm_block_bytes);
        if (body == ZIPCODE_BODY_CUT) return fail_with(fault, zipcode_cut_short(record));
        if (body == ZIPCODE_BODY_DAMAGED) return fail_with(fault, zipcode_damaged_record(record));
        // A last block is used from index 2 on, up to its last used index.
        if (last && sector < 1) return fail_with(fault, zipcode_damaged_record(record));
        ++records;
        ++scan.trailing;
        if (last) {
            scan.blocks[scan.ends] = scan.trailing;
            scan.last_used[scan.ends] = sector;
            ++scan.ends;
            scan.trailing = 0;
        }
    }
    if (records != wanted) {
        char text[64];
        snprintf(text, sizeof text, "holds %u of the %u records its start counts", records,
                 wanted);
        return fail_with(fault, text);
    }
    scan.state = ZIPFILE_PART_WHOLE;
    return true;
}

int read_zipcode_file_dir(input& in, const zipfile_part_scan* scans, int scan_count,
                          listing_summary& summary, listing_output& out) {
    summary = listing_summary{};
    uint8_t directory[zipfile_directory_limit];
    seek_to(in, 0);
    const size_t n = read_some(in, directory, sizeof directory);
    if (input_error(in) != 0) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    if (!zipfile_directory_fits(directory, n)) {
        out.message(nullptr, "Not a Zipcode file-pack directory");
        return STATUS_UNSUPPORTED;
    }
    const unsigned files = directory[files_at];
    static_assert(sizeof(file_ends::known) >= 255, "one place for each file a directory counts");
    file_ends ends;
    gather_ends(scans, scan_count, zipfile_directory_parts(directory), files, ends);
    int status = STATUS_LISTED;
    for (unsigned f = 0; f < files; ++f) {
        const uint8_t* entry = directory + entries_at + f * entry_size;
        const uint16_t blocks = le16(entry + entry_blocks);
        uint32_t length = 0;
        if (ends.known[f]) {
            length = chain_bytes(ends.blocks[f], ends.last_used[f]);
            if (ends.blocks[f] != blocks) {
                tell(out, "file %u has %u blocks in the parts, %u in the directory", f + 1,
                     unsigned{ends.blocks[f]}, unsigned{blocks});
                status = STATUS_READ_FAILED;
            }
        }
        listing_entry e;
        e.raw_name = entry + entry_name;
        e.raw_length = name_length(entry + entry_name);
        e.type = type_letter_name(entry[entry_type] & type_letter_bits);
        e.length = length;
        e.blocks = blocks;
        e.now = blocks;
        if (out.wants_data()) {
            tell_no_digests(out, e.raw_name, e.raw_length, "a file-pack's data are not unpacked");
        }
        emit_entry(out, e);
        count_entry(summary, e.length, e.blocks, 0);
    }
    if (!ends.cut && ends.found < files) {
        tell(out, "the parts end %u of the %u files", ends.found, files);
        status = STATUS_READ_FAILED;
    }
    count_now_as_blocks(summary);
    return status;
}

// Without its parts, the directory alone: no file's length.
int read_zipcode_file_alone(input& in, archive_kind, listing_summary& summary,
                            listing_output& out) {
    return read_zipcode_file_dir(in, nullptr, 0, summary, out);
}
