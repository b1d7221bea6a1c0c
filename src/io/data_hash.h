// The CRC32, MD5 and SHA-1 of one stream of bytes. Each byte is fed once
// to all three; the states are plain fields, so a hash lives wherever its
// owner does and needs no heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include <nettle/md5.h>
#include <nettle/sha1.h>

// Lower-case hex digits and a terminator.
const size_t crc32_text_size = 2 * 4 + 1;
const size_t md5_text_size = 2 * MD5_DIGEST_SIZE + 1;
const size_t sha1_text_size = 2 * SHA1_DIGEST_SIZE + 1;

struct data_digests {
    char crc32[crc32_text_size];
    char md5[md5_text_size];
    char sha1[sha1_text_size];
};

class data_hash {
public:
    data_hash();

    void update(const uint8_t* bytes, size_t n);

    // The three digests of every byte fed since the start or the last
    // finish; the hash starts afresh after it.
    void finish(data_digests& out);

    uint64_t bytes_fed() const { return fed_; }

private:
    void start();

    unsigned long crc_;
    md5_ctx md5_;
    sha1_ctx sha1_;
    uint64_t fed_;
};
