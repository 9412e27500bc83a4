/*
 * Builds packed bit streams by hand, wraps them in small archives and compares what decode_all
 * returns with bytes worked out by a simple reference copy. A stream starts with a block head,
 * whose code tables the put_ helpers then use for each symbol, and finish() closes it. The symbol
 * count in the head has to equal the number of symbols put after it, and each match must be
 * mirrored by copy_ref on the expected bytes. The fixture resets the engine around each test, as
 * its state outlives a single decode.
 */
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "ace/ace.h"
#include "tests/ace/ace_test_util.h"

using namespace ace_test;

namespace {

class Decoder : public ::testing::Test {
protected:
    void SetUp() override { ace_engine_reset(); }
    void TearDown() override { ace_engine_reset(); }
};

// Call this once, after the last symbol: the flush has to come before bytes() is read.
Bytes finish(AceBitWriter& w) {
    w.flush_word();
    return w.bytes();
}

// Every literal and match symbol at 9 bits, every length symbol at 8.
BlockCodes flat_block(AceBitWriter& w, uint32_t symbols) {
    // The 283 main symbols are 256 literals, 4 reused distances (256 to 259) and 23 distance
    // classes (260 to 282). They fit into the 512 codes of 9 bits, and 256 length symbols exactly
    // fill the 8-bit codes.
    return write_block_head(w, std::vector<uint8_t>(283, 9), std::vector<uint8_t>(256, 8), symbols);
}

// Shortest length a new match can have, which the stream leaves out of the length symbol: 2 up to
// distance value 255, 3 from 256, 4 from 8192.
int extra_for_new(uint32_t dv) { return 2 + (dv > 255) + (dv > 8191); }

// Reference output of a match: copy distance dv + 1, byte by byte.
void copy_ref(Bytes& out, uint32_t dv, int len) {
    // The index is worked out anew as out grows, so a copy longer than its distance reads bytes it
    // has just written: "ab" with dv 1 and len 5 gains "ababa". dv must be below out.size().
    for (int i = 0; i < len; ++i) out.push_back(out[out.size() - dv - 1]);
}

void put_literal(AceBitWriter& w, const BlockCodes& c, unsigned char b) { w.put(c.main_code[b], c.main_len[b]); }

void put_new_match(AceBitWriter& w, const BlockCodes& c, uint32_t dv, int len) {
    // The class is the bit width of dv: 0 and 1 have their own classes, 2 to 3 share class 2, 4 to
    // 7 class 3. Value 9000 has 14 bits, so it is sent as symbol 274 and then 9000 - 8192 = 808 in
    // 13 bits.
    int s = static_cast<int>(std::bit_width(dv));
    w.put(c.main_code[260 + s], c.main_len[260 + s]);
    // The top bit is implied by the class, so only the bits below it are written; classes 0 and 1
    // have none.
    if (s >= 2) w.put(dv - (1u << (s - 1)), s - 1);
    // Has to land in 0 to 255, so the longest match is 257, 258 or 259 bytes, depending on the
    // distance.
    int l = len - extra_for_new(dv);
    w.put(c.len_code[l], c.len_len[l]);
}

// k is the place in the recent list, 0 being the newest. The base length is 2 for places 0 and 1
// and 3 for the others, so length 6 is symbol 4 or symbol 3.
void put_rep_match(AceBitWriter& w, const BlockCodes& c, int k, int len) {
    w.put(c.main_code[256 + k], c.main_len[256 + k]);
    int l = len - (k <= 1 ? 2 : 3);
    w.put(c.len_code[l], c.len_len[l]);
}

Bytes prefix_bytes(size_t n) {
    Bytes p(n);
    // i * 7 alone would repeat every 256 bytes, and a copy from a distance wrong by 256 would go
    // unnoticed; the i / 251 term shifts the pattern slowly to prevent that.
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
    return p;
}

Bytes one_entry_archive(const Bytes& packed, const Bytes& plain, uint16_t parameter = 10) {
    Bytes a = main_header();
    Bytes e = packed_entry("e", packed, plain, parameter);
    a.insert(a.end(), e.begin(), e.end());
    return a;
}

void expect_single(const Decoded& d, const Bytes& plain, const char* what) {
    // A failed assertion leaves only this helper, not the calling test, but that is enough to
    // protect entries[0] below.
    ASSERT_TRUE(d.opened) << what;
    ASSERT_EQ(d.entries.size(), 1u) << what;
    EXPECT_TRUE(d.entries[0].crc_ok) << what;
    EXPECT_EQ(d.entries[0].data, plain) << what;
}

}  // namespace

TEST_F(Decoder, DistanceClassesAndTheirExtraLengths) {
    struct Case {
        // The values sit on both sides of the steps at 256 and 8192, with lengths that give the
        // lowest and highest length symbol: value 8192 sends symbol 0 for length 4 and 255 for
        // 259.
        uint32_t dv;
        int len;
    } cases[] = {{0, 2},     {1, 2},    {2, 2},    {3, 2},       {4, 5},        {255, 2},  {255, 257},
                 {256, 3},   {300, 258}, {8191, 3}, {8192, 4},   {8192, 259},   {9000, 100}};
    for (const Case& c : cases) {
        // Long enough for the farthest copy, which goes back 9001 bytes.
        Bytes plain = prefix_bytes(9100);
        AceBitWriter w;
        BlockCodes codes = flat_block(w, static_cast<uint32_t>(plain.size()) + 1);
        for (unsigned char b : plain) put_literal(w, codes, b);
        put_new_match(w, codes, c.dv, c.len);
        copy_ref(plain, c.dv, c.len);
        expect_single(decode_all(one_entry_archive(finish(w), plain)), plain,
                      ("distance value " + std::to_string(c.dv) + " length " + std::to_string(c.len)).c_str());
    }
}

TEST_F(Decoder, RecentDistancesMoveTheReusedOneToTheFront) {
    Bytes plain = prefix_bytes(300);
    AceBitWriter w;
    const int reuses[] = {2, 0, 1, 3, 3, 2};
    BlockCodes codes = flat_block(w, static_cast<uint32_t>(plain.size() + 4 + std::size(reuses)));
    for (unsigned char b : plain) put_literal(w, codes, b);
    // Newest first the list becomes (10, 20, 30, 40); a reuse takes its entry to the front.
    std::deque<uint32_t> recent = {0, 0, 0, 0};
    for (uint32_t dv : {40u, 30u, 20u, 10u}) {
        put_new_match(w, codes, dv, 5);
        copy_ref(plain, dv, 5);
        recent.push_front(dv);
        recent.pop_back();
    }
    // From (10, 20, 30, 40) place 2 picks 30 and gives (30, 10, 20, 40); place 0 leaves that as it
    // is; place 1 then picks 10 and gives (10, 30, 20, 40). The repeated 3 picks 40 and then 20,
    // which a list that never moved would not do.
    for (int k : reuses) {
        uint32_t dv = recent[static_cast<size_t>(k)];
        recent.erase(recent.begin() + k);
        recent.push_front(dv);
        put_rep_match(w, codes, k, 6);
        copy_ref(plain, dv, 6);
    }
    expect_single(decode_all(one_entry_archive(finish(w), plain)), plain, "reuse order");
}

TEST_F(Decoder, OverlappingMatchRepeatsTheBytesItWrites) {
    AceBitWriter w;
    BlockCodes codes = flat_block(w, 3);
    put_literal(w, codes, 'a');
    put_literal(w, codes, 'z');
    // Distance value 0 means one byte back, so the single 'z' is copied ten times, making eleven
    // in all.
    put_new_match(w, codes, 0, 10);
    Bytes plain = to_bytes("a" + std::string(11, 'z'));
    expect_single(decode_all(one_entry_archive(finish(w), plain)), plain, "distance 1");
}

TEST_F(Decoder, LoneSymbolIsReadWithOneBitAndAnEmptyCodeYieldsItsFirstSymbol) {
    // The block behind starts with nine bits of which the first eight are 0, so a lone
    // code of up to 9 transmitted bits still looks up right; reading more than one bit
    // per symbol would misplace that block.
    struct Case {
        const char* what;
        int symbol;      // -1: no symbol used at all
        uint8_t length;  // transmitted length
        // A std::string because the last case begins with zero bytes, at which a C string would
        // end.
        std::string expect;
    } cases[] = {{"lone symbol, transmitted length 5", 'x', 5, "xxx\x01\x01"},
                 {"lone symbol, transmitted length 9", 'x', 9, "xxx\x01\x01"},
                 {"no symbol at all", -1, 0, std::string(3, '\0') + "\x01\x01"}};
    for (const Case& c : cases) {
        AceBitWriter w;
        std::vector<uint8_t> main(283, 0);
        if (c.symbol >= 0) main[static_cast<size_t>(c.symbol)] = c.length;
        write_block_head(w, main, {}, 3);
        w.put(0, 3);  // three symbols of one bit each
        std::vector<uint8_t> next(283, 0);
        // Symbol 1 is alone in the second block, so its bytes differ from those of the first block
        // and show where that block began.
        next[1] = 7;
        write_block_head(w, next, {}, 2);
        w.put(0, 2);
        Bytes plain = to_bytes(c.expect);
        expect_single(decode_all(one_entry_archive(finish(w), plain)), plain, c.what);
    }
}

TEST_F(Decoder, WindowWrapsInASolidArchiveAndPackedEntriesSeeStoredOnes) {
    // The stored entry fills the window to 3 bytes short of its end; the packed one
    // writes across the end and copies from both sides of it.
    const size_t window = size_t{1} << 20;
    Bytes first = prefix_bytes(window - 3);
    Bytes history = first;
    AceBitWriter w;
    BlockCodes codes = flat_block(w, 8);
    Bytes second;
    for (unsigned char b : to_bytes("WRAPPED")) {
        put_literal(w, codes, b);
        history.push_back(b);
        second.push_back(b);
    }
    auto match = [&](uint32_t dv, int len) {
        put_new_match(w, codes, dv, len);
        // Remembered as an index, not an iterator, since copy_ref may make the vector reallocate.
        // Only the bytes from here on belong to the second entry.
        size_t before = history.size();
        copy_ref(history, dv, len);
        second.insert(second.end(), history.begin() + static_cast<long>(before), history.end());
    };
    // History is now 4 bytes past the window size, so a copy from 10 back starts 6 bytes before
    // the window end. Being longer than 10, it also reads its own output.
    match(9, 40);  // source starts before the window end, destination after it
    Bytes packed = finish(w);
    Bytes a = main_header(0x8000);
    Bytes e1 = stored_entry("stored", first);
    Bytes e2 = packed_entry("packed", packed, second);
    a.insert(a.end(), e1.begin(), e1.end());
    a.insert(a.end(), e2.begin(), e2.end());
    Decoded d = decode_all(a);
    ASSERT_EQ(d.entries.size(), 2u);
    EXPECT_TRUE(d.entries[0].crc_ok);
    EXPECT_TRUE(d.entries[1].crc_ok);
    EXPECT_EQ(d.entries[1].data, second);
}

TEST_F(Decoder, DictionaryLargerThanTheWindowIsRefused) {
    AceBitWriter w;
    BlockCodes codes = flat_block(w, 1);
    put_literal(w, codes, 'q');
    Bytes packed = finish(w);
    struct Case {
        uint16_t parameter;
        bool refused;
    } cases[] = {{0, false}, {9, false}, {10, false}, {11, true}, {15, true}, {0x10 | 10, false}};
    for (const Case& c : cases) {
        // A fresh engine for each case, so that an earlier refusal cannot influence the next
        // result.
        ace_engine_reset();
        Decoded d = decode_all(one_entry_archive(packed, to_bytes("q"), c.parameter));
        ASSERT_EQ(d.entries.size(), 1u);
        if (c.refused) {
            EXPECT_EQ(d.entries[0].error, ACE_ERROR_MEMORY) << c.parameter;
            ASSERT_EQ(d.reports.size(), 1u);
            EXPECT_EQ(d.reports[0], "\nNot enough memory or dictionary of archive too large.\n");
            EXPECT_TRUE(d.entries[0].data.empty());
        } else {
            EXPECT_TRUE(d.entries[0].crc_ok) << c.parameter;
            EXPECT_TRUE(d.reports.empty());
        }
    }
}

TEST_F(Decoder, EncryptedAndUnknownEntriesFailWithTheirMessages) {
    struct Case {
        uint16_t flags;
        uint8_t method;
        const char* message;
    } cases[] = {{0x4001, 1, "\nFound passworded file. Decryption not supported.\n"},
                 {0x4001, 0, "\nFound passworded file. Decryption not supported.\n"},
                 {0x0001, 2, "\nFile compressed with unknown method. Decompression not possible.\n"},
                 {0x0001, 211, "\nFile compressed with unknown method. Decompression not possible.\n"}};
    for (const Case& c : cases) {
        FileFields f;
        f.flags = c.flags;
        f.method = c.method;
        // Sizes and the four appended bytes agree, which leaves the flags or the method as the
        // reason for the failure.
        f.packed = f.unpacked = 4;
        Bytes a = main_header();
        Bytes h = file_header(f);
        a.insert(a.end(), h.begin(), h.end());
        a.insert(a.end(), {'d', 'a', 't', 'a'});
        Decoded d = decode_all(a);
        ASSERT_EQ(d.entries.size(), 1u);
        EXPECT_EQ(d.entries[0].error, ACE_ERROR_UNSUPPORTED);
        EXPECT_TRUE(d.entries[0].data.empty());
        ASSERT_EQ(d.reports.size(), 1u);
        EXPECT_EQ(d.reports[0], c.message);
    }
}

TEST_F(Decoder, EmptyEntryYieldsNothingAndKeepsTheInitialRegister) {
    for (uint8_t method : {0, 1}) {
        FileFields f;
        f.method = method;
        Bytes a = main_header();
        Bytes h = file_header(f);
        a.insert(a.end(), h.begin(), h.end());
        Decoded d = decode_all(a);
        ASSERT_EQ(d.entries.size(), 1u);
        EXPECT_TRUE(d.entries[0].data.empty());
        EXPECT_TRUE(d.entries[0].crc_ok) << "method " << int(method);
    }
}

TEST_F(Decoder, GarbageDataEndsWithinTheClaimedSize) {
    std::mt19937 rng(11);
    for (size_t packed_size : {0u, 3u, 64u, 5000u, 20000u}) {
        for (uint32_t unpacked : {1u, 2047u, 100000u}) {
            Bytes junk(packed_size);
            for (auto& b : junk) b = static_cast<unsigned char>(rng());
            // Serves to set the claimed size; the junk is not expected to decode to these zeros.
            Bytes plain(unpacked, 0);
            Decoded d = decode_all(one_entry_archive(junk, plain));
            ASSERT_EQ(d.entries.size(), 1u);
            // The longest new match is 255 + 4 = 259 bytes. If it starts with one byte still to
            // go, it ends 258 past the claimed size.
            EXPECT_LE(d.entries[0].data.size(), unpacked + 258u) << packed_size << " " << unpacked;
        }
    }
}
