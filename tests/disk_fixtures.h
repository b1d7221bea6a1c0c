// Disk images for the tests, built from each drive's zones as its manual
// gives them and not from the reader's table: addressing, formatted images,
// links and directory entries, and the GCR coding of a 1541 or 1571 disk's
// tracks as a G64 or G71 image and back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support.h"

using ts = std::pair<int, int>;

// Writes entry k of the directory sector at `sector`; `name` is the raw
// bytes, padded with 0xA0.
void write_dir_entry(uint8_t* sector, int k, uint8_t type, ts first, const std::string& name,
                     uint16_t blocks);

struct drive_shape {
    const char* name;        // "1541"
    const char* suffix;      // of its image files, "d64"
    const char* total_name;  // the kind in the totals line, " D64"
    const char* format;      // of JSON, "d64"
    int tracks;              // of a standard image
    int table_tracks;        // the highest track a link may name
    int side_tracks;         // beyond them the zones repeat
    std::vector<std::pair<int, int>> zones;  // first track, sectors
    ts header;
    uint8_t format_byte;
    ts first_dir;
    bool header_links_dir;  // false: the header links to the BAM at 38/0
};

extern const drive_shape drive_1541, drive_1571, drive_2040, drive_1581, drive_8050, drive_8250;
extern const std::vector<const drive_shape*> all_drives;

int sectors_on(const drive_shape& drive, int track);
// The sectors of the tracks before `track`.
int sectors_before(const drive_shape& drive, int track);
size_t sector_offset(const drive_shape& drive, int track, int sector);

// A formatted image of the drive with `tracks` tracks (0: the standard
// number): the header sector with the format byte and its link, and an empty
// first directory sector.
struct disk_fixture {
    explicit disk_fixture(const drive_shape& d, int tracks = 0);

    size_t at(int track, int sector) const { return sector_offset(drive, track, sector); }
    void link(ts sector, ts next);
    // Links the sectors in order; the last one ends with link sector byte `last`.
    void chain(const std::vector<ts>& sectors, uint8_t last);
    // Entry k of a directory sector; `name` is the raw bytes, padded with 0xA0.
    void entry(ts dir, int k, uint8_t type, ts first, const std::string& name, uint16_t blocks);
    // Every sector of the image but the header and the first directory
    // sector, in file order.
    std::vector<ts> free_sectors() const;

    const drive_shape& drive;
    int tracks;
    bytes data;
};

// The 256 bytes of each sector of a track of an image of the drive.
std::vector<bytes> track_sectors(const bytes& image, const drive_shape& drive, int track);

// The GCR bytes of a 1541 track holding the sectors (256 bytes each, numbered
// from 0 unless `numbers` says otherwise), header and data block each behind
// a sync of `sync_bits` 1 bits, the rest of the `size` bytes (0: the zone's
// size) gap; with `wrap`, turned so that the last `wrap` bits of the last
// block and its gap run over the ring's end to its start. Without a turn,
// sector n's data block begins at bit n * (2 * sync_bits + 2816) +
// 2 * sync_bits + 152.
// Names a 1541 disk: the header's name field (padded with 0xA0), its ID
// and DOS type, and a BAM that counts 600 blocks free.
void label_1541_disk(disk_fixture& f, const std::string& name, const std::string& id,
                     const std::string& dos_type);

// A 1541 disk whose files lie on the first and last tracks and next to the
// directory, with `tracks` tracks; beyond 35 a file reaching the last one.
bytes spread_disk(int tracks = 35);

bytes gcr_track(const std::vector<bytes>& sectors, int track, int sync_bits = 40, size_t wrap = 0,
                size_t size = 0, const std::vector<int>& numbers = {});

// The GCR bytes of `data` (a multiple of 4 bytes long): each nibble's 5-bit
// code in turn.
bytes gcr_bytes(const bytes& data);

// The n bytes the GCR bytes at `gcr` stand for; false at an invalid code.
bool gcr_decode_bytes(const uint8_t* gcr, size_t gcr_size, size_t n, bytes& out);

// A G64 of `slots` half-track slots holding the tracks (GCR bytes; an empty
// one is not in the table).
bytes make_g64(const std::vector<bytes>& tracks, int slots = 84);

// The same with its signature, the tracks of a side given: the tracks after
// them are the next side's, from slot 84 on (a G71's second side).
bytes make_gcr_image(const std::vector<bytes>& tracks, const char* signature, int slots,
                     int side_tracks);

// The G64 of a 1541 image of `tracks` tracks.
bytes g64_of_d64(const bytes& d64, int tracks = 35, int sync_bits = 40, size_t wrap = 0,
                 int slots = 84);

// The GCR image of an image of the drive: a G64 of a 1541 disk, a G71 of
// 168 slots of a 1571 disk (0: the drive's tracks, and those slots). Each
// track's headers name it by its number on the disk (36 to 70 on the second
// side), and its bytes are those of its zone on its side.
bytes gcr_image_of(const bytes& image, const drive_shape& drive, int tracks = 0,
                   int sync_bits = 40, size_t wrap = 0, int slots = 0);

// The D64 of the sectors a G64's tracks give, decoded bit by bit here: zeros
// where a sector is missing or fails its checksum.
bytes d64_of_g64(const bytes& g64, int tracks = 35);

// The same for the drive's disk: a D71 from a G71.
bytes image_of_gcr(const bytes& gcr, const drive_shape& drive, int tracks = 0);
