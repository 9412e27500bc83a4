// Damaged archives: whatever the damage, the engine ends, stays within its buffers,
// and never reports an entry as whole when its bytes differ.
#include <gtest/gtest.h>

#include <random>

#include "ace/ace.h"
#include "ace/writer.h"
#include "tests/ace/ace_test_util.h"

using namespace ace_test;

namespace {

// Repetitive text, a directory and a binary file whose name lies inside that directory. The
// content is computed without randomness, so both tests that use it damage the same input on each
// run.
std::vector<AceWriterEntry> sample_entries() {
    std::vector<AceWriterEntry> e(3);
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i * 37 % 101) + " of the sample\n";
    e[0].name = "a.txt";
    e[0].bytes = to_bytes(text);
    e[1].name = "d";
    e[1].is_directory = true;
    e[2].name = "d\\b.bin";
    for (int i = 0; i < 3000; ++i) e[2].bytes.push_back(static_cast<unsigned char>(i * i >> 3));
    return e;
}

// Compares bytes only for entries that claim a good checksum. A missing entry, a failed one, or
// one whose name the damage changed so that it matches no input passes without a check.
void expect_no_false_success(const Decoded& d, const std::vector<AceWriterEntry>& in, const std::string& what) {
    for (const auto& got : d.entries)
        if (got.crc_ok)
            for (const auto& e : in)
                if (e.name == got.name) {
                    EXPECT_EQ(got.data, e.bytes) << what << ": " << got.name;
                }
}

class Damage : public ::testing::Test {
protected:
    void SetUp() override { ace_engine_reset(); }
    void TearDown() override { ace_engine_reset(); }
};

}  // namespace

TEST_F(Damage, TruncationAtEveryLengthLosesEntriesButNeverFakesThem) {
    auto in = sample_entries();
    for (int method : {0, 1}) {
        AceWriterOptions o;
        o.method = method;
        Bytes archive;
        ASSERT_EQ(ace_write_archive_memory(archive, in, o), ACE_WRITE_OK);
        // The loop stops one short of the full size, so the intact archive is never among the
        // cuts; length 0 is.
        for (size_t len = 0; len < archive.size(); ++len) {
            Bytes cut(archive.begin(), archive.begin() + static_cast<long>(len));
            Decoded d = decode_all(cut);
            const std::string what = "method " + std::to_string(method) + " cut at " + std::to_string(len);
            expect_no_false_success(d, in, what);
            size_t whole = 0;
            // crc_ok counts as 0 or 1. Even the longest cut lacks the archive's last byte, so two
            // whole entries would mean that a damaged one was taken for good.
            for (const auto& e : d.entries) whole += e.crc_ok;
            EXPECT_LT(whole, 2u) << what;
        }
    }
}

TEST_F(Damage, FlippedBitsNeverCrashOrFakeAnEntry) {
    auto in = sample_entries();
    AceWriterOptions o;
    Bytes archive;
    ASSERT_EQ(ace_write_archive_memory(archive, in, o), ACE_WRITE_OK);
    std::mt19937 rng(5);
    // Moves on by 1 to 5 bits, which samples the whole archive without trying each bit; the fixed
    // seed picks the same bits on every run. Bit 19, for example, is mask 0x08 in byte 2.
    for (size_t bit = 0; bit < archive.size() * 8; bit += 1 + rng() % 5) {
        Bytes bad = archive;
        bad[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
        expect_no_false_success(decode_all(bad), in, "bit " + std::to_string(bit));
    }
}

TEST_F(Damage, AbsurdFieldsAreSurvived) {
    struct Case {
        const char* what;
        FileFields f;
        // Number of bytes really appended behind the header, which may differ from the packed size
        // the header claims.
        size_t data;
    } cases[] = {
        {"huge unpacked size, few packed bytes", {0x0001, 40, 0xFFFFFFFF, 0, 0x20, 0, 1, 10, "x", {}}, 40},
        {"huge packed size", {0x0001, 0xFFFFFFF0, 100, 0, 0x20, 0, 1, 10, "x", {}}, 40},
        {"stored, packed larger than unpacked", {0x0001, 4000, 10, 0, 0x20, 0, 0, 10, "x", {}}, 4000},
        {"name length beyond the header", {0x0001, 0, 0, 0, 0x20, 0, 0, 10, std::string(2500, 'n'), {}}, 0},
        {"method 211 on a directory", {0x4001, 7204623, 1397311301, 0, 0x10, 0, 211, 10, "", {}}, 30},
    };
    for (const Case& c : cases) {
        Bytes a = main_header();
        Bytes h = file_header(c.f);
        a.insert(a.end(), h.begin(), h.end());
        std::mt19937 rng(1);
        for (size_t i = 0; i < c.data; ++i) a.push_back(static_cast<unsigned char>(rng()));
        Decoded d = decode_all(a);
        ASSERT_TRUE(d.opened) << c.what;
        for (const auto& e : d.entries) {
            // Wrong output is allowed as long as it is not called good: a passing checksum
            // requires exactly the claimed size.
            EXPECT_FALSE(e.crc_ok && e.data.size() != c.f.unpacked) << c.what;
            // The cast comes before the addition because 0xFFFFFFFF + 4096 would wrap to 4095 in
            // 32 bits. The margin allows output that runs somewhat past the claimed size.
            EXPECT_LE(e.data.size(), static_cast<size_t>(c.f.unpacked) + 4096) << c.what;
        }
    }
}
