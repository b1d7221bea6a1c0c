// Every kind lumbo lists, one row each, in the order in which detection
// tries them: the disks known by their size first, then the self-dissolving
// archives known by their BASIC line, then the signatures (the Arkive test
// ahead of the ARC byte, the ARC byte ahead of the longer texts), the PC64
// containers with their name's letter, the tests without a signature of
// their own, and last of all the name alone.
//
//   KIND(ID, totals name, JSON format, reader, rule, shape, group, name, extensions, totals)
//     the kind KIND_ID: the four characters of the totals line, the JSON
//     "format", the reader that lists it (no_reader for the kinds the
//     wrappers list: CMD images and the Zipcode sets, and for a loose
//     program file, whose reader takes its name), how detection knows
//     it, how it lists (LISTS_ONE, or through the wrappers: each partition,
//     each directory or a set of parts, a listing; or by a reader that takes
//     the file's name, LISTS_NAMED), the group that --help
//     names it under, the name that --help, the README's table of formats
//     and the man page's FORMATS give it, and the extensions (space apart,
//     '#' a digit) that make a file found by a walk a Commodore file, and
//     how the table's totals line counts: WRAPPED, in 16 bits (the length
//     in 32), the blocks signed, as the classic listing always has, or
//     WHOLE, the true counts;
//   RULE(ID, rule)
//     one more way to know a kind of an earlier row, at its place in the
//     order (a second signature, a last try).
//
// The rules are RULE_SIGNATURE(offset, bytes), RULE_SIGNED(offset, bytes, test) for a
// signature that a test must confirm, RULE_TEST(test), RULE_NAMED_ONLY(test) for a
// test that only a file named on the command line (or by its extension) is put to,
// RULE_BY_NAME(test) for a test of the name alone (put also to a file shorter than
// the probe), RULE_PC64(letter) and RULE_NONE. src/formats/readers.h declares every reader and
// test named here (a test is `verdict test(const probe_view&, const kind_rule&)`,
// src/formats/probe.h), src/detect/kind_table.cpp spells the rules out, and
// src/listing/kind.h gives the rest of the row to the outputs, --help, the walk and
// the wrappers.
//
// A new kind is one reader file and one row here, at the place in the
// order where it is to be tried (and its README row, man page line and example,
// which the tests ask for).
#pragma once

#define LUMBO_KINDS(KIND, RULE)                                                                     \
    /* A tape's pulses may fill a disk image's size and hold its format     */                      \
    /* byte where a header sector would be: its signature and version first. */                     \
    KIND(TAP, " TAP", "tap", read_tap_dir, RULE_SIGNED(0, "C64-TAPE-RAW", is_tap), ONE, TAPES, "TAP", "tap", WHOLE) \
    RULE(TAP, RULE_SIGNED(0, "C16-TAPE-RAW", is_tap))                                               \
    /* A CMD FD image, by its size and the text of its system area (a D1M   */                      \
    /* has an 81-track D81's size); the wrappers list its partitions.       */                      \
    KIND(D1M, " D1M", "d1m", no_reader, RULE_TEST(is_cmd_image), PARTITIONS, DISKS, "D1M", "d1m", WHOLE) \
    KIND(D2M, " D2M", "d2m", no_reader, RULE_TEST(is_cmd_image), PARTITIONS, DISKS, "D2M", "d2m", WHOLE) \
    KIND(D4M, " D4M", "d4m", no_reader, RULE_TEST(is_cmd_image), PARTITIONS, DISKS, "D4M", "d4m", WHOLE) \
    /* A disk image of a drive's size whose header holds the drive's format. */                     \
    KIND(D64, " D64", "d64", read_disk_dir, RULE_TEST(is_disk_of_size), ONE, DISKS, "D64", "d64", WRAPPED) \
    KIND(D71, " D71", "d71", read_disk_dir, RULE_TEST(is_disk_of_size), ONE, DISKS, "D71", "d71", WHOLE) \
    KIND(D81, " D81", "d81", read_disk_dir, RULE_TEST(is_disk_of_size), ONE, DISKS, "D81", "d81", WHOLE) \
    KIND(D80, " D80", "d80", read_disk_dir, RULE_TEST(is_disk_of_size), ONE, DISKS, "D80", "d80", WHOLE) \
    KIND(D82, " D82", "d82", read_disk_dir, RULE_TEST(is_disk_of_size), ONE, DISKS, "D82", "d82", WHOLE) \
    /* The 2040's disks, which collections name .d67 or .d40 alike. */                              \
    KIND(D67, " D67", "d67", read_disk_dir, RULE_TEST(is_disk_of_size), ONE, DISKS, "D67", "d67 d40", WHOLE) \
    /* A DNP, of no fixed size, by the marks of its header and BAM; the     */                      \
    /* wrappers list its subdirectories beside its root.                    */                      \
    KIND(DNP, " DNP", "dnp", read_dnp_dir, RULE_TEST(is_dnp_image), DIRECTORIES, DISKS, "DNP", "dnp", WHOLE) \
    /* SYS 2063: one of three C64 stubs, told apart by their first            */                    \
    /* instructions; the line without any of them is no archive.              */                    \
    KIND(SDA_C64_C, " C64", "sda-c64", read_arc_dir, RULE_SIGNED(23, "\x8D\x21\xD0\x4C", is_c64_stub), ONE, ARCHIVES, "SDA", "sda", WRAPPED) \
    KIND(SDA_C64_B, " C64", "sda-c64", read_arc_dir, RULE_SIGNED(28, "\x85\x2F\xA9", is_c64_stub), ONE, ARCHIVES, "SDA", "sda", WRAPPED) \
    KIND(SDA_C64_A, " C64", "sda-c64", read_arc_dir, RULE_SIGNED(18, "\x85\xFD\xA9", is_last_c64_stub), ONE, ARCHIVES, "SDA", "sda", WRAPPED) \
    /* SYS 7183: the C128 stub, or no archive. */                                                   \
    KIND(SDA_C128, "C128", "sda-c128", read_arc_dir, RULE_SIGNED(16, "\x4C", is_c128_stub), ONE, ARCHIVES, "SDA", "sda", WRAPPED) \
    /* An Arkive of two records begins with the ARC byte. */                                        \
    KIND(ARK, " ARK", "ark", read_ark_dir, RULE_TEST(is_arkive_of_two), ONE, ARCHIVES, "Arkive", "ark", WHOLE) \
    /* A cartridge's signature, and a header length; before the signatures, */                      \
    /* as a CBM-II cartridge's begins with a D64's "CBM".                     */                    \
    KIND(CRT, " CRT", "crt", read_crt_dir, RULE_TEST(is_cartridge), ONE, CARTRIDGES, "CRT", "crt", WHOLE) \
    KIND(ARC, " ARC", "arc", read_arc_dir, RULE_SIGNATURE(0, "\x02"), ONE, ARCHIVES, "ARC", "arc", WRAPPED) \
    /* POKE 20,0:IF PEEK(2 -- the LHA self-extractor's BASIC line. */                               \
    KIND(LHA_SFX, " LHA", "lha-sfx", read_lha_dir, RULE_SIGNATURE(6, "\x97" "20,0:\x8B\xC2(2"), ONE, ARCHIVES, "LHA", "sfx", WRAPPED) \
    KIND(LHA, " LHA", "lha", read_lha_dir, RULE_SIGNATURE(2, "-lh"), ONE, ARCHIVES, "LHA", "lha lzh", WRAPPED) \
    KIND(LYNX, "Lynx", "lynx", read_lynx_dir, RULE_SIGNATURE(0, " 1   LYNX "), ONE, ARCHIVES, "Lynx", "lnx", WRAPPED) \
    /* Line 10: POKE 53280,0:POKE 53281,0:POKE 646,PEEK( -- the Lynx loader. */                     \
    KIND(LYNX_BASIC, "Lynx", "lynx-basic", read_lynx_dir,                                           \
         RULE_SIGNATURE(4, "\x0A\x00\x97" "53280,0:\x97" "53281,0:\x97" "646,\xC2("), ONE, ARCHIVES, "Lynx", "lnx", WRAPPED) \
    KIND(T64, " T64", "t64", read_t64_dir, RULE_SIGNATURE(0, "C64 tape image file"), ONE, TAPES, "T64", "t64", WRAPPED) \
    /* Most tape images in circulation carry one of these two instead. */                           \
    RULE(T64, RULE_SIGNATURE(0, "C64S tape image file"))                                            \
    RULE(T64, RULE_SIGNATURE(0, "C64S tape file"))                                                  \
    RULE(D64, RULE_SIGNATURE(0, "CBM"))                                                             \
    KIND(X64, " X64", "x64", read_disk_dir, RULE_SIGNATURE(0, "\x43\x15\x41\x64"), ONE, DISKS, "X64", "x64", WRAPPED) \
    KIND(G64, " G64", "g64", read_disk_dir, RULE_SIGNATURE(0, "GCR-1541"), ONE, DISKS, "G64", "g64", WHOLE) \
    KIND(G71, " G71", "g71", read_disk_dir, RULE_SIGNATURE(0, "GCR-1571"), ONE, DISKS, "G71", "g71", WHOLE) \
    KIND(NIB, " NIB", "nib", read_nib_dir, RULE_SIGNATURE(0, "MNIB-1541-RAW"), ONE, DISKS, "NIB", "nib", WHOLE) \
    /* A GEOS Convert file's signature stands past the probe, at 0x1E. */                           \
    KIND(CVT, " CVT", "cvt", read_cvt_dir, RULE_TEST(is_geos_convert), ONE, CONTAINERS, "GEOS Convert", "cvt", WHOLE) \
    /* The PC64 header; the letter after the name's last dot gives the type. */                     \
    KIND(P00, " P00", "p00", read_pc64_dir, RULE_PC64('P'), ONE, CONTAINERS, "PC64", "p##", WRAPPED) \
    KIND(S00, " S00", "s00", read_pc64_dir, RULE_PC64('S'), ONE, CONTAINERS, "PC64", "s##", WRAPPED) \
    KIND(U00, " U00", "u00", read_pc64_dir, RULE_PC64('U'), ONE, CONTAINERS, "PC64", "u##", WRAPPED) \
    KIND(R00, " R00", "r00", read_pc64_dir, RULE_PC64('R'), ONE, CONTAINERS, "PC64", "r##", WRAPPED) \
    KIND(D00, " D00", "d00", read_pc64_dir, RULE_PC64('D'), ONE, CONTAINERS, "PC64", "d##", WRAPPED) \
    KIND(PC64_OTHER, "P00?", "pc64", read_pc64_dir, RULE_PC64(0), ONE, CONTAINERS, "PC64", "", WRAPPED) \
    /* A D64 of its size whose format byte is wrong, for the reader to refuse */                    \
    /* when it was named.                                                      */                   \
    RULE(D64, RULE_NAMED_ONLY(is_d64_size))                                                         \
    /* Without a signature of its own, an Arkive is known by its directory    */                    \
    /* agreeing with the file's size: the last try, so that it can take       */                    \
    /* nothing from a kind with a signature.                                  */                    \
    RULE(ARK, RULE_TEST(is_arkive_by_size))                                                         \
    /* Last of all a compressed NIB, whose only signature is the one its    */                      \
    /* stream decodes to.                                                    */                     \
    KIND(NBZ, " NBZ", "nbz", read_nbz_dir, RULE_TEST(is_nbz_image), ONE, DISKS, "NBZ", "nbz", WHOLE) \
    /* A file that no content makes a known kind, by its name alone: a     */                       \
    /* program file as the drive reads it; its reader takes the name too.  */                       \
    KIND(PRG, " PRG", "prg", no_reader, RULE_BY_NAME(is_loose_file), NAMED, CONTAINERS, "program file", "prg seq usr rel", WHOLE) \
    /* A Zipcode four-pack, rebuilt into a 1541 disk by the wrappers. */                            \
    KIND(ZIPCODE, " D64", "zipcode", no_reader, RULE_NONE, PARTS, ZIPCODE, "four-packs", "", WHOLE) \
    /* A Zipcode six-pack, rebuilt into a 35- or 40-track disk, and a       */                      \
    /* file-pack's directory with its parts' lengths; both by the wrappers. */                      \
    KIND(ZIPCODE_SIX, " D64", "zipcode-six", no_reader, RULE_NONE, PARTS, ZIPCODE, "six-packs", "", WHOLE) \
    KIND(ZIPCODE_FILE, "ZIPF", "zipcode-file", read_zipcode_file_alone, RULE_NONE, PARTS, ZIPCODE, "file-packs", "", WHOLE)
