// Huffman code lengths with a length limit, and the codes the reader will derive
// from those lengths.
#pragma once
#include <cstdint>

// lengths[s] for freqs[0..n-1], none longer than max_len (2^max_len >= n); unused
// symbols get 0 and a lone used symbol gets 1, since the reader reads it with one bit.
void ace_huffman_lengths(const uint32_t* freqs, int n, int max_len, uint8_t* lengths);
// codes[s] for lengths[0..last], most significant bit first, in exactly the order the
// reader's table building gives them (longest lengths last in the table).
void ace_assign_codes(const uint8_t* lengths, int last, int bits, uint16_t* codes);
