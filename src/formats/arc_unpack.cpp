// The C64 ARC methods, unpacked as a pipeline: a source of symbols (the
// bytes, Huffman codes or LZW codes), then the run-length step, then the
// checksum and the sink. Every table is a fixed array of the call, every
// read is bounded by the packed data, and every output by the length.
#include "formats/arc_unpack.h"

#include "io/bytes.h"

namespace {

const size_t base_header_size = 11;
const size_t extended_header_size = 3;
const uint8_t packed_run_marker_default = 0xFE;

// Reads bytes and bits from the packed data; past its end it gives zeros
// and remembers that it ran out.
struct bit_reader {
    const uint8_t* data;
    size_t size;
    size_t position;
    unsigned bits;  // the byte's bits left, above a 1 that marks their end
    bool ran_out;

    uint8_t byte() {
        if (position == size) {
            ran_out = true;
            return 0;
        }
        return data[position++];
    }

    unsigned bit() {
        bits >>= 1;
        if (bits == 1) bits = unsigned{byte()} | 0x100;
        return bits & 1;
    }

    // `width` bits, the first read the highest.
    uint32_t high_first(int width) {
        uint32_t value = 0;
        while (width-- > 0) value = value << 1 | bit();
        return value;
    }
};

enum symbol_status { SYMBOL_OK, SYMBOL_END, SYMBOL_SHORT, SYMBOL_DAMAGED };

// Huffman codes are at most 23 bits long: longer ones are never matched.
const int longest_code = 23;
const int code_length_bits = 5;
const int code_length_limit = 24;
const int symbol_count = 256;
// Each code adds at most one node per bit beyond the root.
const int huffman_node_count = 1 + symbol_count * longest_code;

// A binary tree of the codes: a child of 0 is no code, a negative child is
// the leaf of symbol -1 - child.
struct huffman_tree {
    int16_t child[huffman_node_count][2];
    int nodes;

    // Shorter codes are placed first and win over any longer code they are
    // the beginning of; of two equal codes, the first byte value wins.
    void add(uint32_t code, int length, int symbol) {
        int node = 0;
        for (int i = 0; i < length; ++i) {
            int16_t& next = child[node][(code >> i) & 1];
            if (next < 0) return;
            if (i == length - 1) {
                if (next == 0) next = static_cast<int16_t>(-1 - symbol);
                return;
            }
            if (next == 0) {
                child[nodes][0] = child[nodes][1] = 0;
                next = static_cast<int16_t>(nodes++);
            }
            node = next;
        }
    }
};

bool read_huffman_table(bit_reader& in, huffman_tree& tree) {
    uint32_t codes[symbol_count];
    uint8_t lengths[symbol_count];
    for (int symbol = 0; symbol < symbol_count; ++symbol) {
        uint32_t length = 0;
        for (int i = 0; i < code_length_bits; ++i) length |= in.bit() << i;
        if (length > code_length_limit) return false;
        uint32_t code = 0;
        for (uint32_t i = 0; i < length; ++i) code |= uint32_t{in.bit()} << i;
        lengths[symbol] = static_cast<uint8_t>(length);
        codes[symbol] = code;
    }
    if (in.ran_out) return false;
    tree.child[0][0] = tree.child[0][1] = 0;
    tree.nodes = 1;
    for (int length = 1; length <= longest_code; ++length) {
        for (int symbol = 0; symbol < symbol_count; ++symbol) {
            if (lengths[symbol] == length) tree.add(codes[symbol], length, symbol);
        }
    }
    return true;
}

symbol_status huffman_symbol(bit_reader& in, const huffman_tree& tree, uint8_t& out) {
    int node = 0;
    for (;;) {
        const int16_t next = tree.child[node][in.bit()];
        if (in.ran_out) return SYMBOL_SHORT;
        if (next == 0) return SYMBOL_DAMAGED;
        if (next < 0) {
            out = static_cast<uint8_t>(-1 - next);
            return SYMBOL_OK;
        }
        node = next;
    }
}

const uint32_t lzw_end_code = 256;
const uint32_t lzw_reserved_code = 257;
const uint32_t lzw_first_free = 258;
const uint32_t lzw_table_size = 4096;
const int lzw_widest = 12;

struct lzw_state {
    uint16_t prefix[lzw_table_size];
    uint8_t last[lzw_table_size];
    // A string is at most one byte per table entry long.
    uint8_t stack[lzw_table_size];
    uint32_t depth;
    uint32_t codes;  // table entries in use
    uint32_t previous;
    uint8_t first;  // the first byte of the previous string
    bool started;
    int width;
    uint32_t width_codes;  // codes of the current width still to come
    uint32_t next_width_codes;

    void start() {
        depth = 0;
        codes = lzw_first_free;
        started = false;
        width = 9;
        // The two reserved codes count against the first width.
        width_codes = 254;
        next_width_codes = 512;
    }

    uint32_t code(bit_reader& in) {
        const uint32_t c = in.high_first(width);
        if (width < lzw_widest && --width_codes == 0) {
            ++width;
            width_codes = next_width_codes;
            next_width_codes <<= 1;
        }
        return c;
    }
};

symbol_status lzw_symbol(bit_reader& in, lzw_state& z, uint8_t& out) {
    if (z.depth > 0) {
        out = z.stack[--z.depth];
        return SYMBOL_OK;
    }
    const uint32_t code = z.code(in);
    if (in.ran_out) return SYMBOL_SHORT;
    if (code == lzw_end_code) return SYMBOL_END;
    if (!z.started) {
        if (code > 0xFF) return SYMBOL_DAMAGED;
        z.started = true;
        z.previous = code;
        z.first = static_cast<uint8_t>(code);
        out = z.first;
        return SYMBOL_OK;
    }
    if (code == lzw_reserved_code || code > z.codes) return SYMBOL_DAMAGED;
    // A code one past the table is the previous string and its own first
    // byte. Each entry's prefix is an earlier entry, so the walk ends.
    uint32_t walk = code;
    if (code == z.codes) {
        z.stack[z.depth++] = z.first;
        walk = z.previous;
    }
    while (walk > 0xFF) {
        z.stack[z.depth++] = z.last[walk];
        walk = z.prefix[walk];
    }
    z.first = static_cast<uint8_t>(walk);
    if (z.codes < lzw_table_size) {
        z.prefix[z.codes] = static_cast<uint16_t>(z.previous);
        z.last[z.codes] = z.first;
        ++z.codes;
    }
    z.previous = code;
    out = z.first;
    return SYMBOL_OK;
}

// The bytes the sink gets, gathered into chunks, and their checksum.
struct unpacked_output {
    arc_sink_fn sink;
    void* ctx;
    bool version_one;
    uint8_t position;  // of the last byte, modulo 256, for version 2's sum
    uint16_t check;
    uint32_t length;
    bool stopped;
    size_t held;
    uint8_t chunk[arc_chunk_size];

    void put(uint8_t byte, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            if (version_one) {
                check = static_cast<uint16_t>(check + byte);
            } else {
                ++position;
                check = static_cast<uint16_t>(check + (byte ^ position));
            }
            chunk[held++] = byte;
            if (held == arc_chunk_size) flush();
        }
        length += count;
    }

    void flush() {
        if (held > 0 && !stopped && !sink(chunk, held, ctx)) stopped = true;
        held = 0;
    }
};

// One member's symbols, from whichever source its method reads.
struct symbol_source {
    uint8_t method;
    bit_reader in;
    union {
        huffman_tree tree;
        lzw_state lzw;
    };

    symbol_status next(uint8_t& out) {
        switch (method) {
        case ARC_STORED:
        case ARC_PACKED:
            out = in.byte();
            return in.ran_out ? SYMBOL_SHORT : SYMBOL_OK;
        case ARC_SQUEEZED:
        case ARC_SQUASHED:
            return huffman_symbol(in, tree, out);
        default:
            return lzw_symbol(in, lzw, out);
        }
    }
};

int status_of(symbol_status s) {
    return s == SYMBOL_DAMAGED ? ARC_DATA_DAMAGED : ARC_DATA_SHORT;
}

// The runs: the marker, a count and the byte.
int unpack_symbols(symbol_source& source, bool runs, uint8_t marker, uint32_t limit,
                   bool version_one, unpacked_output& out) {
    const uint32_t zero_count_run = version_one ? 255 : 256;
    for (;;) {
        if (out.stopped) return ARC_SINK_STOPPED;
        const bool ends_itself = source.method == ARC_CRUNCHED_ONE_PASS;
        if (!ends_itself && out.length == limit) return ARC_UNPACKED;
        uint8_t byte = 0;
        symbol_status s = source.next(byte);
        if (s == SYMBOL_END && ends_itself) return ARC_UNPACKED;
        if (s != SYMBOL_OK) return status_of(s);
        uint32_t count = 1;
        if (runs && byte == marker) {
            uint8_t run = 0;
            s = source.next(run);
            if (s == SYMBOL_OK) s = source.next(byte);
            if (s != SYMBOL_OK) return status_of(s == SYMBOL_END ? SYMBOL_SHORT : s);
            count = run == 0 ? zero_count_run : run;
        }
        if (count > limit - out.length) {
            out.put(byte, limit - out.length);
            return ARC_DATA_DAMAGED;
        }
        out.put(byte, count);
    }
}

// A one-pass crunch's end code is followed by the checksum, the length and
// 16 bits that are never used.
bool read_one_pass_trailer(bit_reader& in, arc_unpacked& result) {
    result.stated_check = static_cast<uint16_t>(in.high_first(16));
    result.stated_length = in.high_first(24);
    in.high_first(16);
    return !in.ran_out;
}

}  // namespace

bool arc_read_header(const uint8_t* p, size_t n, arc_header& h) {
    if (n < base_header_size) return false;
    h.version = p[0];
    h.method = p[1];
    h.check = le16(p + 2);
    h.length = le24(p + 4);
    h.blocks = le16(p + 7);
    h.type = p[9];
    h.name_length = p[10];
    h.record_length = 0;
    h.date = 0;
    if (h.version < 1 || h.version > 2 || h.name_length > arc_name_size) return false;
    h.size = base_header_size + h.name_length;
    if (h.version == 2) {
        if (n < h.size + extended_header_size) return false;
        h.record_length = p[h.size];
        h.date = le16(p + h.size + 1);
        h.size += extended_header_size;
    }
    return n >= h.size;
}

int arc_unpack(const uint8_t* data, size_t n, const arc_header& h, arc_sink_fn sink, void* ctx,
               arc_unpacked& result) {
    result = arc_unpacked{0, 0, h.check, h.length};
    // Version 1 knows only the first three methods.
    const uint8_t last_method = h.version == 1 ? ARC_SQUEEZED : ARC_CRUNCHED_ONE_PASS;
    if (h.version < 1 || h.version > 2 || h.method > last_method) return ARC_FORM_UNKNOWN;

    symbol_source source;
    source.method = h.method;
    source.in = bit_reader{data, n, 0, 2, false};
    unpacked_output out;
    out.sink = sink;
    out.ctx = ctx;
    out.version_one = h.version == 1;
    out.position = 0;
    out.check = 0;
    out.length = 0;
    out.stopped = false;
    out.held = 0;

    uint8_t marker = packed_run_marker_default;
    uint32_t limit = h.length;
    int status = ARC_UNPACKED;
    switch (h.method) {
    case ARC_PACKED:
        marker = source.in.byte();
        if (source.in.ran_out) status = ARC_DATA_SHORT;
        break;
    case ARC_SQUEEZED:
    case ARC_SQUASHED:
        if (!read_huffman_table(source.in, source.tree)) {
            status = source.in.ran_out ? ARC_DATA_SHORT : ARC_DATA_DAMAGED;
        }
        break;
    case ARC_CRUNCHED:
    case ARC_CRUNCHED_ONE_PASS:
        source.lzw.start();
        break;
    default:
        break;
    }
    if (h.method == ARC_CRUNCHED_ONE_PASS) limit = 0xFFFFFF;

    if (status == ARC_UNPACKED) {
        const bool runs = h.method != ARC_STORED && h.method != ARC_SQUEEZED;
        status = unpack_symbols(source, runs, marker, limit, out.version_one, out);
    }
    if (status == ARC_UNPACKED && h.method == ARC_CRUNCHED_ONE_PASS &&
        !read_one_pass_trailer(source.in, result)) {
        status = ARC_DATA_SHORT;
    }
    out.flush();
    if (out.stopped) status = ARC_SINK_STOPPED;
    result.length = out.length;
    result.check = out.check;
    return status;
}
