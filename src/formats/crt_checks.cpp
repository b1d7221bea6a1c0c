// CRT checks: two packets for one bank and load address, of which a
// cartridge can show only one, and bytes after the last packet (VICE's own
// EasyFlash test cartridge has 12), which are no damage but worth a note.
#include "formats/crt_checks.h"

#include "listing/problems.h"

void crt_checks::packet(uint16_t bank, uint16_t load, uint64_t offset) {
    if (!on_) return;
    if (seen_.insert(uint32_t{bank} << 16 | load).second) return;
    check_problem p(CHECK_CRT_OVERLAP);
    p.bank = bank;
    p.address = load;
    p.offset = static_cast<int64_t>(offset);
    out_.problem(p);
}

void crt_checks::trailing(uint64_t offset, uint64_t count) {
    if (!on_) return;
    check_problem p(CHECK_CRT_TRAILING);
    p.count = static_cast<int64_t>(count);
    p.offset = static_cast<int64_t>(offset);
    out_.problem(p);
}
