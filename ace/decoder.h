// Turning an entry's data block back into its bytes: stored, or LZ77 over a sliding
// window with Huffman codes rebuilt for every block of symbols.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ace/format.h"

// Prepares decoding of the entry whose file header is current. Reports its own
// failures (encrypted entry, dictionary too large) and sets extract_error.
void start_entry();
// Writes up to `capacity` bytes (call it with ACE_OUTPUT_BLOCK) and keeps the CRC
// register over everything produced. 0 when the entry is complete or decoding failed.
size_t decode_block(unsigned char* buffer, size_t capacity);
// CRC register over the current entry's bytes so far (0xFFFFFFFF before any).
uint32_t ace_entry_crc();

// Engine start and end of the decoder: the window (1 MiB, smaller when memory is
// short) and the first-entry flag. Called by ace_engine_start / ace_engine_end.
bool ace_decoder_start();
void ace_decoder_end();
// Window size exponent in use, 0 before start.
int ace_window_bits();
