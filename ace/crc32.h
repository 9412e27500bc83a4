// The CRC-32 register that ACE keeps over headers and entry data.
#pragma once
#include <cstddef>
#include <cstdint>

// Builds the table; cheap and idempotent, called at engine start.
void crc32_build_table();
// register' = (register >> 8) ^ table[(register ^ byte) & 0xFF] over every byte.
// Callers start the register at 0xFFFFFFFF and do not invert it at the end.
uint32_t crc32_update(uint32_t reg, const void* bytes, size_t count);
