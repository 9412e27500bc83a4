/*
 * Drives the archive reader directly: a byte vector goes into a temporary file, select() names the
 * stretch to read, archive_open() finds the main header, and read_next_header() and
 * read_entry_data() walk the entries. Results are read from the globals ace_archive and
 * ace_header, which describe the latest header, so they have to be checked before the next call.
 * Error texts collect in the fixture's reports, and many tests also check that ordinary ends of an
 * archive stay silent.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ace/ace.h"
#include "tests/ace/ace_test_util.h"

using namespace ace_test;

namespace {

class Reader : public ::testing::Test {
protected:
    void SetUp() override {
        ace_engine_reset();
        // The lambda captures nothing, so it can serve as a plain function pointer; the list
        // reaches it through the data argument, and the cast inside must match the type of
        // reports.
        ace_set_error_reporter(
            [](const char* text, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(text); },
            &reports);
        ASSERT_TRUE(ace_engine_start());
    }
    void TearDown() override { ace_engine_reset(); }
    void select(const Bytes& bytes, int64_t start = 0, int64_t length = -1) {
        // Held by the fixture because the reader goes on using the file after select() returns;
        // the next select() replaces it.
        file = std::make_unique<TempFile>(bytes);
        // A negative length stands for everything from start to the end of the file.
        ace_select_archive(file->get(), start, length < 0 ? static_cast<int64_t>(bytes.size()) - start : length);
    }
    std::vector<std::string> reports;
    std::unique_ptr<TempFile> file;
};

Bytes simple_archive() {
    Bytes a = main_header(0x8000, 0x51A2B3C4);
    Bytes e = stored_entry("dir\\a.txt", to_bytes("hello"));
    a.insert(a.end(), e.begin(), e.end());
    return a;
}

}  // namespace

TEST_F(Reader, OpensAtArchiveStartAndKeepsMainHeaderFacts) {
    select(simple_archive());
    ASSERT_TRUE(archive_open());
    EXPECT_TRUE(ace_archive.solid);
    EXPECT_EQ(ace_archive.creation_time, 0x51A2B3C4u);
    EXPECT_EQ(ace_archive.volume_number, 0);
    ASSERT_TRUE(read_next_header());
    EXPECT_EQ(ace_header.header_type, ACE_FILE_HEADER);
    EXPECT_STREQ(ace_header.entry_name, "dir\\a.txt");
    EXPECT_EQ(ace_header.unpacked_size, 5u);
    // Zero-filled and larger than the entry, so the five bytes read are followed by a terminator
    // for the string comparison.
    char buf[16] = {};
    EXPECT_EQ(read_entry_data(buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(read_entry_data(buf, sizeof buf), 0u);
    EXPECT_FALSE(read_next_header());
    EXPECT_TRUE(reports.empty());
}

// The signature search: junk in front of the main header inside the archive stretch,
// including signatures that straddle the 1024-byte blocks and the 64 KiB limit.
TEST_F(Reader, FindsTheMainHeaderBehindJunkWithinTheSearchLimit) {
    struct Case {
        // The signature stands 7 bytes into the main header and is 7 bytes long. Junk of 1010 ends
        // it right at 1024, 1011 splits it and 1017 starts it there; 65522 ends it exactly at
        // 65536, while 65530 puts it beyond.
        size_t junk;
        bool found;
    } cases[] = {{0, true},     {1, true},      {1010, true},  {1011, true}, {1017, true},
                 {1020, true},  {1530, true},   {5000, true},  {65000, true}, {65522, true},
                 {65530, false}, {70000, false}};
    for (const Case& c : cases) {
        // SetUp ran only once for the whole loop, so each case repeats its steps and clears the
        // messages of the case before.
        ace_engine_reset();
        reports.clear();
        ace_set_error_reporter(
            [](const char* text, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(text); },
            &reports);
        ASSERT_TRUE(ace_engine_start());
        Bytes a(c.junk, 'j');
        Bytes rest = simple_archive();
        a.insert(a.end(), rest.begin(), rest.end());
        select(a);
        EXPECT_EQ(archive_open(), c.found) << "junk " << c.junk;
        if (c.found) {
            EXPECT_TRUE(read_next_header()) << "junk " << c.junk;
            EXPECT_STREQ(ace_header.entry_name, "dir\\a.txt");
        } else {
            ASSERT_EQ(reports.size(), 1u) << "junk " << c.junk;
            EXPECT_EQ(reports[0], "Invalid embedded archive file.");
        }
    }
}

TEST_F(Reader, StreamIsBoundedToTheSelectedStretch) {
    Bytes file(300, 'x');
    Bytes arch = simple_archive();
    file.insert(file.end(), arch.begin(), arch.end());
    file.insert(file.end(), 500, 'y');
    select(file, 300, static_cast<int64_t>(arch.size()));
    ASSERT_TRUE(archive_open());
    ASSERT_TRUE(read_next_header());
    // The data block claims 5 bytes; the stream stops at the archive end even though the file goes on.
    ace_stream_seek(static_cast<int64_t>(arch.size()) - 2, ACE_SEEK_SET);
    unsigned char buf[16];
    EXPECT_EQ(ace_stream_read(buf, sizeof buf), 2u);
    EXPECT_EQ(ace_stream_read(buf, sizeof buf), 0u);
    EXPECT_EQ(ace_stream_tell(), static_cast<int64_t>(arch.size()));
    EXPECT_EQ(ace_stream_length(), static_cast<int64_t>(arch.size()));
}

TEST_F(Reader, HeaderCrcComparesSixteenBitsAndCoversLongHeaders) {
    // A 3000-byte header: the comment behind the name goes beyond the 2040 kept bytes.
    FileFields f;
    f.flags = 0x0003;
    // The checked part is to be 3000 bytes: 31 fixed ones, 8 for "file.txt" and 2961 of tail. The
    // CRC and size fields in front add 4, hence 3004 below.
    f.tail = Bytes(3000 - 31 - f.name.size(), 'c');
    Bytes good = main_header();
    Bytes h = file_header(f);
    ASSERT_EQ(h.size(), 3004u);
    good.insert(good.end(), h.begin(), h.end());
    struct Case {
        const char* what;
        // Offsets count from the start of the archive: 31 bytes of main header, then 4 of CRC and
        // size. So 31 + 4 + 2900 lies 2900 bytes into the checked part, past the 2040 kept.
        size_t flip;  // byte to change, 0 for none
        bool accepted;
    } cases[] = {{"intact", 0, true},
                 {"byte in the kept part", 31 + 4 + 10, false},
                 {"byte beyond the kept part", 31 + 4 + 2900, false},
                 {"stored CRC high byte", 31 + 1, false}};
    for (const Case& c : cases) {
        Bytes a = good;
        // Since 0 stands for no change, the first byte of the archive cannot be used as a case.
        if (c.flip) a[c.flip] ^= 0x40;
        select(a);
        ASSERT_TRUE(archive_open()) << c.what;
        EXPECT_EQ(read_next_header(), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(ace_header.header_size, 3000);
            EXPECT_STREQ(ace_header.entry_name, "file.txt");
        }
    }
}

TEST_F(Reader, NameBeyondTheKeptBytesIsMarkedIncomplete) {
    FileFields f;
    f.name = std::string(2100, 'n');
    Bytes a = main_header();
    Bytes h = file_header(f);
    a.insert(a.end(), h.begin(), h.end());
    select(a);
    ASSERT_TRUE(archive_open());
    ASSERT_TRUE(read_next_header());
    EXPECT_FALSE(ace_header.name_complete);
    // The 31 fixed bytes count towards the 2040 kept, which leaves 2009 of the 2100 name
    // characters, still terminated.
    EXPECT_EQ(strlen(ace_header.entry_name), 2040u - 31u);
}

TEST_F(Reader, EntryWithoutDataSizeFlagHasNoData) {
    FileFields f;
    // Bit 0x0001 is what says that a data size is present. With it clear, the 99 has to be
    // ignored; honouring it would carry the walk past the start of "next".
    f.flags = 0;
    f.packed = 99;
    Bytes a = main_header();
    Bytes h = file_header(f);
    a.insert(a.end(), h.begin(), h.end());
    Bytes next = stored_entry("next", to_bytes("abc"));
    a.insert(a.end(), next.begin(), next.end());
    select(a);
    ASSERT_TRUE(archive_open());
    ASSERT_TRUE(read_next_header());
    char buf[8];
    EXPECT_EQ(read_entry_data(buf, sizeof buf), 0u);
    ASSERT_TRUE(read_next_header());
    EXPECT_STREQ(ace_header.entry_name, "next");
}

TEST_F(Reader, NextHeaderSkipsExactlyTheUnreadRestOfTheData) {
    Bytes a = main_header();
    for (const char* n : {"one", "two"}) {
        Bytes e = stored_entry(n, to_bytes(std::string(100, n[0])));
        a.insert(a.end(), e.begin(), e.end());
    }
    // Leaves 100, 99, 63 and 0 bytes to skip; the buffer gets one byte more than is read, so it is
    // never empty.
    for (size_t consumed : {0u, 1u, 37u, 100u}) {
        select(a);
        ASSERT_TRUE(archive_open());
        ASSERT_TRUE(read_next_header());
        std::vector<char> buf(consumed + 1);
        EXPECT_EQ(read_entry_data(buf.data(), consumed), consumed);
        ASSERT_TRUE(read_next_header()) << consumed;
        EXPECT_STREQ(ace_header.entry_name, "two");
    }
}

TEST_F(Reader, TruncatedOrCorruptHeadersEndTheWalkQuietly) {
    Bytes a = simple_archive();
    const size_t main_size = main_header().size();
    // The last five bytes are the data "hello", so every cut lacks at least one byte of the file
    // header; the first leaves nothing behind the main header.
    for (size_t cut = main_size; cut < a.size() - 5; ++cut) {
        select(Bytes(a.begin(), a.begin() + static_cast<long>(cut)));
        ASSERT_TRUE(archive_open());
        EXPECT_FALSE(read_next_header()) << "cut at " << cut;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(Reader, DataBlockLongerThanTheArchiveDeliversWhatIsThere) {
    FileFields f;
    f.packed = 1000000;
    f.unpacked = 1000000;
    Bytes a = main_header();
    Bytes h = file_header(f);
    a.insert(a.end(), h.begin(), h.end());
    a.insert(a.end(), 10, 'd');
    select(a);
    ASSERT_TRUE(archive_open());
    ASSERT_TRUE(read_next_header());
    std::vector<char> buf(4096);
    // The first read returns the ten bytes present, not the million claimed, and the next returns
    // 0, so a caller looping until 0 comes to an end.
    EXPECT_EQ(read_entry_data(buf.data(), buf.size()), 10u);
    EXPECT_EQ(read_entry_data(buf.data(), buf.size()), 0u);
    EXPECT_FALSE(read_next_header());
}
