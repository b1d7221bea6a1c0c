// Kind detection from a disk image's size and format byte, the first 32
// bytes of a file (and, for PC64 containers, the name), and dispatch to the
// readers.
#include "detect/detect.h"

#include <cstdint>
#include <cstring>

#include "formats/ark.h"
#include "formats/disk_geometry.h"
#include "formats/nib.h"
#include "formats/readers.h"
#include "io/input.h"

namespace {

const size_t probe_size = 32;

struct signature {
    size_t offset;
    const char* bytes;
    size_t length;
    archive_kind kind;
};

#define SIG(offset, text, kind) {offset, text, sizeof(text) - 1, kind}

// The BASIC lines in front of a self-dissolving archive's 6502 code: SYS
// with its address, the end of the line and the program's zero link.
const signature sys_2063 = SIG(6, "\x9E(2063)\0\0\0", KIND_UNKNOWN);
const signature sys_7183 = SIG(6, "\x9E(7183)\0\0\0", KIND_UNKNOWN);

// The three C64 stubs, told apart by their first instructions. The tests are
// independent and the last match wins.
const signature c64_stubs[] = {
    SIG(18, "\x85\xFD\xA9", KIND_SDA_C64_A),
    SIG(28, "\x85\x2F\xA9", KIND_SDA_C64_B),
    SIG(23, "\x8D\x21\xD0\x4C", KIND_SDA_C64_C),
};

const signature c128_stub = SIG(16, "\x4C", KIND_SDA_C128);

// Every other content signature, in the order in which they are tried: the
// first match settles the kind. The ARC magic byte comes first, so it wins
// over the later and longer texts.
const signature content_signatures[] = {
    SIG(0, "\x02", KIND_ARC),
    // POKE 20,0:IF PEEK(2 -- the LHA self-extractor's BASIC line.
    SIG(6, "\x97" "20,0:\x8B\xC2(2", KIND_LHA_SFX),
    SIG(2, "-lh", KIND_LHA),
    SIG(0, " 1   LYNX ", KIND_LYNX),
    // Line 10: POKE 53280,0:POKE 53281,0:POKE 646,PEEK( -- the Lynx loader.
    SIG(4, "\x0A\x00\x97" "53280,0:\x97" "53281,0:\x97" "646,\xC2(", KIND_LYNX_BASIC),
    SIG(0, "C64 tape image file", KIND_T64),
    // Most tape images in circulation carry one of these two instead.
    SIG(0, "C64S tape image file", KIND_T64),
    SIG(0, "C64S tape file", KIND_T64),
    SIG(0, "CBM", KIND_D64),
    SIG(0, "\x43\x15\x41\x64", KIND_X64),
    SIG(0, "GCR-1541", KIND_G64),
    SIG(0, "MNIB-1541-RAW", KIND_NIB),
};

const signature pc64_header = SIG(0, "C64File\0", KIND_PC64_OTHER);

// The first byte of an Arkive of two records, and of every C64 ARC.
const uint8_t arkive_of_two = 0x02;

#undef SIG

bool matches(const uint8_t* probe, const signature& sig) {
    return memcmp(probe + sig.offset, sig.bytes, sig.length) == 0;
}

// The type letter after the last '.' of the whole name, directory included.
archive_kind pc64_kind(const char* name) {
    const char* dot = name ? strrchr(name, '.') : nullptr;
    if (!dot) return KIND_PC64_OTHER;
    char letter = dot[1];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    switch (letter) {
        case 'P': return KIND_P00;
        case 'S': return KIND_S00;
        case 'U': return KIND_U00;
        case 'R': return KIND_R00;
        case 'D': return KIND_D00;
        default: return KIND_PC64_OTHER;
    }
}

bool has_size_of(const disk_geometry& g, long size) {
    for (long image_size : g.sizes) {
        if (image_size != 0 && size == image_size) return true;
    }
    return false;
}

// Most disk images carry no signature: a file of an image's size whose
// header sector holds the drive's format byte is that drive's image. This
// comes before the signatures, which a disk's first sector may happen to
// match (a link to track 2 is the ARC byte).
archive_kind disk_kind_by_size(input& in) {
    const long size = input_size(in);
    // The position stays behind the probe, as for every other test.
    const uint32_t position = read_position(in);
    archive_kind kind = KIND_UNKNOWN;
    for (const disk_geometry& g : disk_geometries) {
        if (!has_size_of(g, size)) continue;
        disk_layout layout;
        make_disk_layout(g, layout);
        uint8_t format = 0;
        if (seek_to(in, ts_offset(layout, g.header_track, g.header_sector) + 2) &&
            read_exact(in, &format, 1) && format == g.format_byte) {
            kind = g.image_kind;
            break;
        }
    }
    seek_to(in, position);
    return kind;
}


}  // namespace

archive_kind probe_kind(input& in, const char* name) {
    uint8_t probe[probe_size];
    if (!read_exact(in, probe, probe_size)) return KIND_UNKNOWN;
    const archive_kind disk = disk_kind_by_size(in);
    if (disk != KIND_UNKNOWN) return disk;

    // A self-dissolving archive is settled by its BASIC line and stub alone;
    // a stub of no known variant is no archive lumbo can list.
    if (matches(probe, sys_2063)) {
        archive_kind kind = KIND_UNKNOWN;
        for (const signature& stub : c64_stubs) {
            if (matches(probe, stub)) kind = stub.kind;
        }
        return kind;
    }
    if (matches(probe, sys_7183)) {
        return matches(probe, c128_stub) ? KIND_SDA_C128 : KIND_UNKNOWN;
    }
    // An Arkive of two records begins with the ARC magic byte; its records'
    // type bytes have bit 7 set where an ARC's method byte never has.
    if (probe[0] == arkive_of_two && is_arkive(in)) return KIND_ARK;
    for (const signature& sig : content_signatures) {
        if (matches(probe, sig)) return sig.kind;
    }
    if (matches(probe, pc64_header)) return pc64_kind(name);
    // A D64 of its size whose format byte is wrong, for the reader to refuse.
    if (has_size_of(disk_geometries[0], input_size(in))) return KIND_D64;
    // Without a signature of its own, an Arkive is known by its directory
    // agreeing with the file's size: tried after the signatures, so that it
    // can take nothing from a kind with one.
    if (is_arkive(in)) return KIND_ARK;
    // Last of all a compressed NIB, whose only signature is the one its
    // stream decodes to.
    if (is_nbz(in)) return KIND_NBZ;
    return KIND_UNKNOWN;
}

void tell_unknown_kind(listing_output& out) {
    out.message(nullptr, "Not a known Commodore archive");
}

archive_kind detect_kind(input& in, const char* name, listing_output& out) {
    const archive_kind kind = probe_kind(in, name);
    if (kind == KIND_UNKNOWN) tell_unknown_kind(out);
    return kind;
}

int list_kind(input& in, archive_kind kind, const char* name, bool last, listing_output& out) {
    out.begin_file(name);
    int status = 3;
    if (kind == KIND_UNKNOWN) {
        tell_unknown_kind(out);
    } else {
        listing_summary summary{};
        out.header();
        status = list_directory(in, kind, summary, out);
        out.totals(kind, summary);
    }
    out.end_file(kind, status, last);
    return status;
}

int list_directory(input& in, archive_kind kind, listing_summary& summary,
                   listing_output& out) {
    switch (kind) {
        case KIND_ARC:
        case KIND_SDA_C64_A:
        case KIND_SDA_C64_B:
        case KIND_SDA_C64_C:
        case KIND_SDA_C128:
            return read_arc_dir(in, kind, summary, out);
        case KIND_LHA_SFX:
        case KIND_LHA:
            return read_lha_dir(in, kind, summary, out);
        case KIND_LYNX:
        case KIND_LYNX_BASIC:
            return read_lynx_dir(in, kind, summary, out);
        case KIND_T64:
            return read_t64_dir(in, kind, summary, out);
        case KIND_D64:
        case KIND_X64:
        case KIND_D71:
        case KIND_D81:
        case KIND_D80:
        case KIND_D82:
        case KIND_G64:
            return read_disk_dir(in, kind, summary, out);
        case KIND_P00:
        case KIND_S00:
        case KIND_U00:
        case KIND_R00:
        case KIND_D00:
        case KIND_PC64_OTHER:
            return read_pc64_dir(in, kind, summary, out);
        case KIND_ARK:
            return read_ark_dir(in, kind, summary, out);
        case KIND_NIB:
            return read_nib_dir(in, kind, summary, out);
        case KIND_NBZ:
            return read_nbz_dir(in, kind, summary, out);
        default:
            return 3;
    }
}
