/* The floor of listing a level-0 or level-1 LHA archive: the headers
 * walked in one pass over reads of 1 MiB, a line printed per member with
 * one printf.
 *
 *   lha_floor ARCHIVE
 */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

static unsigned long le(const unsigned char* p, int n) {
    unsigned long v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

static unsigned char buffer[1 << 20];

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return 1;
    static char out[1 << 16];
    setvbuf(stdout, out, _IOFBF, sizeof out);
    printf("Archive: %s\n", argv[1]);
    unsigned long members = 0, total = 0;
    /* The buffer holds the file's bytes from `base` on, `held` of them; a
     * member's data is skipped by moving on, read only when a header lies
     * past what is held. */
    off_t base = 0, at = 0;
    size_t held = 0;
    for (;;) {
        if (at < base || at + 258 > base + (off_t)held) {
            ssize_t n = pread(fd, buffer, sizeof buffer, at);
            if (n <= 0) break;
            base = at;
            held = (size_t)n;
        }
        const unsigned char* h = buffer + (at - base);
        int size = h[0];
        if (size == 0 || (off_t)(at + size + 2) > base + (off_t)held) break;
        /* h[1] is the checksum; the header proper starts at h[2]. */
        const unsigned char* p = h + 2;
        unsigned long packed = le(p + 5, 4), length = le(p + 9, 4), stamp = le(p + 13, 4);
        int name_length = p[19];
        if (name_length > size - 22) break;
        unsigned crc = (unsigned)le(p + 20 + name_length, 2);
        printf("%-16.*s  PRG  %8lu  %4lu  %.5s  %3lu%%  %02lu-%02lu-%02lu  %04X\n", name_length,
               (const char*)p + 20, length, (length + 253) / 254, (const char*)p,
               length ? 100 - packed * 100 / length : 0, (stamp >> 21 & 15), (stamp >> 16 & 31),
               (stamp >> 25) + 80 - 100 * ((stamp >> 25) >= 20), crc);
        ++members;
        total += length;
        at += size + 2 + (off_t)packed;
    }
    printf("*total  %lu  %lu\n", members, total);
    close(fd);
    return 0;
}
