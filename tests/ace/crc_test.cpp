/*
 * Checks the raw CRC-32 register, which starts at all ones and is not inverted at the end, against
 * a known sum and against itself when the input is split.
 */
#include <gtest/gtest.h>

#include <random>

#include "ace/crc32.h"
#include "tests/ace/ace_test_util.h"

using namespace ace_test;

TEST(Crc32, RegisterOfAbcIsComplementOfStandardCrc) {
    const char abc[] = "abc";
    EXPECT_EQ(crc32_update(0xFFFFFFFFu, abc, 3), ~0x352441C2u);
}

TEST(Crc32, PiecewiseUpdatesEqualOneUpdate) {
    std::mt19937 rng(7);
    Bytes data(5000);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    const uint32_t whole = crc32_update(0xFFFFFFFFu, data.data(), data.size());
    // 5000 is no multiple of 3, 7 or 9, so those runs end on a shorter piece.
    for (size_t piece : {1u, 3u, 7u, 8u, 9u, 1000u}) {
        uint32_t reg = 0xFFFFFFFFu;
        for (size_t off = 0; off < data.size(); off += piece)
            reg = crc32_update(reg, data.data() + off, std::min(piece, data.size() - off));
        EXPECT_EQ(reg, whole) << "pieces of " << piece;
    }
}
