#include "ace/decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <new>

#include "ace/code_order.h"
#include "ace/crc32.h"
#include "ace/engine.h"
#include "ace/reader.h"

namespace {

constexpr int kWords = ACE_BIT_BUFFER / 4;  // 1024
constexpr int kRefillAt = kWords - 2;       // 1022: the last two words carry over
constexpr int kMinWindowBits = 15;
// A fast-table entry: the code length above the symbol, which needs 9 bits.
constexpr int kFastLengthShift = 9;
constexpr int kFastSymbolMask = (1 << kFastLengthShift) - 1;
static_assert(ACE_MAIN_SYMBOLS <= kFastSymbolMask + 1);

struct DecoderState {
    unsigned char* window = nullptr;
    int wbits = 0;
    uint32_t mask = 0;
    uint32_t pos = 0;
    bool first_entry = true;
    bool active = false;
    int method = 0;

    // bit reader
    int valid_end = 0;  // words from here on hold no packed data of this entry
    int index = 0;
    int offset = 0;
    uint32_t code = 0;

    uint8_t main_len[ACE_MAIN_SYMBOLS];
    uint16_t main_table[1 << ACE_TABLE_BITS];
    uint8_t len_len[ACE_LENGTH_SYMBOLS];
    uint16_t len_table[1 << ACE_TABLE_BITS];
    uint8_t cl_len[(1 << ACE_LENGTH_MODULUS_BITS) + 1];
    // The two tables again with each symbol's code length beside it (length << 9 | symbol),
    // so the hot loop finds both in one look-up.
    uint16_t main_fast[1 << ACE_TABLE_BITS];
    uint16_t len_fast[1 << ACE_TABLE_BITS];
    uint16_t block_counter = 0;

    uint32_t recent[ACE_RECENT_DISTANCES] = {0, 0, 0, 0};
    int newest = 0;

    int64_t bytes_left = 0;  // wider than the size field, so entries of 2 GiB and more decode
    uint32_t crc = 0xFFFFFFFFu;

    uint8_t sort_len[ACE_MAIN_SYMBOLS + 1];
    uint16_t sort_sym[ACE_MAIN_SYMBOLS];
};
DecoderState g;

void fix_word_order(uint32_t* w, size_t count) {
    if constexpr (std::endian::native == std::endian::big)
        for (size_t i = 0; i < count; ++i) w[i] = __builtin_bswap32(w[i]);
}

void refill() {
    uint32_t* w = ace_buffers.bits;
    g.index -= kRefillAt;
    w[0] = w[kRefillAt];
    w[1] = w[kRefillAt + 1];
    size_t got = read_entry_data(w + 2, (kWords - 2) * 4);
    fix_word_order(w + 2, (got + 3) / 4);
    g.valid_end = got > 0 ? 2 + static_cast<int>((got + 3) / 4) : g.valid_end - kRefillAt;
}

inline uint32_t peek(int n) { return g.code >> (32 - n); }

inline void consume(int n) {
    g.offset += n;
    g.index += g.offset >> 5;
    g.offset &= 31;
    if (g.index == kRefillAt) refill();
    const uint32_t* w = ace_buffers.bits;
    g.code = w[g.index] << g.offset;
    if (g.offset) g.code |= w[g.index + 1] >> (32 - g.offset);
}

bool build_table(int bits, int n, uint8_t* lengths, uint16_t* table) {
    for (int i = 0; i <= n; ++i) {
        g.sort_len[i] = lengths[i];
        g.sort_sym[i] = static_cast<uint16_t>(i);
    }
    if (n > 0) ace_sort_range(g.sort_len, g.sort_sym, 0, n);
    g.sort_len[n + 1] = 0;
    int count = 0;
    while (g.sort_len[count] != 0) ++count;
    if (count < 2) {
        lengths[g.sort_sym[0]] = 1;
        if (count == 0) count = 1;
    }
    // A length beyond the table width cannot be looked up, whatever else the code holds.
    if (g.sort_len[0] > bits) return false;
    const uint32_t size = 1u << bits;
    uint32_t pos = 0;
    for (int i = count - 1; i >= 0 && pos < size; --i) {
        uint32_t span = 1u << (bits - g.sort_len[i]);
        if (pos + span > size) return false;
        std::fill(table + pos, table + pos + span, g.sort_sym[i]);
        pos += span;
    }
    return true;
}

bool read_lengths(int max_symbol, int bits, uint8_t* lengths, uint16_t* table) {
    std::memset(lengths, 0, static_cast<size_t>(max_symbol) + 1);
    std::memset(table, 0, sizeof(uint16_t) << bits);
    int n = static_cast<int>(peek(ACE_SYMBOL_COUNT_BITS));
    consume(ACE_SYMBOL_COUNT_BITS);
    if (n > max_symbol) n = max_symbol;
    int low = static_cast<int>(peek(ACE_LENGTH_BASE_BITS));
    consume(ACE_LENGTH_BASE_BITS);
    int high = static_cast<int>(peek(ACE_LENGTH_MODULUS_BITS));
    consume(ACE_LENGTH_MODULUS_BITS);
    for (int i = 0; i <= high; ++i) {
        g.cl_len[i] = static_cast<uint8_t>(peek(ACE_CODE_LENGTH_LENGTH_BITS));
        consume(ACE_CODE_LENGTH_LENGTH_BITS);
    }
    // The code-length code is looked up in the storage of the table it transmits.
    if (!build_table(ACE_CODE_LENGTH_BITS, high, g.cl_len, table)) return false;
    int j = 0;
    while (j <= n) {
        int sym = table[peek(ACE_CODE_LENGTH_BITS)];
        consume(g.cl_len[sym]);
        if (sym < high) {
            lengths[j++] = static_cast<uint8_t>(sym);
        } else {
            int run = static_cast<int>(peek(ACE_ZERO_RUN_BITS)) + ACE_ZERO_RUN_MIN;
            consume(ACE_ZERO_RUN_BITS);
            while (run > 0 && j <= n) {
                lengths[j++] = 0;
                --run;
            }
        }
    }
    if (high > 0)
        for (int i = 1; i <= n; ++i) lengths[i] = static_cast<uint8_t>((lengths[i] + lengths[i - 1]) % high);
    for (int i = 0; i <= n; ++i)
        if (lengths[i]) lengths[i] = static_cast<uint8_t>(lengths[i] + low);
    return build_table(bits, n, lengths, table);
}

bool start_block() {
    if (!read_lengths(ACE_MAIN_SYMBOLS - 1, ACE_TABLE_BITS, g.main_len, g.main_table)) return false;
    if (!read_lengths(ACE_LENGTH_SYMBOLS - 1, ACE_TABLE_BITS, g.len_len, g.len_table)) return false;
    g.block_counter = static_cast<uint16_t>(peek(ACE_BLOCK_COUNT_BITS));
    consume(ACE_BLOCK_COUNT_BITS);
    for (int i = 0; i < (1 << ACE_TABLE_BITS); ++i) {
        g.main_fast[i] = static_cast<uint16_t>(g.main_len[g.main_table[i]] << kFastLengthShift | g.main_table[i]);
        g.len_fast[i] = static_cast<uint16_t>(g.len_len[g.len_table[i]] << kFastLengthShift | g.len_table[i]);
    }
    return true;
}

inline void copy_match(uint32_t distance, uint32_t length) {
    unsigned char* w = g.window;
    const uint32_t mask = g.mask;
    uint32_t src = (g.pos - (distance + 1)) & mask;
    uint32_t dst = g.pos;
    const uint32_t size = mask + 1;
    if (src + length <= size && dst + length <= size && (src + length <= dst || dst + length <= src)) {
        std::memcpy(w + dst, w + src, length);
    } else {
        // Overlapping or wrapping: byte by byte, so a short distance repeats what it just wrote.
        for (uint32_t k = 0; k < length; ++k) {
            w[dst] = w[src];
            dst = (dst + 1) & mask;
            src = (src + 1) & mask;
        }
    }
    g.pos = (g.pos + length) & mask;
}

// The hot loop keeps the bit reader in registers: a 64-bit accumulator holding the next
// bits most significant first, fed a word at a time. The canonical reader (index, offset,
// code) in `g` is what the block header code and the next call see; it is brought back in
// step whenever the loop hands over.
struct FastBits {
    uint64_t acc;
    int avail;  // valid bits in acc
    int idx;    // next word of the buffer to load

    void load() {
        idx = g.index;
        acc = 0;
        avail = 0;
        fill();
        acc <<= g.offset;
        avail -= g.offset;
    }
    void fill() {
        while (avail <= 32) {
            // Words are read ahead of the canonical position, so the buffer is used to its
            // very end before it moves its last two words to the front.
            if (idx == kWords) {
                g.index = idx;
                refill();
                idx = g.index;
            }
            acc |= uint64_t{ace_buffers.bits[idx++]} << (32 - avail);
            avail += 32;
        }
    }
    int64_t bit_position() const { return int64_t{idx} * 32 - avail; }
    void store() {
        const int64_t p = bit_position();
        g.index = static_cast<int>(p >> 5);
        g.offset = static_cast<int>(p & 31);
        if (g.index >= kRefillAt) refill();
        const uint32_t* w = ace_buffers.bits;
        g.code = w[g.index] << g.offset;
        if (g.offset) g.code |= w[g.index + 1] >> (32 - g.offset);
    }
    uint32_t peek(int n) const { return static_cast<uint32_t>(acc >> (64 - n)); }
    void consume(int n) {
        acc <<= n;
        avail -= n;
        if (avail <= 32) fill();
    }
};

size_t decode_packed(unsigned char* buffer, size_t capacity) {
    // The output is copied out of the window, so a call must stay well within it.
    capacity = std::min<size_t>(capacity, (g.mask + 1) / 2);
    const uint32_t old_pos = g.pos;
    int32_t produced = 0;
    int32_t limit = static_cast<int32_t>(capacity) - ACE_MAX_MATCH;
    if (g.bytes_left < limit) limit = static_cast<int32_t>(g.bytes_left);
    if (g.bytes_left > 0 && limit > 0) {
        unsigned char* const win = g.window;
        const uint32_t mask = g.mask;
        uint32_t pos = g.pos;
        FastBits b;
        b.load();
        while (produced < limit) {
            // Symbols read from beyond the packed data are noise: the entry is over
            // (its CRC tells), rather than spinning out its claimed size in garbage.
            if (b.bit_position() >= (int64_t{g.valid_end} + 1) * 32) {
                g.bytes_left = 0;
                break;
            }
            if (g.block_counter == 0) {
                b.store();
                const bool ok = start_block();
                b.load();
                if (!ok) {
                    produced = limit;
                    break;
                }
            }
            const int main = g.main_fast[b.peek(ACE_TABLE_BITS)];
            const int sym = main & kFastSymbolMask;
            b.consume(main >> kFastLengthShift);
            --g.block_counter;
            if (sym < ACE_LITERALS) {
                win[pos] = static_cast<unsigned char>(sym);
                pos = (pos + 1) & mask;
                ++produced;
                continue;
            }
            uint32_t distance;
            uint32_t extra;
            if (sym < ACE_FIRST_DISTANCE) {
                int k = sym - ACE_FIRST_RECENT;
                distance = g.recent[(g.newest - k) & 3];
                for (int m = k; m >= 0; --m) g.recent[(g.newest - m) & 3] = g.recent[(g.newest - m + 1) & 3];
                g.recent[g.newest] = distance;
                extra = static_cast<uint32_t>(ace_recent_extra(k));
            } else {
                int s = sym - ACE_FIRST_DISTANCE;
                if (s <= 1) {
                    distance = static_cast<uint32_t>(s);
                } else {
                    distance = (1u << (s - 1)) + b.peek(s - 1);
                    b.consume(s - 1);
                }
                g.newest = (g.newest + 1) & 3;
                g.recent[g.newest] = distance;
                extra = static_cast<uint32_t>(ace_new_distance_extra(distance));
            }
            const int len = g.len_fast[b.peek(ACE_TABLE_BITS)];
            const int l = len & kFastSymbolMask;
            b.consume(len >> kFastLengthShift);
            const uint32_t length = static_cast<uint32_t>(l) + extra;
            g.pos = pos;
            copy_match(distance, length);
            pos = g.pos;
            produced += static_cast<int32_t>(length);
        }
        g.pos = pos;
        b.store();
    }
    const uint32_t size = g.mask + 1;
    const uint32_t n = static_cast<uint32_t>(produced);
    const uint32_t first = std::min(n, size - old_pos);
    std::memcpy(buffer, g.window + old_pos, first);
    if (first < n) std::memcpy(buffer + first, g.window, n - first);
    g.crc = crc32_update(g.crc, buffer, n);
    g.bytes_left -= produced;
    return n;
}

size_t decode_stored(unsigned char* buffer, size_t capacity) {
    const int64_t left_at_start = g.bytes_left > 0 ? g.bytes_left : 0;
    unsigned char* scratch = reinterpret_cast<unsigned char*>(ace_buffers.bits);
    size_t got = 0;
    for (;;) {
        size_t n = std::min<size_t>({capacity - got, static_cast<size_t>(left_at_start), 1024});
        if (n == 0) break;
        size_t r = read_entry_data(scratch, n);
        if (r == 0) break;
        std::memcpy(buffer + got, scratch, r);
        got += r;
        // A later entry of a solid archive may refer back into these bytes.
        for (size_t k = 0; k < r;) {
            size_t chunk = std::min<size_t>(r - k, g.mask + 1 - g.pos);
            std::memcpy(g.window + g.pos, scratch + k, chunk);
            g.pos = (g.pos + static_cast<uint32_t>(chunk)) & g.mask;
            k += chunk;
        }
    }
    g.bytes_left -= static_cast<int64_t>(got);
    g.crc = crc32_update(g.crc, buffer, got);
    return got;
}

}  // namespace

bool ace_decoder_start() {
    ace_decoder_end();
    for (int bits = ACE_MAX_WINDOW_BITS; bits >= kMinWindowBits; --bits) {
        // Zeroed, so output taken from a window part no entry wrote (damaged data) never
        // carries leftover process memory.
        g.window = new (std::nothrow) unsigned char[size_t{1} << bits]();
        if (g.window) {
            g.wbits = bits;
            g.mask = (1u << bits) - 1;
            break;
        }
    }
    g.pos = 0;
    g.first_entry = true;
    g.active = false;
    return g.window != nullptr;
}

void ace_decoder_end() {
    delete[] g.window;
    g.window = nullptr;
    g.wbits = 0;
    g.mask = 0;
    g.active = false;
}

int ace_window_bits() { return g.wbits; }

uint32_t ace_entry_crc() { return g.crc; }

void start_entry() {
    g.active = false;
    if (!g.window || !ace_buffers.bits) {
        extract_error = ACE_ERROR_MEMORY;
        return;
    }
    if (ace_header.header_flags & ACE_FLAG_ENCRYPTED) {
        ace_report("\nFound passworded file. Decryption not supported.\n");
        extract_error = ACE_ERROR_UNSUPPORTED;
        return;
    }
    g.crc = 0xFFFFFFFFu;
    g.bytes_left = ace_header.unpacked_size;
    g.method = ace_header.method;
    if (g.method == ACE_METHOD_LZ77) {
        if ((ace_header.method_parameter & ACE_DICTIONARY_PARAMETER_MASK) + ACE_DICTIONARY_BASE_BITS > g.wbits) {
            ace_report("\nNot enough memory or dictionary of archive too large.\n");
            extract_error = ACE_ERROR_MEMORY;
            return;
        }
        uint32_t* w = ace_buffers.bits;
        size_t got = read_entry_data(w, ACE_BIT_BUFFER);
        fix_word_order(w, (got + 3) / 4);
        g.valid_end = static_cast<int>((got + 3) / 4);
        g.code = w[0];
        g.index = 0;
        g.offset = 0;
        g.block_counter = 0;
    }
    if (!ace_archive.solid || g.first_entry) g.pos = 0;
    std::fill(std::begin(g.recent), std::end(g.recent), 0u);
    g.newest = 0;
    g.first_entry = false;
    g.active = true;
}

size_t decode_block(unsigned char* buffer, size_t capacity) {
    if (!g.active || !buffer) return 0;
    if (g.method == ACE_METHOD_STORED) return decode_stored(buffer, capacity);
    if (g.method != ACE_METHOD_LZ77) {
        ace_report("\nFile compressed with unknown method. Decompression not possible.\n");
        extract_error = ACE_ERROR_UNSUPPORTED;
        g.active = false;
        return 0;
    }
    return decode_packed(buffer, capacity);
}
