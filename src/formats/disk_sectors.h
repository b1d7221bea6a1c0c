// The sectors of a disk image as the directory walk reads them, from an
// image of plain sectors or decoded from the tracks of a G64, and the byte
// lengths of block chains. Each sector's link is read once, and each chain
// is walked once however many entries share it, so a listing takes time in
// proportion to the image's sectors and entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "formats/disk_geometry.h"
#include "formats/g64.h"
#include "io/data_hash.h"
#include "io/input.h"
#include "listing/output.h"

enum link_state : uint8_t {
    LINK_UNREAD,
    LINK_READ,
    LINK_ENDED,       // the image ends before the sector's link
    LINK_FAILED,      // the system refused the read; `error` says why
    LINK_UNREADABLE,  // the G64's track does not give the sector
    LINK_OUTSIDE,     // the sector lies past the partition's bytes
};

struct sector_link {
    uint8_t track;
    uint8_t sector;
    uint8_t state;  // a link_state
    uint16_t error;
};

// How the walk from a sector ends, at the last sector it reads (`end`).
enum chain_end : uint8_t {
    CHAIN_UNWALKED,
    CHAIN_WALKING,  // on the walk under way
    CHAIN_LAST,     // the end's link track is 0: the chain's last block
    CHAIN_ILLEGAL,  // the end links to a track outside the layout
    CHAIN_CUT,      // the sector the end links to cannot be read
    CHAIN_LOOP,     // the end links back to a sector the walk has entered
};

struct chain_memo {
    uint16_t blocks;  // the sectors from this one to the end, both counted
    uint16_t end;     // the end's slot
    uint8_t how;      // a chain_end
};

struct disk_image {
    input* in;
    disk_layout layout;
    uint32_t image_offset;  // the bytes before track 1, sector 0 of plain sectors
    // The bytes of plain sectors from image_offset on that are the disk's:
    // a partition's, or UINT64_MAX for all the input holds.
    uint64_t image_end;
    g64_image* g64;         // null for plain sectors
    sector_link links[disk_max_slots];
    chain_memo chains[disk_max_slots];
    uint8_t read_marks[(disk_max_slots + 7) / 8];  // one bit per slot the listing read
};

// Sets up an image of the drive over the input: plain sectors from
// image_offset on, as far as the input goes, or the tracks of an opened G64.
void open_disk_image(disk_image& d, input& in, const disk_geometry& g, uint32_t image_offset,
                     g64_image* g64);

// Reads the first n bytes (at most 258) of a sector of a track in the layout;
// a G64 sector gives 256 and zeros after them. 0, or 2 after telling why.
int read_disk_sector(disk_image& d, listing_output& out, uint8_t track, uint8_t sector,
                     uint8_t* buffer, size_t n);

// The same without a word: 0, or 2 when the sector cannot be read.
int read_disk_sector_quietly(disk_image& d, uint8_t track, uint8_t sector, uint8_t* buffer,
                             size_t n);

// Tells the output of every sector the listing has read whose error byte
// tells a drive error, in the order of the disk; the image's `sectors`
// sectors are followed by one error byte each.
void tell_sector_errors(disk_image& d, listing_output& out, uint32_t sectors);

// How many of the image's `sectors` sectors have an error byte that tells
// an error, whether the listing read them or not; 0 for an image without
// error bytes (`sectors` 0) and when the bytes cannot be read.
uint32_t count_sector_errors(disk_image& d, uint32_t sectors);

// The same handed to `found` (the drive's error number, 0 for a byte of no
// known error).
void visit_sector_errors(disk_image& d, uint32_t sectors,
                         const std::function<void(uint8_t track, uint8_t sector, uint8_t error)>& found);

// The link of a sector by its slot in the layout, read once.
const sector_link& disk_sector_link(disk_image& d, uint32_t slot);

// Byte length of the file whose first block is at track and sector, from the
// link of each block. A first track of 0 is a file without blocks (length 0).
// An illegal track, a sector that cannot be read or a loop prints its
// message, sets status to 2 and gives length 0; status is left alone
// otherwise.
uint32_t chain_length(disk_image& d, listing_output& out, uint8_t track, uint8_t sector,
                      int& status);

// Feeds the data of the chain from track and sector to the hash, in chain
// order: the 254 bytes after each block's link, `length` bytes in all (a
// length chain_length gave). False when a sector cannot be read or the
// chain ends before them.
bool hash_chain(disk_image& d, uint8_t track, uint8_t sector, uint32_t length, data_hash& hash);

// A set of the image's sectors, one bit per slot.
struct sector_set {
    uint8_t bits[(disk_max_slots + 7) / 8];
};

// Whether the slot of track and sector (in the layout) is in the set; adds it.
bool take_sector(const disk_image& d, sector_set& taken, uint8_t track, uint8_t sector);

// For a chain that chain_length has found sound, one of several chains
// that are to share no sector: the bytes of its blocks up to the first one
// already in `taken`, each block before it added to the set. Reaching a
// taken block sets `shared_track` and `shared_sector` to it (when
// `shared_track` is still 0) and gives the whole blocks before it, so that
// every sector is counted once.
uint32_t unshared_chain_length(disk_image& d, uint8_t track, uint8_t sector, sector_set& taken,
                               uint8_t& shared_track, uint8_t& shared_sector);
