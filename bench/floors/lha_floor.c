/* The floor of listing a level-0 or level-1 LHA archive: the headers
 * walked in one pass over buffered reads, a line printed per member with
 * one printf.
 *
 *   lha_floor ARCHIVE
 */
#include <stdio.h>
#include <string.h>

static unsigned long le(const unsigned char* p, int n) {
    unsigned long v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    FILE* f = fopen(argv[1], "rb");
    if (!f) return 1;
    static char out[1 << 16];
    setvbuf(stdout, out, _IOFBF, sizeof out);
    printf("Archive: %s\n", argv[1]);
    unsigned char h[258];
    unsigned long members = 0, total = 0;
    for (;;) {
        int size = fgetc(f);
        if (size <= 0) break;
        if (fread(h, 1, (size_t)size + 1, f) != (size_t)size + 1) break;
        /* h[0] is the checksum; the header proper starts at h[1]. */
        const unsigned char* p = h + 1;
        unsigned long packed = le(p + 5, 4), length = le(p + 9, 4), stamp = le(p + 13, 4);
        int name_length = p[19];
        if (name_length > size - 22) break;
        char name[256];
        memcpy(name, p + 20, (size_t)name_length);
        name[name_length] = 0;
        unsigned crc = (unsigned)le(p + 20 + name_length, 2);
        printf("%-16.16s  PRG  %8lu  %4lu  %.5s  %3lu%%  %02lu-%02lu-%02lu  %04X\n", name, length,
               (length + 253) / 254, (const char*)p, length ? 100 - packed * 100 / length : 0,
               (stamp >> 21 & 15), (stamp >> 16 & 31), (stamp >> 25) + 80 - 100 * ((stamp >> 25) >= 20),
               crc);
        ++members;
        total += length;
        if (fseek(f, (long)packed, SEEK_CUR) != 0) break;
    }
    printf("*total  %lu  %lu\n", members, total);
    fclose(f);
    return 0;
}
