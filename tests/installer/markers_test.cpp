/*
 * Checks the two small decoders the payload search rests on: letter pairs into marker bytes, and
 * header text into numbers. It also pins the properties of the real markers that let them sit next
 * to separators and package numbers.
 */
#include "installer/markers.h"
#include "tests/installer/payload_fixture.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace trellis_test;

TEST(DecodeMarker, TakesLetterPairsAsNibbles) {
    struct Case { const char* encoded; std::string bytes; };
    // A stands for 0 and P for 15, with the high nibble first: "EB" is 4 and 1, so 0x41, the
    // letter A.
    const Case cases[] = {
        {"", ""},
        {"AB", "\x01"},
        {"PPAPPA", "\xFF\x0F\xF0"},
        {"EBEC", "AB"},
        {"EBE", "A"},  // a single letter left over is ignored
    };
    for (const auto& c : cases) {
        char* out = decode_marker(c.encoded);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(out), c.bytes) << c.encoded;
        // The decoded text is a heap block that the caller must free.
        std::free(out);
    }
}

TEST(DecodeMarker, MarkersHaveTheirLengthsAndNoSeparators) {
    for (auto [marker, length] : {std::pair{header_marker(), HEADER_MARKER_LENGTH},
                                  std::pair{archive_marker(), ARCHIVE_MARKER_LENGTH}}) {
        EXPECT_EQ(marker.size(), length);  // also proves there is no NUL inside
        EXPECT_EQ(marker.find_first_of("-~"), std::string::npos);
    }
    // A package number follows this marker directly, so a digit at its end would run into that
    // number.
    EXPECT_FALSE(archive_marker().back() >= '0' && archive_marker().back() <= '9');
    // Two letters make one byte, so these codes give 13 and 10 bytes.
    EXPECT_EQ(std::strlen(HEADER_MARKER_CODE), 26u);
    EXPECT_EQ(std::strlen(ARCHIVE_MARKER_CODE), 20u);
}

TEST(ParseDecimal, ReadsLikeTheHeaderNumbers) {
    struct Case { std::string text; long value; };
    // Leading blanks and one sign are accepted, reading stops at the first other character, and
    // values out of range stick at the limits of a 64-bit long.
    const Case cases[] = {
        {"12", 12},          {"  7", 7},        {"\t+42x", 42},   {"-3", -3},
        {"", 0},             {"abc", 0},        {"-", 0},         {"4000 bytes", 4000},
        {"99999999999999999999999", 9223372036854775807L},
        {"-99999999999999999999999", -9223372036854775807L - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.text.data(), c.text.size()), c.value) << c.text;
    // The length bounds the digits even without a NUL after them.
    EXPECT_EQ(parse_decimal("1234", 2), 12);
}
