// CMD native partitions and DNP files. Every track has 256 sectors of 256
// bytes; sector s of track t is at ((t - 1) * 256 + s) * 256 from the
// partition's start. Links, chains and directory entries are those of the
// other Commodore disks.
//
// Directory header (the root's at 1/1)   BAM sector (1/2)
//   0   2  first directory sector          2   1  'H'
//   2   1  'H'                             3   1  0xB7
//   4  16  name, padded with 0xA0
//  22   2  disk ID
//  25   2  "1H"
//
// Directory entry (32 bytes, 8 to a sector after its link)
//   0   1  type: bit 7 closed, bits 0-2 the file type, 6 a subdirectory
//   1   2  first block; of a subdirectory its header
//   3  16  name, padded with 0xA0
//  28   2  size in blocks
#include "formats/native_dir.h"

#include <cstring>

#include "formats/names.h"
#include "formats/cbm.h"
#include "formats/native_checks.h"
#include "formats/cbm_directory.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "io/bytes.h"
#include "listing/messages.h"
#include "listing/status.h"

namespace {

const uint32_t sector_size = 256;

const size_t header_read_size = 32;
const size_t header_dir_track = 0;
const size_t header_dir_sector = 1;
const size_t header_mark = 2;
const size_t header_version = 0x19;
const uint8_t mark_h = 'H';
const char version_text[] = "1H";

const uint32_t bam_at = 2 * sector_size;  // 1/2
const size_t bam_read_size = 4;
const size_t bam_mark = 2;
const size_t bam_check = 3;
const uint8_t bam_check_byte = 0xB7;

using namespace cbm_directory;

// The last entry runs two bytes past its sector, over fields not read:
// they stay zero, so that a directory in the partition's last sector reads.
const size_t dir_buffer_size = sector_size + 2;

const uint8_t type_subdir = 6;

enum native_link_state : uint8_t { N_UNREAD, N_READ, N_ENDED, N_FAILED, N_OUTSIDE };

struct native_link {
    uint8_t track;
    uint8_t sector;
    uint8_t state;
    uint16_t error;
};

enum native_chain_end : uint8_t { C_UNWALKED, C_WALKING, C_LAST, C_ILLEGAL, C_CUT, C_LOOP };

struct native_chain {
    uint32_t blocks;  // from this sector to the end, both counted
    uint16_t end;     // the end's slot
    uint8_t how;
};

}  // namespace

struct native_partition {
    input* in;
    uint64_t offset;
    uint64_t end;     // the bytes from offset on that are the partition's
    uint32_t tracks;  // links to a higher track are illegal
    uint8_t entered[native_max_slots / 8];  // by a directory walk
    native_link links[native_max_slots];
    native_chain chains[native_max_slots];
    std::vector<uint32_t> path;  // the chain walk under way
};

namespace {

bool track_in(const native_partition& p, uint8_t track) {
    return track >= 1 && track <= p.tracks;
}

uint32_t slot_of(uint8_t track, uint8_t sector) {
    return (uint32_t{track} - 1) * native_sectors_per_track + sector;
}

bool outside(const native_partition& p, uint32_t slot) {
    return uint64_t{slot} * sector_size + sector_size > p.end;
}

// The offset of a byte of a sector.
input_offset sector_at(const native_partition& p, uint32_t slot, uint32_t within) {
    return p.offset + input_offset{slot} * sector_size + within;
}

const native_link& link_of(native_partition& p, uint32_t slot) {
    native_link& l = p.links[slot];
    if (l.state != N_UNREAD) return l;
    if (outside(p, slot)) {
        l = native_link{0, 0, N_OUTSIDE, 0};
        return l;
    }
    uint8_t link[2];
    if (read_at(*p.in, sector_at(p, slot, 0), link, sizeof link)) {
        l = native_link{link[0], link[1], N_READ, 0};
    } else {
        const int error = input_error(*p.in);
        l = native_link{0, 0, error != 0 ? N_FAILED : N_ENDED, static_cast<uint16_t>(error)};
    }
    return l;
}

uint32_t next_slot(const native_partition& p, uint32_t slot) {
    return slot_of(p.links[slot].track, p.links[slot].sector);
}

// Walks the chain from a sector whose link has been read, unless a walk
// passed it before, and gives every sector it entered the walk's end. Each
// step enters a sector not yet walked, so all the walks of a partition take
// at most one step per sector.
void walk_chain(native_partition& p, uint32_t start) {
    if (p.chains[start].how != C_UNWALKED) return;
    p.path.clear();
    native_chain result{};
    for (uint32_t slot = start;;) {
        p.chains[slot].how = C_WALKING;
        p.path.push_back(slot);
        const uint32_t steps = static_cast<uint32_t>(p.path.size());
        const uint16_t here = static_cast<uint16_t>(slot);
        const native_link& l = p.links[slot];
        if (l.track == 0) {
            result = native_chain{steps, here, C_LAST};
            break;
        }
        if (!track_in(p, l.track)) {
            result = native_chain{steps, here, C_ILLEGAL};
            break;
        }
        const uint32_t next = next_slot(p, slot);
        const native_chain& seen = p.chains[next];
        if (seen.how == C_WALKING) {
            result = native_chain{steps, here, C_LOOP};
            break;
        }
        if (seen.how != C_UNWALKED) {
            result = native_chain{steps + seen.blocks, seen.end, seen.how};
            break;
        }
        if (link_of(p, next).state != N_READ) {
            result = native_chain{steps, here, C_CUT};
            break;
        }
        slot = next;
    }
    // A sector of a loop ends, as every sector before it, where the walk
    // ended: at the sector that links back.
    for (size_t i = 0; i < p.path.size(); ++i) {
        p.chains[p.path[i]] =
            native_chain{result.blocks - static_cast<uint32_t>(i), result.end, result.how};
    }
}

// Why the sector at track and sector, whose link is l, was not read.
void tell_unread(listing_output& out, const native_link& l, uint8_t track, uint8_t sector) {
    if (l.state == N_OUTSIDE) {
        tell_outside_partition(out, track, sector);
    } else {
        tell_read_failure(out, l.state == N_FAILED ? l.error : 0);
    }
}

// The byte length of a file from its first block; 0 and status 2, told, for
// a chain that does not end.
uint32_t chain_length(native_partition& p, listing_output& out, uint8_t track, uint8_t sector,
                      int& status) {
    if (track == 0) return 0;
    if (!track_in(p, track)) {
        tell_illegal_sector(out, track, sector);
        status = STATUS_READ_FAILED;
        return 0;
    }
    const uint32_t start = slot_of(track, sector);
    const native_link& first = link_of(p, start);
    if (first.state != N_READ) {
        tell_unread(out, first, track, sector);
        status = STATUS_READ_FAILED;
        return 0;
    }
    walk_chain(p, start);
    const native_chain& m = p.chains[start];
    const native_link& end = p.links[m.end];
    if (m.how == C_LAST) {
        const uint64_t through_last = uint64_t{m.blocks - 1u} * cbm_block_bytes + end.sector;
        const uint64_t length = through_last > 0 ? through_last - 1 : 0;
        return length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
    }
    if (m.how == C_ILLEGAL) {
        tell_illegal_sector(out, end.track, end.sector);
    } else if (m.how == C_LOOP) {
        tell_chain_loops(out, end.track, end.sector);
    } else {
        tell_unread(out, p.links[next_slot(p, m.end)], end.track, end.sector);
    }
    status = STATUS_READ_FAILED;
    return 0;
}

// Enters a header or directory sector for a directory walk and reads its
// first n bytes; 2 after telling what stops the walk there.
int enter_sector(native_partition& p, listing_output& out, uint8_t track, uint8_t sector,
                 uint8_t* buffer, size_t n) {
    if (!track_in(p, track)) {
        tell_illegal_sector(out, track, sector);
        return STATUS_READ_FAILED;
    }
    const uint32_t slot = slot_of(track, sector);
    const uint8_t mask = static_cast<uint8_t>(1u << (slot % 8));
    if (p.entered[slot / 8] & mask) {
        tell_chain_loops(out, track, sector);
        return STATUS_READ_FAILED;
    }
    p.entered[slot / 8] = static_cast<uint8_t>(p.entered[slot / 8] | mask);
    if (outside(p, slot)) {
        tell_outside_partition(out, track, sector);
        return STATUS_READ_FAILED;
    }
    if (!read_at(*p.in, sector_at(p, slot, 0), buffer, n)) {
        report_io_failure(*p.in, out);
        return STATUS_READ_FAILED;
    }
    return 0;
}

// Feeds the file's data, `length` bytes from its first block on, to the
// hash in chain order; false when a sector cannot be read or the chain ends
// before them.
bool hash_native_chain(native_partition& p, uint8_t track, uint8_t sector, uint32_t length,
                       data_hash& hash) {
    uint8_t block[sector_size];
    const uint32_t slots = p.tracks * native_sectors_per_track;
    for (uint32_t steps = 0; length > 0; ++steps) {
        if (steps == slots || !track_in(p, track) ||
            !read_at(*p.in, sector_at(p, slot_of(track, sector), 0), block, sector_size)) {
            return false;
        }
        const uint32_t take = length < cbm_block_bytes ? length : cbm_block_bytes;
        hash.update(block + sector_size - cbm_block_bytes, take);
        length -= take;
        track = block[0];
        sector = block[1];
    }
    return true;
}

// The digests of an entry's data, or null, told why.
const data_digests* digest_native_file(native_partition& p, listing_output& out,
                                       const uint8_t* record, size_t name_length, uint32_t length,
                                       int entry_status, data_digests& digests) {
    const char* why = "a directory is no file";
    if ((record[entry_type] & type_bits) != type_subdir) {
        why = "its chain is broken";
        data_hash hash;
        if (entry_status == STATUS_LISTED) {
            if (hash_native_chain(p, record[entry_track], record[entry_sector], length, hash)) {
                hash.finish(digests);
                return &digests;
            }
            why = "a sector of its data cannot be read";
        }
    }
    tell_no_digests(out, record + entry_name, name_length, why);
    return nullptr;
}

size_t stored_name_length(const uint8_t* field) {
    size_t n = 0;
    while (n < native_name_size && field[n] != 0 && field[n] != name_pad) ++n;
    return n;
}

}  // namespace

void native_partition_free::operator()(native_partition* p) const {
    delete p;
}

native_partition_ptr open_native_partition(input& in, uint64_t offset, uint64_t size,
                                           bool within) {
    native_partition_ptr p(new native_partition);
    p->in = &in;
    p->offset = offset;
    p->end = within ? size : UINT64_MAX;
    const uint64_t track_bytes = uint64_t{native_sectors_per_track} * sector_size;
    const uint64_t tracks = (size + track_bytes - 1) / track_bytes;
    p->tracks = static_cast<uint32_t>(tracks < native_max_tracks ? tracks : native_max_tracks);
    const uint32_t slots = p->tracks * native_sectors_per_track;
    memset(p->entered, 0, (slots + 7) / 8);
    for (uint32_t i = 0; i < slots; ++i) {
        p->links[i].state = N_UNREAD;
        p->chains[i].how = C_UNWALKED;
    }
    return p;
}

int read_native_directory(native_partition& p, uint8_t track, uint8_t sector,
                          listing_summary& summary, listing_output& out,
                          std::vector<native_subdir>* subdirs) {
    summary = listing_summary{};
    uint8_t header[header_read_size];
    if (enter_sector(p, out, track, sector, header, header_read_size) != STATUS_LISTED) return STATUS_READ_FAILED;
    if (header[header_mark] != mark_h) {
        tell_unsupported_format(out, header[header_mark], BYTE_IN_HEX);
        return STATUS_UNSUPPORTED;
    }
    // A damaged file is listed with length 0 and hides nothing after it.
    int status = STATUS_LISTED;
    uint8_t dir[dir_buffer_size] = {};
    uint8_t t = header[header_dir_track];
    uint8_t s = header[header_dir_sector];
    while (t != 0) {
        if (enter_sector(p, out, t, s, dir, sector_size) != STATUS_LISTED) return STATUS_READ_FAILED;
        for (size_t k = 0; k < dir_entries; ++k) {
            const uint8_t* record = dir + dir_first_entry + k * entry_size;
            if (!(record[entry_type] & type_closed)) continue;
            const uint8_t type = record[entry_type] & type_bits;
            const uint16_t blocks = le16(record + entry_blocks);
            const size_t name_length = stored_name_length(record + entry_name);
            uint32_t length = 0;
            if (type == type_subdir) {
                // Its files are in a listing of its own.
                if (subdirs) {
                    native_subdir sub{};
                    memcpy(sub.name, record + entry_name, native_name_size);
                    sub.name_length = name_length;
                    sub.track = record[entry_track];
                    sub.sector = record[entry_sector];
                    subdirs->push_back(sub);
                }
            }
            int entry_status = STATUS_LISTED;
            if (type != type_subdir) {
                length = chain_length(p, out, record[entry_track], record[entry_sector],
                                      entry_status);
            }
            if (entry_status != STATUS_LISTED) status = entry_status;
            listing_entry e;
            data_digests digests;
            if (out.wants_data()) {
                e.digests = digest_native_file(p, out, record, name_length, length, entry_status,
                                               digests);
            }
            e.raw_name = record + entry_name;
            e.raw_length = name_length;
            e.type = type == type_subdir ? "DIR" : cbm_type_names[type];
            e.length = length;
            e.blocks = blocks;
            e.now = blocks;
            emit_entry(out, e);
            count_entry(summary, e.length, e.blocks, 0);
        }
        t = dir[0];
        s = dir[1];
    }
    count_now_as_blocks(summary);
    // The root's listing tells the whole partition's problems.
    if (out.checks() && track == native_root_track && sector == native_root_sector) {
        check_native_partition(*p.in, p.offset, p.tracks, out);
    }
    return status;
}

bool is_dnp(input& in) {
    const long size = input_size(in);
    const long track_bytes = long{native_sectors_per_track} * sector_size;
    if (size < long{bam_at + sector_size} || size % sector_size != 0 ||
        size > long{native_max_tracks} * track_bytes) {
        return false;
    }
    const input_offset position = read_position(in);
    uint8_t header[header_read_size];
    uint8_t bam[bam_read_size];
    const bool found = read_at(in, slot_of(native_root_track, native_root_sector) * sector_size, header, sizeof header) && header[header_mark] == mark_h &&
                       memcmp(header + header_version, version_text, 2) == 0 &&
                       read_at(in, bam_at, bam, sizeof bam) &&
                       bam[bam_mark] == mark_h && bam[bam_check] == bam_check_byte;
    seek_to(in, position);
    return found;
}

int read_dnp_dir(input& in, archive_kind /*kind*/, listing_summary& summary,
                 listing_output& out) {
    summary = listing_summary{};
    const long size = input_size(in);
    native_partition_ptr p = open_native_partition(in, 0, size > 0 ? static_cast<uint64_t>(size) : 0, false);
    return read_native_directory(*p, native_root_track, native_root_sector, summary, out,
                                 nullptr);
}

verdict is_dnp_image(const probe_view& v, const kind_rule&) {
    return is_dnp(v.in) ? VERDICT_YES : VERDICT_NO;
}
