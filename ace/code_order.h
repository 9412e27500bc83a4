// The order in which code lengths become codes. Reader and writer share it: a
// different order of equal lengths gives different codes.
#pragma once
#include <cstdint>

// Sorts lengths[left..right] longest first, moving symbols[] along. Not a stable
// sort: its exact swaps decide the order of equal lengths, so it is kept as it is.
void ace_sort_range(uint8_t* lengths, uint16_t* symbols, int left, int right);
