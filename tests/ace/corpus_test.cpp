// The real archives beside the checkout are the ground truth for the decoder.
#include <gtest/gtest.h>

#include "ace/ace.h"
#include "tests/ace/ace_test_util.h"
#include "tests/ace/md5.h"
#include "tests/support/test_support.h"

using namespace ace_test;

namespace {

// Copies the file's characters into the unsigned bytes that decode_all takes; the directory is
// looked up anew here, so SetUp's presence check has to have passed first.
Bytes load(const char* name) {
    std::string s = trellis_test::read_file(trellis_test::shared_dir() / "ace-corpus" / name);
    return Bytes(s.begin(), s.end());
}

class Corpus : public ::testing::Test {
protected:
    void SetUp() override {
        ace_engine_reset();
        // empty() is asked first: an empty path joined with the folder name would be a relative
        // path, and the working directory would be searched. A skip in SetUp keeps the test body
        // from running.
        if (trellis_test::shared_dir().empty() || !std::filesystem::exists(trellis_test::shared_dir() / "ace-corpus"))
            GTEST_SKIP() << "the real archives (../shared/ace-corpus beside the checkout) are absent";
    }
    void TearDown() override { ace_engine_reset(); }
};

}  // namespace

TEST_F(Corpus, EveryEntryDecodesToItsPublishedSum) {
    struct Case {
        const char* archive;
        const char* entry;
        size_t size;
        const char* md5;
    } cases[] = {{"Patch.ace", "Patch.exe", 3072, "e84ddc0bac77a0ce3d7b9dd3bbdec971"},
                 {"ALCHT.ACE", "slots.crd", 103688, "6afcc1d678cf2fe095abc5590e3677ff"},
                 {"onefile.ace", "CHANGES.LOG", 38729, "ba6fdcc7376a3d91074b2b798142546c"},
                 {"ace_nested2.ace", "derp\\b00\\ace.txt", 8, "088e0d46b57d5cc47b6f0384ae75bfb2"}};
    for (const Case& c : cases) {
        Bytes a = load(c.archive);
        ASSERT_FALSE(a.empty()) << c.archive;
        Decoded d = decode_all(a);
        ASSERT_TRUE(d.opened) << c.archive;
        // A hard assertion, since the lines below index entries[0] and must not run on an empty
        // list.
        ASSERT_EQ(d.entries.size(), 1u) << c.archive;
        EXPECT_EQ(d.entries[0].name, c.entry);
        EXPECT_TRUE(d.entries[0].crc_ok) << c.archive;
        EXPECT_EQ(d.entries[0].data.size(), c.size) << c.archive;
        EXPECT_EQ(md5_hex(d.entries[0].data), c.md5) << c.archive;
        EXPECT_TRUE(d.reports.empty()) << c.archive;
    }
}

TEST_F(Corpus, EncryptedEntryGivesItsErrorAndNoBytes) {
    Decoded d = decode_all(load("passwd.ace"));
    ASSERT_EQ(d.entries.size(), 1u);
    EXPECT_EQ(d.entries[0].error, ACE_ERROR_UNSUPPORTED);
    EXPECT_TRUE(d.entries[0].data.empty());
    ASSERT_EQ(d.reports.size(), 1u);
    EXPECT_EQ(d.reports[0], "\nFound passworded file. Decryption not supported.\n");
}

TEST_F(Corpus, CorruptHeaderIsRefused) {
    Decoded d = decode_all(load("out_of_bounds.ace"));
    ASSERT_TRUE(d.opened);
    // How many entries come out is left open; the rule is that none may pass its checksum and that
    // the damage is reported at least once.
    for (const auto& e : d.entries) EXPECT_FALSE(e.crc_ok);
    EXPECT_FALSE(d.reports.empty());
}

// A plain TEST without the Corpus fixture, so the helper that judges the archives is itself
// checked even where they are absent.
TEST(Md5, KnownValues) {
    EXPECT_EQ(md5_hex({}), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5_hex(to_bytes("The quick brown fox jumps over the lazy dog")), "9e107d9d372bb6826bd81d3542a419d6");
}
