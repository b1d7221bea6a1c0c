// Member buffers from malloc or mapped pages, and the temporary files that
// hold members past them.
#include "wrap/member_store.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A buffer that grows is mapped rather than taken from malloc: a trimmed
// buffer's pages go back to the system at once, where malloc would keep the
// freed blocks of its growth in its thread's arena and every worker would
// stay as large as the largest member it ever held. One sized at once to
// its member, up to this, comes from malloc (the first chunk it read may
// come first): a zip's disk images are of a few sizes, and the block freed
// after one file serves the next file's member without fresh pages.
const size_t malloc_most = size_t{1} << 20;

uint8_t* map_bytes(size_t n) {
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

// The `old` bytes at `bytes` (mapped) in a mapping of `n`; null when memory
// runs out, the old mapping kept. Linux moves the pages instead of copying
// them.
uint8_t* remap_bytes(uint8_t* bytes, size_t old, size_t n) {
#ifdef MREMAP_MAYMOVE
    void* p = mremap(bytes, old, n, MREMAP_MAYMOVE);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
#else
    uint8_t* grown = map_bytes(n);
    if (!grown) return nullptr;
    memcpy(grown, bytes, old);
    munmap(bytes, old);
    return grown;
#endif
}

bool write_all(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

member_buffer::~member_buffer() {
    trim();
    release();
}

room member_buffer::reserve(size_t n, bool declared) {
    if (n <= capacity) return room::made;
    const size_t beyond = n > free_chunk ? n - free_chunk : 0;
    const size_t more = beyond > charged ? beyond - charged : 0;
    if (more > 0 && !budget.take(more)) return room::over_budget;
    uint8_t* grown = grow(n, declared);
    if (!grown) {
        budget.give(more);
        return room::no_memory;
    }
    bytes = grown;
    capacity = n;
    charged += more;
    return room::made;
}

void member_buffer::trim(size_t kept) {
    if (capacity <= free_chunk || capacity <= kept) return;
    release();
    budget.give(charged);
    charged = 0;
}

// The bytes moved into room for `n`; null, the old bytes kept, when memory
// runs out.
uint8_t* member_buffer::grow(size_t n, bool declared) {
    if (!mapped && n <= malloc_most && (declared || !bytes)) {
        return static_cast<uint8_t*>(realloc(bytes, n));
    }
    if (mapped) return remap_bytes(bytes, capacity, n);
    uint8_t* fresh = map_bytes(n);
    if (!fresh) return nullptr;
    if (bytes) {
        memcpy(fresh, bytes, capacity);
        free(bytes);
    }
    mapped = true;
    return fresh;
}

void member_buffer::release() {
    if (mapped) {
        munmap(bytes, capacity);
    } else {
        free(bytes);
    }
    bytes = nullptr;
    capacity = 0;
    mapped = false;
}

spilled_member::~spilled_member() {
    if (fd >= 0) close(fd);
}

bool spilled_member::append(const uint8_t* data, size_t n) {
    if (!write_all(fd, data, n)) return false;
    size += n;
    return true;
}

bool open_temporary(spilled_member& file) {
    FILE* temporary = tmpfile();
    if (!temporary) return false;
    file.fd = dup(fileno(temporary));
    fclose(temporary);
    file.size = 0;
    return file.fd >= 0;
}

bool read_spilled(const spilled_member& file, uint64_t at, uint8_t* data, size_t n) {
    while (n > 0) {
        const ssize_t got = pread(file.fd, data, n, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        at += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool held_member::spill(member_buffer& buffer) {
    if (!open_temporary(file) || !file.append(buffer.bytes, n)) return false;
    n = 0;
    buffer.trim();
    return true;
}
