// zlib computes the CRC32 and nettle the MD5 and SHA-1.
#include "io/data_hash.h"

#include <zlib.h>

namespace {

void to_hex(const uint8_t* digest, size_t n, char* text) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 0x0F];
    }
    text[2 * n] = '\0';
}

}  // namespace

data_hash::data_hash() { start(); }

void data_hash::start() {
    crc_ = crc32_z(0, nullptr, 0);
    md5_init(&md5_);
    sha1_init(&sha1_);
    fed_ = 0;
}

void data_hash::update(const uint8_t* bytes, size_t n) {
    if (n == 0) return;
    crc_ = crc32_z(crc_, bytes, n);
    md5_update(&md5_, n, bytes);
    sha1_update(&sha1_, n, bytes);
    fed_ += n;
}

void data_hash::finish(data_digests& out) {
    const uint8_t crc[4] = {
        static_cast<uint8_t>(crc_ >> 24), static_cast<uint8_t>(crc_ >> 16),
        static_cast<uint8_t>(crc_ >> 8), static_cast<uint8_t>(crc_)};
    to_hex(crc, sizeof crc, out.crc32);
    uint8_t digest[SHA1_DIGEST_SIZE];
    md5_digest(&md5_, MD5_DIGEST_SIZE, digest);
    to_hex(digest, MD5_DIGEST_SIZE, out.md5);
    sha1_digest(&sha1_, SHA1_DIGEST_SIZE, digest);
    to_hex(digest, SHA1_DIGEST_SIZE, out.sha1);
    start();
}
