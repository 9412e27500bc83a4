// The two markers that find the payload inside the executable, and the decimal numbers
// the payload's text fields carry.
#pragma once
#include <cstddef>

// The markers live in the program only in their letter-pair form: the plain bytes must not
// occur in the executable ahead of the payload, or the search would stop there.
extern const char HEADER_MARKER_CODE[];   // 26 letters, 13 bytes
extern const char ARCHIVE_MARKER_CODE[];  // 20 letters, 10 bytes
constexpr std::size_t HEADER_MARKER_LENGTH = 13;
constexpr std::size_t ARCHIVE_MARKER_LENGTH = 10;

// Decodes the letter-pair form (high nibble, low nibble, each "A" + value) into a new
// NUL-terminated byte string the caller frees with free(); null when out of memory.
char* decode_marker(const char* encoded);

// Optional white space, an optional sign, then digits up to the first other character;
// no digits give 0. Values beyond the range of long saturate instead of overflowing.
long parse_decimal(const char* text, std::size_t length);
