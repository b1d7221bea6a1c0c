// CRT cartridge images: a header naming the machine and the cartridge's
// hardware, then CHIP packets, each one ROM, RAM or Flash chip (or one bank
// of it) with its data, to the end of the file. Every number is big-endian.
//
// Header (offset 0)                   CHIP packet (at the header length, then
//   0x00  16  signature text          one packet length further on each)
//   0x10   4  header length             0   4  "CHIP"
//   0x14   1  major version             4   4  packet length, 16 + data
//   0x15   1  minor version             8   2  chip type (0 ROM, 1 RAM, 2 Flash)
//   0x16   2  hardware type            10   2  bank
//   0x18   1  EXROM line level         12   2  load address
//   0x19   1  GAME line level          14   2  image size
//   0x1A   1  hardware sub-type        16      the image
//   0x1B   5  not read
//   0x20  32  name, zero-padded
#include "formats/cbm.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "formats/crt_checks.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "io/bytes.h"
#include "io/input.h"
#include "listing/messages.h"
#include "listing/status.h"

namespace {

const size_t signature_size = 16;
const size_t header_length_field = 0x10;
const size_t header_major = 0x14;
const size_t header_minor = 0x15;
const size_t header_hardware = 0x16;
const size_t header_exrom = 0x18;
const size_t header_game = 0x19;
const size_t header_subtype = 0x1A;
const size_t header_name = 0x20;
const size_t header_size = 0x40;

// Real files say 0x20 or 0x40 in the length field, yet all of them hold
// the whole 64-byte header: emulators start the packets at 0x40 at least.
const uint32_t least_header_length = 0x20;

const size_t packet_header_size = 16;
const size_t packet_length = 4;
const size_t packet_chip_type = 8;
const size_t packet_bank = 10;
const size_t packet_load = 12;
const size_t packet_image_size = 14;
const char packet_signature[] = "CHIP";
// A chip is seen in the 64 KB the processor addresses.
const uint32_t address_space = 0x10000;

// The published names of the hardware types, numbered per machine (the
// table kept with the CRT format's description and by the emulators that
// read it).
const char* const c64_hardware[] = {
    "Normal cartridge",
    "Action Replay",
    "KCS Power Cartridge",
    "Final Cartridge III",
    "Simons' BASIC",
    "Ocean type 1",
    "Expert Cartridge",
    "Fun Play, Power Play",
    "Super Games",
    "Atomic Power",
    "Epyx Fastload",  // 10
    "Westermann Learning",
    "Rex Utility",
    "Final Cartridge I",
    "Magic Formel",
    "C64 Game System, System 3",
    "Warp Speed",
    "Dinamic",
    "Zaxxon / Super Zaxxon (Sega)",
    "Magic Desk, Domark, HES Australia",
    "Super Snapshot V5",  // 20
    "Comal-80",
    "Structured BASIC",
    "Ross",
    "Dela EP64",
    "Dela EP7x8",
    "Dela EP256",
    "Rex EP256",
    "Mikro Assembler",
    "Final Cartridge Plus",
    "Action Replay 4",  // 30
    "Stardos",
    "EasyFlash",
    "EasyFlash Xbank",
    "Capture",
    "Action Replay 3",
    "Retro Replay",
    "MMC64",
    "MMC Replay",
    "IDE64",
    "Super Snapshot V4",  // 40
    "IEEE-488",
    "Game Killer",
    "Prophet64",
    "EXOS",
    "Freeze Frame",
    "Freeze Machine",
    "Snapshot64",
    "Super Explode V5.0",
    "Magic Voice",
    "Action Replay 2",  // 50
    "MACH 5",
    "Diashow-Maker",
    "Pagefox",
    "Kingsoft",
    "Silverrock 128K Cartridge",
    "Formel 64",
    "RGCD",
    "RR-Net MK3",
    "EasyCalc",
    "GMod2",  // 60
    "MAX Basic",
    "GMod3",
    "ZIPP-CODE 48",
    "Blackbox V8",
    "Blackbox V3",
    "Blackbox V4",
    "REX RAM-Floppy",
    "BIS-Plus",
    "SD-BOX",
    "MultiMAX",  // 70
    "Blackbox V9",
    "Lt. Kernal Host Adaptor",
    "RAMLink",
    "H.E.R.O.",
    "IEEE Flash! 64",
    "Turtle Graphics II",
    "Freeze Frame MK2",
};

const char* const c128_hardware[] = {"Generic cartridge", "Warpspeed128"};

const char* const vic20_hardware[] = {
    "Generic cartridge", "Mega-Cart", "Behr Bonz", "Vic Flash Plugin", "UltiMem",
    "Final Expansion",
};

const char* const other_hardware[] = {"Generic cartridge"};

// The hardware of a type that the sub-type byte tells apart, by type and
// sub-type; any other sub-type of the type is the type's own hardware.
struct hardware_variant {
    uint16_t type;
    uint8_t subtype;
    const char* name;
};

const hardware_variant c64_variants[] = {
    {36, 1, "Nordic Replay"},
    {57, 1, "Hucky"},
};

const hardware_variant c128_variants[] = {
    {1, 1, "Warpspeed128, REU support"},
    {1, 2, "Warpspeed128, REU support, with I/O and ROM banking"},
};

struct cartridge_machine {
    const char* signature;  // signature_size bytes, blank-padded
    const char* const* hardware;
    size_t hardware_count;
    const hardware_variant* variants;
    size_t variant_count;
};

template <typename T, size_t n>
constexpr size_t count_of(const T (&)[n]) {
    return n;
}

const cartridge_machine machines[] = {
    {"C64 CARTRIDGE   ", c64_hardware, count_of(c64_hardware), c64_variants,
     count_of(c64_variants)},
    {"C128 CARTRIDGE  ", c128_hardware, count_of(c128_hardware), c128_variants,
     count_of(c128_variants)},
    {"CBM2 CARTRIDGE  ", other_hardware, count_of(other_hardware), nullptr, 0},
    {"VIC20 CARTRIDGE ", vic20_hardware, count_of(vic20_hardware), nullptr, 0},
    {"PLUS4 CARTRIDGE ", other_hardware, count_of(other_hardware), nullptr, 0},
};

const cartridge_machine* machine_of(const uint8_t* header) {
    for (const cartridge_machine& m : machines) {
        if (memcmp(header, m.signature, signature_size) == 0) return &m;
    }
    return nullptr;
}

const char* chip_type_name(uint16_t type) {
    switch (type) {
        case 0: return "ROM";
        case 1: return "RAM";
        case 2: return "FLA";
        default: return "???";
    }
}

// The published name of the hardware, null for a type of no known name.
const char* hardware_name(const cartridge_machine& machine, uint16_t type, uint8_t subtype) {
    for (size_t i = 0; i < machine.variant_count; ++i) {
        const hardware_variant& v = machine.variants[i];
        if (v.type == type && v.subtype == subtype) return v.name;
    }
    return type < machine.hardware_count ? machine.hardware[type] : nullptr;
}

void read_facts(const uint8_t* header, const cartridge_machine& machine,
                cartridge_facts& facts) {
    facts.present = true;
    const uint8_t* name = header + header_name;
    const void* zero = memchr(name, 0, cartridge_name_capacity);
    facts.name_length = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - name)
                             : cartridge_name_capacity;
    memcpy(facts.name, name, facts.name_length);
    facts.hardware_type = be16(header + header_hardware);
    facts.hardware = hardware_name(machine, facts.hardware_type, header[header_subtype]);
    facts.exrom = header[header_exrom];
    facts.game = header[header_game];
}

// Whether the n bytes (fewer than a packet's header at the end of the
// file) begin as a packet does.
bool begins_packet(const uint8_t* bytes, size_t n) {
    const size_t signature = sizeof packet_signature - 1;
    return memcmp(bytes, packet_signature, n < signature ? n : signature) == 0;
}

// A packet is refused when it cannot hold its own header, its image does
// not fit in it or in the address space, or the file ends inside it.
bool packet_holds(const uint8_t* packet, uint64_t offset, uint64_t file_size) {
    if (memcmp(packet, packet_signature, sizeof packet_signature - 1) != 0) return false;
    const uint32_t length = be32(packet + packet_length);
    if (length < packet_header_size) return false;
    const uint32_t size = be16(packet + packet_image_size);
    if (size > length - packet_header_size) return false;
    if (uint32_t{be16(packet + packet_load)} + size > address_space) return false;
    return offset + length <= file_size;
}

}  // namespace

verdict is_cartridge(const probe_view& v, const kind_rule&) {
    static_assert(header_length_field + 4 <= probe_size, "the probe holds the header length");
    return machine_of(v.probe) != nullptr &&
                   be32(v.probe + header_length_field) >= least_header_length
               ? VERDICT_YES
               : VERDICT_NO;
}

int read_crt_dir(input& in, archive_kind, listing_summary& summary, listing_output& out) {
    summary = listing_summary{};
    uint8_t header[header_size];
    if (!read_at(in, 0, header, header_size)) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    const cartridge_machine* machine = machine_of(header);
    if (!machine) return STATUS_UNSUPPORTED;
    read_facts(header, *machine, summary.cartridge);
    summary.version = whole_major_minor_version(header[header_major], header[header_minor]);
    out.archive_header(summary);

    const long size = input_size(in);
    if (size < 0) {
        report_io_failure(in, out);
        return STATUS_READ_FAILED;
    }
    const uint64_t file_size = static_cast<uint64_t>(size);
    const uint32_t declared = be32(header + header_length_field);
    uint64_t offset = declared > header_size ? declared : header_size;

    // Each packet moves the walk at least 16 bytes on, and it stops at the
    // end of the file.
    int status = STATUS_LISTED;
    uint8_t packet[packet_header_size];
    crt_checks checks(out);
    while (offset < file_size) {
        const uint64_t left = file_size - offset;
        const size_t n = left < packet_header_size ? static_cast<size_t>(left) : packet_header_size;
        if (!read_at(in, offset, packet, n)) {
            report_io_failure(in, out);
            return STATUS_READ_FAILED;
        }
        // Bytes after the last packet, too few for one and not beginning
        // as one, are no damage (VICE's EasyFlash test cartridge has 12).
        if (n < packet_header_size && !begins_packet(packet, n)) {
            checks.trailing(offset, left);
            break;
        }
        if (n < packet_header_size || !packet_holds(packet, offset, file_size)) {
            status = STATUS_READ_FAILED;
            break;
        }
        checks.packet(be16(packet + packet_bank), be16(packet + packet_load), offset);
        char name[24];
        snprintf(name, sizeof name, "BANK %03u $%04X", unsigned{be16(packet + packet_bank)},
                 unsigned{be16(packet + packet_load)});
        listing_entry e;
        e.raw_name = reinterpret_cast<const uint8_t*>(name);
        e.raw_length = strlen(name);
        e.type = chip_type_name(be16(packet + packet_chip_type));
        e.length = be16(packet + packet_image_size);
        e.blocks = static_cast<uint16_t>(blocks_rounded_up(e.length));
        e.now = e.blocks;
        data_digests digests;
        digest_span(in, offset + packet_header_size, e.length, out, e, digests);
        emit_entry(out, e);
        count_entry(summary, e.length, e.blocks, e.now);
        offset += be32(packet + packet_length);
    }
    // Packets start where the header says, and a header that claims more
    // than the file holds is damaged too.
    if (offset > file_size) status = STATUS_READ_FAILED;
    if (status != STATUS_LISTED) tell_damaged_cartridge(out);
    return status;
}
