// The kinds of file that lumbo recognises. Detection returns one, dispatch
// switches on it, every reader receives it and the outputs name it.
#pragma once

enum archive_kind {
    KIND_ARC = 0,
    KIND_SDA_C64_A = 1,
    KIND_SDA_C64_B = 2,
    KIND_SDA_C64_C = 3,
    KIND_SDA_C128 = 4,
    KIND_LHA_SFX = 5,
    KIND_LHA = 6,
    KIND_LYNX = 7,
    KIND_LYNX_BASIC = 8,
    KIND_T64 = 9,
    KIND_D64 = 10,
    KIND_X64 = 11,
    KIND_P00 = 12,
    KIND_S00 = 13,
    KIND_U00 = 14,
    KIND_R00 = 15,
    KIND_D00 = 16,
    KIND_PC64_OTHER = 17,
    // Disk images of the other Commodore drives, and the GCR image of a 1541.
    KIND_D71 = 18,
    KIND_D81 = 19,
    KIND_D80 = 20,
    KIND_D82 = 21,
    KIND_G64 = 22,
    // Arkive archives.
    KIND_ARK = 23,
    // A Zipcode four-pack, rebuilt into a 1541 disk.
    KIND_ZIPCODE = 24,
    // Raw track reads of a 1541 disk, and the same compressed.
    KIND_NIB = 25,
    KIND_NBZ = 26,
    KIND_UNKNOWN = 27,
};

// How the outputs name a kind: the four characters of the totals line, and
// the stable lower-case format name of JSON.
struct kind_info {
    const char* total_name;
    const char* format;
};

extern const kind_info kind_infos[KIND_UNKNOWN];
