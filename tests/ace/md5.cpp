/*
 * Computes MD5 in one go: the message is copied and padded to whole 64-byte blocks, each block is
 * mixed into four running words, and these are printed as hex. The whole input is held in memory
 * twice.
 */
#include "tests/ace/md5.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

std::string md5_hex(const std::vector<unsigned char>& data) {
    static const int r[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                              5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                              4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                              6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    uint32_t k[64];
    // Derives the 64 round constants as the integer part of |sin(i + 1)| * 2^32, with i + 1 in
    // radians.
    for (int i = 0; i < 64; ++i) k[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::vector<unsigned char> m = data;
    uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    // The 0x80 byte is added even when the length already fits: 56 bytes become 57, are filled to
    // 120 and end at 128, two blocks. The bit count was taken before the padding.
    m.push_back(0x80);
    while (m.size() % 64 != 56) m.push_back(0);
    for (int i = 0; i < 8; ++i) m.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    for (size_t off = 0; off < m.size(); off += 64) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = m[off + 4 * i] | (m[off + 4 * i + 1] << 8) | (m[off + 4 * i + 2] << 16) |
                   (static_cast<uint32_t>(m[off + 4 * i + 3]) << 24);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16) { f = (b & c) | (~b & d); g = i; }
            else if (i < 32) { f = (d & b) | (~d & c); g = (5 * i + 1) % 16; }
            else if (i < 48) { f = b ^ c ^ d; g = (3 * i + 5) % 16; }
            else { f = c ^ (b | ~d); g = (7 * i) % 16; }
            // The old d is kept because a is still needed for x before it is replaced; likewise c
            // takes b before b changes.
            uint32_t t = d;
            d = c;
            c = b;
            uint32_t x = a + f + k[i] + w[g];
            // A left rotation; the amounts lie between 4 and 23, so neither shift reaches 32.
            b = b + ((x << r[i]) | (x >> (32 - r[i])));
            a = t;
        }
        h[0] += a; h[1] += b; h[2] += c; h[3] += d;
    }
    std::string out;
    char buf[3];
    for (uint32_t v : h)
        for (int i = 0; i < 4; ++i) {
            // Lowest byte first, so 0x67452301 would print as 01234567. buf holds two digits and
            // the terminator.
            snprintf(buf, sizeof buf, "%02x", (v >> (8 * i)) & 0xFF);
            out += buf;
        }
    return out;
}
