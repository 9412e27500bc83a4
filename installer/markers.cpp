/*
 * Decodes letter pairs into marker bytes and digit text into numbers that stop at the limits of
 * long. Neither routine reports malformed input: an odd last letter is ignored, and number parsing
 * ends at the first non-digit.
 */
#include "installer/markers.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// Bytes picked to be unlikely in code or data: no NUL, no field separators, no digits at
// the end of the archive marker (the package number follows it directly).
const char HEADER_MARKER_CODE[] = "PDBMIOFHNCAJLEGKOBDPJFHNMI";
const char ARCHIVE_MARKER_CODE[] = "KHFOALMDPJCKGBNEILBP";

char* decode_marker(const char* encoded) {
    std::size_t n = std::strlen(encoded);
    char* out = static_cast<char*>(std::malloc(n / 2 + 1));
    if (!out) return nullptr;
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        // For example, "EB" gives 4 and 1, which join to 0x41.
        unsigned hi = static_cast<unsigned char>(encoded[i]) - 'A';
        unsigned lo = static_cast<unsigned char>(encoded[i + 1]) - 'A';
        out[o++] = static_cast<char>(((hi << 4) | lo) & 0xFF);
    }
    out[o] = '\0';
    return out;
}

long parse_decimal(const char* text, std::size_t length) {
    std::size_t i = 0;
    while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned long magnitude = 0;
    const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tests before multiplying, so nothing wraps. With a limit of 127 and 12 read so far, a 7
        // passes (120 / 10 = 12) but an 8 saturates (119 / 10 = 11).
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<long>(magnitude);
    return magnitude == static_cast<unsigned long>(LONG_MAX) + 1 ? LONG_MIN : -static_cast<long>(magnitude);
}
