/*
 * Advances a reflected CRC-32 register over a buffer, eight bytes per step, with a bytewise loop
 * for the tail. The update builds the shared tables itself if they are not there yet, so building
 * them beforehand is optional.
 */
#include "ace/crc32.h"

#include <bit>
#include <cstring>

namespace {

// Eight tables let the update take a word at a time; table 0 alone is the classic one.
uint32_t g_table[8][256];
bool g_built = false;

void build_now() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        g_table[0][i] = c;
    }
    // Table t carries a byte's effect past t further zero bytes, so eight separate look-ups can be
    // XORed together.
    for (int t = 1; t < 8; ++t)
        for (int i = 0; i < 256; ++i)
            g_table[t][i] = (g_table[t - 1][i] >> 8) ^ g_table[0][g_table[t - 1][i] & 0xFF];
    g_built = true;
}

}  // namespace

void crc32_build_table() {
    if (!g_built) build_now();
}

uint32_t crc32_update(uint32_t reg, const void* bytes, size_t count) {
    if (!g_built) build_now();
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    while (count >= 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            lo = __builtin_bswap32(lo);
            hi = __builtin_bswap32(hi);
        }
        // The register overlaps only the first four bytes; the first byte uses table 7 because
        // seven more follow it.
        lo ^= reg;
        reg = g_table[7][lo & 0xFF] ^ g_table[6][(lo >> 8) & 0xFF] ^ g_table[5][(lo >> 16) & 0xFF] ^
              g_table[4][lo >> 24] ^ g_table[3][hi & 0xFF] ^ g_table[2][(hi >> 8) & 0xFF] ^
              g_table[1][(hi >> 16) & 0xFF] ^ g_table[0][hi >> 24];
        p += 8;
        count -= 8;
    }
    while (count--) reg = (reg >> 8) ^ g_table[0][(reg ^ *p++) & 0xFF];
    return reg;
}
