/*
 * Tests the two steps that turn symbol frequencies into codes: choosing lengths under a limit,
 * then assigning code words to lengths. The lengths are judged by their Kraft sum and the words by
 * comparing each pair, so no particular tree is demanded.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <set>

#include "ace/huffman.h"

namespace {

// Sums 2^-length over the used symbols; a complete prefix code gives exactly 1, as lengths 1, 2, 2
// do with 0.5 + 0.25 + 0.25. Length 0 means unused and is left out.
double kraft(const std::vector<uint8_t>& len) {
    double k = 0;
    for (uint8_t l : len)
        if (l) k += 1.0 / double(1u << l);
    return k;
}

}  // namespace

TEST(Huffman, LengthsRespectTheLimitAndFormACompleteCode) {
    std::vector<uint32_t> fib(283);
    fib[0] = fib[1] = 1;
    // The cap keeps the sum of two earlier terms at 2^31 or less, so the addition cannot overflow
    // 32 bits.
    for (size_t i = 2; i < fib.size(); ++i) fib[i] = std::min<uint32_t>(fib[i - 1] + fib[i - 2], 1u << 30);
    std::mt19937 rng(3);
    std::vector<uint32_t> random(283);
    for (auto& f : random) f = rng() % 1000;
    std::vector<uint32_t> sparse(283, 0);
    sparse[5] = 1;
    sparse[200] = 1000000;
    sparse[282] = 3;
    struct Case {
        const char* what;
        std::vector<uint32_t> freq;
        // The limit has to bite: without one, 16 Fibonacci frequencies would give codes of up to
        // 15 bits.
        int limit;
    } cases[] = {{"fibonacci, 11 bits", fib, 11},
                 {"fibonacci over 16 symbols, 7 bits", std::vector<uint32_t>(fib.begin(), fib.begin() + 16), 7},
                 {"random", random, 11},
                 {"three symbols", sparse, 11}};
    for (const Case& c : cases) {
        std::vector<uint8_t> len(c.freq.size());
        ace_huffman_lengths(c.freq.data(), static_cast<int>(c.freq.size()), c.limit, len.data());
        for (size_t i = 0; i < len.size(); ++i) {
            EXPECT_LE(len[i], c.limit) << c.what;
            EXPECT_EQ(len[i] == 0, c.freq[i] == 0) << c.what << " symbol " << i;
        }
        // Powers of two this small add up without rounding, so the sum can be compared with 1
        // directly.
        EXPECT_DOUBLE_EQ(kraft(len), 1.0) << c.what;
    }
}

TEST(Huffman, LoneSymbolGetsOneBit) {
    std::vector<uint32_t> freq(256, 0);
    freq[42] = 9;
    std::vector<uint8_t> len(256);
    ace_huffman_lengths(freq.data(), 256, 11, len.data());
    EXPECT_EQ(len[42], 1);
    // A total of 1 shows that no other symbol got a length. The Kraft sum is only 0.5 here, so
    // this case stands apart from the test above.
    EXPECT_EQ(std::accumulate(len.begin(), len.end(), 0), 1);
}

TEST(Huffman, AssignedCodesArePrefixFreeAndShortestFirstInTheTable) {
    std::vector<uint8_t> len = {3, 3, 2, 0, 3, 3, 2};
    std::vector<uint16_t> code(len.size());
    // Takes the index of the last symbol, 6 here, not the number of symbols.
    ace_assign_codes(len.data(), static_cast<int>(len.size()) - 1, 11, code.data());
    std::set<std::string> words;
    for (size_t i = 0; i < len.size(); ++i) {
        if (!len[i]) continue;
        std::string w;
        for (int b = len[i] - 1; b >= 0; --b) w += ((code[i] >> b) & 1) ? '1' : '0';
        words.insert(w);
    }
    // Equal words would merge in the set, so six entries also prove that the six used symbols have
    // distinct codes.
    ASSERT_EQ(words.size(), 6u);
    for (const auto& a : words)
        for (const auto& b : words) {
            if (a != b) {
                // rfind with position 0 can match only at the start, so a result of 0 means that a
                // is a prefix of b.
                EXPECT_NE(b.rfind(a, 0), 0u) << a << " is a prefix of " << b;
            }
        }
    // Shorter codes take the lower table indices: both 2-bit codes come first.
    EXPECT_LT(code[2], 2);
    EXPECT_LT(code[6], 2);
}
