/* The floor of listing TAP files: each file read whole, the pilot tone
 * passed over 16 pulses at a time, the bytes the ROM saver writes framed
 * from their pulses, and a line printed per header block.
 *
 *   tap_floor FILE...
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static unsigned char tape[4 << 20];

/* Short, medium, long or none, by the pulse's stored length; and for each
 * two stored pulses, the bit they make (0 for S M, 1 for M S) or 2. */
static unsigned char classes[256];
static unsigned char bits[65536];

static void make_tables(void) {
    for (int v = 0; v < 256; ++v) classes[v] = v < 0x24 || v > 0x64 ? 3 : v < 0x37 ? 0 : v < 0x4A ? 1 : 2;
    for (int pair = 0; pair < 65536; ++pair) {
        int a = classes[pair & 0xFF], b = classes[pair >> 8];
        bits[pair] = a == 0 && b == 1 ? 0 : a == 1 && b == 0 ? 1 : 2;
    }
}

/* A byte framed at p (20 pulses: the mark, 8 bits and parity), or -1. */
static int frame(const unsigned char* p) {
    if (classes[p[0]] != 2 || classes[p[1]] != 1) return -1;
    unsigned value = 0, broken = 0;
    for (int k = 0; k < 9; ++k) {
        unsigned bit = bits[p[2 + 2 * k] | p[3 + 2 * k] << 8];
        value |= (bit & 1) << k;
        broken |= bit;
    }
    return broken & 2 ? -1 : (int)(value & 0xFF);
}

int main(int argc, char** argv) {
    static unsigned char pilot[16];
    make_tables();
    for (int i = 1; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY);
        if (fd < 0) continue;
        long size = read(fd, tape, sizeof tape);
        close(fd);
        if (size < 20) continue;
        printf("Archive: %s\n", argv[i]);
        long at = 20;
        while (at + 200 < size) {
            /* The pilot: runs of one short pulse, 16 at a time. */
            memset(pilot, tape[at], sizeof pilot);
            while (at + 16 < size && classes[tape[at]] == 0 && memcmp(tape + at, pilot, 16) == 0) at += 16;
            int first = frame(tape + at);
            if (first != 0x89) {
                ++at;
                continue;
            }
            at += 9 * 20;
            int type = frame(tape + at);
            if (type >= 1 && type <= 5) {
                char name[17];
                for (int k = 0; k < 16; ++k) {
                    int c = frame(tape + at + 20 * (5 + k));
                    name[k] = c > 0 ? (char)c : ' ';
                }
                name[16] = 0;
                printf("%s  PRG\n", name);
            }
            /* Past the block's bytes to the next pilot. */
            while (at + 20 < size && frame(tape + at) >= 0) at += 20;
        }
    }
    return 0;
}
