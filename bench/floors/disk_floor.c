/* The floor of listing D64 and D81 images: each image read in one read,
 * its directory chain walked and every file's sector chain followed to
 * count its blocks, a line printed per file. No checks beyond the bounds.
 *
 *   disk_floor d64|d81 IMAGE...
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static unsigned char image[819200];

/* Sectors before each track (1-based), of a 40-track 1541 or an 80-track 1581. */
static long before[82];
static int tracks;

static long offset_of(int track, int sector) {
    if (track < 1 || track > tracks) return -1;
    return (before[track] + sector) * 256L;
}

static void layout(int d81) {
    tracks = d81 ? 80 : 40;
    before[1] = 0;
    for (int t = 1; t <= tracks; ++t) {
        int n = d81 ? 40 : t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17;
        before[t + 1] = before[t] + n;
    }
}

static int chain_blocks(long size, int track, int sector) {
    int blocks = 0;
    while (track != 0 && blocks < 3200) {
        long at = offset_of(track, sector);
        if (at < 0 || at + 256 > size) break;
        ++blocks;
        track = image[at];
        sector = image[at + 1];
    }
    return blocks;
}

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    int d81 = strcmp(argv[1], "d81") == 0;
    layout(d81);
    for (int i = 2; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY);
        if (fd < 0) continue;
        long size = read(fd, image, sizeof image);
        close(fd);
        if (size <= 0) continue;
        printf("Archive: %s\n", argv[i]);
        int track = d81 ? 40 : 18, sector = d81 ? 3 : 1, steps = 0;
        while (track != 0 && steps++ < 200) {
            long at = offset_of(track, sector);
            if (at < 0 || at + 256 > size) break;
            for (int e = 0; e < 8; ++e) {
                const unsigned char* entry = image + at + 32 * e;
                if ((entry[2] & 7) == 0) continue;
                char name[17];
                memcpy(name, entry + 5, 16);
                name[16] = 0;
                for (int k = 0; k < 16; ++k) if ((unsigned char)name[k] == 0xA0) name[k] = ' ';
                printf("%s  PRG  %5u  %5d\n", name, entry[30] | entry[31] << 8,
                       chain_blocks(size, entry[3], entry[4]));
            }
            track = image[at];
            sector = image[at + 1];
        }
    }
    return 0;
}
