// Sector reads and block chains of disk images.
//
// A sector's first two bytes link it to the next one of its chain; track 0
// ends the chain, and then the sector byte is the position of the last byte
// in use. Every sector has one link, so the chains form paths that end, or
// run into a loop, and two entries whose chains meet share the rest. A walk
// marks its sectors as under way; when it ends, each of them is given the
// end of the walk from it: the same end, with the blocks counted from there;
// a sector of a loop ends at the sector that links back to it, as a walk
// started there would. A later walk stops at the first sector it finds
// walked and takes its end.
#include "formats/disk_sectors.h"

#include <cstring>

#include "formats/cbm.h"
#include "formats/reader_helpers.h"
#include "listing/messages.h"
#include "listing/status.h"

namespace {

const size_t link_size = 2;

void mark_read(disk_image& d, uint32_t slot) {
    d.read_marks[slot / 8] = static_cast<uint8_t>(d.read_marks[slot / 8] | 1u << (slot % 8));
}

void read_plain_link(disk_image& d, uint32_t slot) {
    sector_link& l = d.links[slot];
    if (uint64_t{slot} * cbm_sector_bytes + cbm_sector_bytes > d.image_end) {
        l.state = LINK_OUTSIDE;
        return;
    }
    uint8_t link[link_size];
    input& in = *d.in;
    if (read_at(in, d.image_offset + slot * cbm_sector_bytes, link, link_size)) {
        l = sector_link{link[0], link[1], LINK_READ, 0};
        mark_read(d, slot);
        return;
    }
    l.state = input_error(in) != 0 ? LINK_FAILED : LINK_ENDED;
    l.error = static_cast<uint16_t>(input_error(in));
}

// The track of a slot and its sector there, by the G64's tracks, which hold
// the sectors of their zone only; false for a slot past the last track's.
bool g64_place(const disk_layout& layout, uint32_t slot, uint8_t& track, uint8_t& sector) {
    for (uint8_t t = layout.geometry->tracks; t >= 1; --t) {
        if (layout.first_slot[t] > slot) continue;
        const uint32_t s = slot - layout.first_slot[t];
        if (s >= disk_sectors_on(*layout.geometry, t)) return false;
        track = t;
        sector = static_cast<uint8_t>(s);
        return true;
    }
    return false;
}

// Reads the links of every sector of the slot's track at once.
void read_g64_links(disk_image& d, uint32_t slot) {
    uint8_t track = 0, sector = 0;
    if (!g64_place(d.layout, slot, track, sector)) {
        d.links[slot].state = LINK_UNREADABLE;
        return;
    }
    const uint8_t count = disk_sectors_on(*d.layout.geometry, track);
    for (uint8_t s = 0; s < count; ++s) {
        sector_link& l = d.links[sector_slot(d.layout, track, s)];
        uint8_t data[cbm_sector_bytes];
        switch (g64_read_sector(*d.in, *d.g64, track, s, data)) {
            case G64_TRACK_READ: l = sector_link{data[0], data[1], LINK_READ, 0}; break;
            case G64_TRACK_FAILED:
                l = sector_link{0, 0, LINK_FAILED, static_cast<uint16_t>(input_error(*d.in))};
                break;
            default: l = sector_link{0, 0, LINK_UNREADABLE, 0}; break;
        }
    }
}

const sector_link& link_of(disk_image& d, uint32_t slot) {
    if (d.links[slot].state == LINK_UNREAD) {
        if (d.g64) {
            read_g64_links(d, slot);
        } else {
            read_plain_link(d, slot);
        }
    }
    return d.links[slot];
}

// Why a sector could not be read; track and sector as the link names it.
void tell_unreadable(listing_output& out, const sector_link& l, uint8_t track, uint8_t sector) {
    if (l.state == LINK_UNREADABLE) {
        tell_unreadable_sector(out, track, sector);
    } else if (l.state == LINK_OUTSIDE) {
        tell_outside_partition(out, track, sector);
    } else {
        tell_read_failure(out, l.state == LINK_FAILED ? l.error : 0);
    }
}

uint32_t next_slot(const disk_image& d, uint32_t slot) {
    return sector_slot(d.layout, d.links[slot].track, d.links[slot].sector);
}

// Walks the chain from a sector whose link has been read, unless a walk
// already passed it, and gives the end to every sector the walk entered.
void walk_chain(disk_image& d, uint32_t start) {
    if (d.chains[start].how != CHAIN_UNWALKED) return;
    const uint32_t none = UINT32_MAX;
    uint32_t loop_to = none;
    uint32_t steps = 0;
    chain_memo result{};
    // Every step enters a sector not yet under way, so the walk takes at
    // most slot_count steps.
    for (uint32_t slot = start;;) {
        d.chains[slot].how = CHAIN_WALKING;
        ++steps;
        const sector_link& l = d.links[slot];
        const uint16_t here = static_cast<uint16_t>(slot);
        if (l.track == 0) {
            result = chain_memo{static_cast<uint16_t>(steps), here, CHAIN_LAST};
            break;
        }
        if (!track_in_layout(d.layout, l.track)) {
            result = chain_memo{static_cast<uint16_t>(steps), here, CHAIN_ILLEGAL};
            break;
        }
        const uint32_t next = next_slot(d, slot);
        const chain_memo& seen = d.chains[next];
        if (seen.how == CHAIN_WALKING) {
            result = chain_memo{static_cast<uint16_t>(steps), here, CHAIN_LOOP};
            loop_to = next;
            break;
        }
        if (seen.how != CHAIN_UNWALKED) {
            result = chain_memo{static_cast<uint16_t>(steps + seen.blocks), seen.end, seen.how};
            break;
        }
        if (link_of(d, next).state != LINK_READ) {
            result = chain_memo{static_cast<uint16_t>(steps), here, CHAIN_CUT};
            break;
        }
        slot = next;
    }
    // The sectors before a loop, or all of them, end where the walk ended.
    uint32_t slot = start;
    for (uint32_t i = 0; i < steps && slot != loop_to; ++i) {
        d.chains[slot] = chain_memo{static_cast<uint16_t>(result.blocks - i), result.end, result.how};
        if (i + 1 < steps) slot = next_slot(d, slot);
    }
    if (loop_to == none) return;
    uint16_t before = result.end;
    slot = loop_to;
    do {
        d.chains[slot] = chain_memo{0, before, CHAIN_LOOP};
        before = static_cast<uint16_t>(slot);
        slot = next_slot(d, slot);
    } while (slot != loop_to);
}

}  // namespace

void open_disk_image(disk_image& d, input& in, const disk_geometry& g, uint32_t image_offset,
                     g64_image* g64) {
    d.in = &in;
    make_disk_layout(g, d.layout);
    d.image_offset = image_offset;
    d.image_end = UINT64_MAX;
    d.g64 = g64;
    // Only the layout's slots are set, so a small disk touches little memory.
    for (uint32_t i = 0; i < d.layout.slot_count; ++i) {
        d.links[i].state = LINK_UNREAD;
        d.chains[i].how = CHAIN_UNWALKED;
    }
    memset(d.read_marks, 0, (d.layout.slot_count + 7) / 8);
}

namespace {

enum sector_read : uint8_t { SECTOR_READ, SECTOR_CUT, SECTOR_UNREADABLE, SECTOR_OUTSIDE };

sector_read read_sector_bytes(disk_image& d, uint8_t track, uint8_t sector, uint8_t* buffer,
                              size_t n) {
    input& in = *d.in;
    const uint32_t slot = sector_slot(d.layout, track, sector);
    if (!d.g64) {
        // A partition's last sector is read without the bytes past it.
        const uint64_t at = ts_offset(d.layout, track, sector);
        if (at + cbm_sector_bytes > d.image_end) return SECTOR_OUTSIDE;
        const size_t inside = d.image_end - at < n ? static_cast<size_t>(d.image_end - at) : n;
        if (!read_at(in, d.image_offset + at, buffer, inside)) return SECTOR_CUT;
        memset(buffer + inside, 0, n - inside);
        mark_read(d, slot);
        return SECTOR_READ;
    }
    uint8_t on_track = 0, number = 0;
    g64_track_result result = G64_TRACK_MISSING;
    uint8_t data[cbm_sector_bytes];
    if (g64_place(d.layout, slot, on_track, number)) {
        result = g64_read_sector(in, *d.g64, on_track, number, data);
    }
    if (result == G64_TRACK_FAILED) return SECTOR_CUT;
    if (result != G64_TRACK_READ) return SECTOR_UNREADABLE;
    const size_t from_sector = n < cbm_sector_bytes ? n : cbm_sector_bytes;
    memcpy(buffer, data, from_sector);
    memset(buffer + from_sector, 0, n - from_sector);
    return SECTOR_READ;
}

// Error bytes of 0 and 1 both tell a sector without error.
const uint8_t error_byte_no_error = 0x01;

// The drive's error number for an error byte: 0x02 to 0x0B are errors 20 to
// 29, 0x0F is 74; 0 for a byte of no known error.
uint8_t drive_error(uint8_t error_byte) {
    if (error_byte >= 0x02 && error_byte <= 0x0B) return static_cast<uint8_t>(error_byte + 18);
    if (error_byte == 0x0F) return 74;
    return 0;
}

}  // namespace

int read_disk_sector(disk_image& d, listing_output& out, uint8_t track, uint8_t sector,
                     uint8_t* buffer, size_t n) {
    switch (read_sector_bytes(d, track, sector, buffer, n)) {
        case SECTOR_READ: return STATUS_LISTED;
        case SECTOR_CUT: report_io_failure(*d.in, out); return STATUS_READ_FAILED;
        case SECTOR_OUTSIDE:
            tell_outside_partition(out, track, sector);
            return STATUS_READ_FAILED;
        default:
            tell_unreadable_sector(out, track, sector);
            return STATUS_READ_FAILED;
    }
}

int read_disk_sector_quietly(disk_image& d, uint8_t track, uint8_t sector, uint8_t* buffer,
                             size_t n) {
    return read_sector_bytes(d, track, sector, buffer, n) == SECTOR_READ ? STATUS_LISTED
                                                                         : STATUS_READ_FAILED;
}

void tell_sector_errors(disk_image& d, listing_output& out, uint32_t sectors) {
    visit_sector_errors(d, sectors, [&out](uint8_t track, uint8_t sector, uint8_t error) {
        out.sector_error(track, sector, error);
    });
}

const sector_link& disk_sector_link(disk_image& d, uint32_t slot) {
    return link_of(d, slot);
}

void visit_sector_errors(disk_image& d, uint32_t sectors,
                         const std::function<void(uint8_t track, uint8_t sector, uint8_t error)>& found) {
    const disk_geometry& g = *d.layout.geometry;
    uint32_t slot = 0;
    for (uint8_t track = 1; track <= g.tracks && slot < sectors; ++track) {
        const uint8_t count = disk_sectors_on(g, track);
        for (uint8_t sector = 0; sector < count && slot < sectors; ++sector, ++slot) {
            if (!(d.read_marks[slot / 8] & 1u << (slot % 8))) continue;
            uint8_t error_byte = 0;
            if (!read_at(*d.in, d.image_offset + input_offset{sectors} * cbm_sector_bytes + slot,
                         &error_byte, 1)) {
                return;
            }
            if (error_byte > error_byte_no_error) found(track, sector, drive_error(error_byte));
        }
    }
}

uint32_t count_sector_errors(disk_image& d, uint32_t sectors) {
    const input_offset bytes_at = d.image_offset + input_offset{sectors} * cbm_sector_bytes;
    uint8_t piece[cbm_sector_bytes];
    uint32_t errors = 0;
    for (uint32_t done = 0; done < sectors;) {
        const uint32_t n = sectors - done < cbm_sector_bytes ? sectors - done : cbm_sector_bytes;
        if (!read_at(*d.in, bytes_at + done, piece, n)) return 0;
        for (uint32_t i = 0; i < n; ++i) errors += piece[i] > error_byte_no_error ? 1 : 0;
        done += n;
    }
    return errors;
}

uint32_t chain_length(disk_image& d, listing_output& out, uint8_t track, uint8_t sector,
                      int& status) {
    if (track == 0) return 0;
    if (!track_in_layout(d.layout, track)) {
        tell_illegal_sector(out, track, sector);
        status = STATUS_READ_FAILED;
        return 0;
    }
    const uint32_t start = sector_slot(d.layout, track, sector);
    const sector_link& first = link_of(d, start);
    if (first.state != LINK_READ) {
        tell_unreadable(out, first, track, sector);
        status = STATUS_READ_FAILED;
        return 0;
    }
    walk_chain(d, start);
    const chain_memo& m = d.chains[start];
    const sector_link& end = d.links[m.end];
    if (m.how == CHAIN_LAST) {
        return chain_bytes(m.blocks, end.sector);
    }
    if (m.how == CHAIN_ILLEGAL) {
        tell_illegal_sector(out, end.track, end.sector);
    } else if (m.how == CHAIN_LOOP) {
        tell_chain_loops(out, end.track, end.sector);
    } else {
        tell_unreadable(out, d.links[next_slot(d, m.end)], end.track, end.sector);
    }
    status = STATUS_READ_FAILED;
    return 0;
}

bool hash_chain(disk_image& d, uint8_t track, uint8_t sector, uint32_t length, data_hash& hash) {
    uint8_t block[cbm_sector_bytes];
    // A chain enters each sector of the layout once at most.
    for (uint32_t steps = 0; length > 0; ++steps) {
        if (steps == d.layout.slot_count || !track_in_layout(d.layout, track)) return false;
        if (read_sector_bytes(d, track, sector, block, cbm_sector_bytes) != SECTOR_READ) return false;
        const uint32_t data = cbm_sector_bytes - link_size;
        const uint32_t take = length < data ? length : data;
        hash.update(block + link_size, take);
        length -= take;
        track = block[0];
        sector = block[1];
    }
    return true;
}

bool take_sector(const disk_image& d, sector_set& taken, uint8_t track, uint8_t sector) {
    const uint32_t slot = sector_slot(d.layout, track, sector);
    const uint8_t bit = static_cast<uint8_t>(1u << (slot % 8));
    const bool was = (taken.bits[slot / 8] & bit) != 0;
    taken.bits[slot / 8] = static_cast<uint8_t>(taken.bits[slot / 8] | bit);
    return was;
}

uint32_t unshared_chain_length(disk_image& d, uint8_t track, uint8_t sector, sector_set& taken,
                               uint8_t& shared_track, uint8_t& shared_sector) {
    // A sound chain: its memo counts its blocks, each linked to the next.
    const uint32_t start = sector_slot(d.layout, track, sector);
    const chain_memo& m = d.chains[start];
    uint8_t t = track, s = sector;
    for (uint32_t i = 0; i < m.blocks; ++i) {
        if (take_sector(d, taken, t, s)) {
            if (shared_track == 0) {
                shared_track = t;
                shared_sector = s;
            }
            return i * cbm_block_bytes;
        }
        const sector_link& l = d.links[sector_slot(d.layout, t, s)];
        t = l.track;
        s = l.sector;
    }
    return chain_bytes(m.blocks, d.links[m.end].sector);
}
