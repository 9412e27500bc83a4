/*
 * Packs entries with the archive writer and reads the result back through the decoder, comparing
 * contents, header fields and checksums. Generators with fixed seeds supply the data, from empty
 * files to repeats lying more than a window apart. Some tests use decode_all, while others drive
 * the decoder by hand: select the archive, start the engine, open it, read a header, then start
 * the entry and pull blocks until none are left. The decoder keeps its state in globals such as
 * ace_header and ace_archive, so each header read must be checked before the next one.
 */
#include <gtest/gtest.h>

#include <random>

#include "ace/ace.h"
#include "ace/writer.h"
#include "tests/ace/ace_test_util.h"
#include "tests/support/test_support.h"

using namespace ace_test;

namespace {

// The engine's state outlives a test, so it is reset on both sides: a test neither inherits a
// half-read archive nor leaves one behind.
class Writer : public ::testing::Test {
protected:
    void SetUp() override { ace_engine_reset(); }
    void TearDown() override { ace_engine_reset(); }
};

Bytes random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<unsigned char>(rng());
    return b;
}

// Strings together words picked from a list of twelve, which gives the packer plenty of repeats.
// The last word usually overshoots n, and the resize cuts it to the exact length.
Bytes text_bytes(size_t n, uint32_t seed) {
    static const char* words[] = {"archive ", "window ", "the ", "decoder ", "of ", "block\n", "symbol ",
                                  "length ", "distance ", "install ", "package ", "\t{ return 0; }\n"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n) s += words[rng() % std::size(words)];
    s.resize(n);
    return to_bytes(s);
}

Bytes binary_bytes(size_t n, uint32_t seed) {
    // Structured records with small counters and zero padding, like object files.
    std::mt19937 rng(seed);
    Bytes b;
    uint32_t counter = 0;
    // A record is two put32 values, 0 to 11 zero bytes and one byte from 0 to 4. The second value
    // moves in steps of 16 from 0x00400000 to 0x004003F0, so records resemble each other without
    // being equal.
    while (b.size() < n) {
        put32(b, counter++);
        put32(b, 0x00400000 + (rng() % 64) * 16);
        b.insert(b.end(), rng() % 12, 0);
        b.push_back(static_cast<unsigned char>(rng() % 5));
    }
    b.resize(n);
    return b;
}

struct Shape {
    const char* what;
    std::vector<Bytes> files;
};

std::vector<Shape> shapes() {
    std::vector<Shape> s;
    s.push_back({"empty", {Bytes{}}});
    s.push_back({"one byte", {Bytes{'!'}}});
    s.push_back({"run", {Bytes(300000, 'r')}});
    s.push_back({"text", {text_bytes(200000, 1)}});
    s.push_back({"random", {random_bytes(100000, 2)}});
    s.push_back({"binary", {binary_bytes(150000, 3)}});
    s.push_back({"over a window", {text_bytes((1 << 20) + 70000, 4)}});
    Shape many{"many small files", {}};
    // The product is taken first, then the remainder: file 53 has 689 bytes and file 54 has 702 %
    // 700 = 2. File 0 is empty, and each file has its own seed.
    for (int i = 0; i < 300; ++i) many.files.push_back(text_bytes(static_cast<size_t>(i * 13 % 700), 100 + i));
    s.push_back(many);
    // Repeats of one block more than a window apart, then close together.
    Bytes rep = random_bytes(5000, 9);
    Bytes far = rep;
    // The second copy of rep starts 5000 + 1048676 bytes after the first, beyond a window of 1 <<
    // 20, so it cannot be packed as a reference to it. The third follows the second directly, at a
    // distance of 5000.
    Bytes filler = text_bytes((1 << 20) + 100, 5);
    far.insert(far.end(), filler.begin(), filler.end());
    far.insert(far.end(), rep.begin(), rep.end());
    far.insert(far.end(), rep.begin(), rep.end());
    s.push_back({"repeats across the window", {far}});
    return s;
}

// The folder goes in ahead of the files named beneath it. Each file's time is its index added to a
// base, so the stamps differ.
std::vector<AceWriterEntry> entries_of(const Shape& s) {
    std::vector<AceWriterEntry> e;
    AceWriterEntry dir;
    dir.name = "top";
    dir.is_directory = true;
    dir.dos_time = 0x4A215C21;
    e.push_back(dir);
    for (size_t i = 0; i < s.files.size(); ++i) {
        AceWriterEntry f;
        f.name = "top\\file" + std::to_string(i) + ".dat";
        f.bytes = s.files[i];
        f.dos_time = 0x4A215C21 + static_cast<uint32_t>(i);
        f.attributes = 0x20;
        e.push_back(f);
    }
    return e;
}

}  // namespace

// Nine shapes, two methods and solid on or off make 36 archives, each written and decoded from
// scratch.
TEST_F(Writer, EveryShapeComesBackByteForByte) {
    for (const Shape& s : shapes()) {
        for (int method : {0, 1}) {
            for (bool solid : {true, false}) {
                AceWriterOptions o;
                o.method = method;
                o.solid = solid;
                Bytes archive;
                ASSERT_EQ(ace_write_archive_memory(archive, entries_of(s), o), ACE_WRITE_OK) << s.what;
                Decoded d = decode_all(archive);
                const std::string what = std::string(s.what) + " method " + std::to_string(method) +
                                         (solid ? " solid" : " not solid");
                ASSERT_TRUE(d.opened) << what;
                // entries_of also added a folder, yet the count must equal the files alone:
                // decode_all lists no folders here, which is why index i means the same file on
                // both sides.
                ASSERT_EQ(d.entries.size(), s.files.size()) << what;
                for (size_t i = 0; i < s.files.size(); ++i) {
                    EXPECT_TRUE(d.entries[i].crc_ok) << what << " file " << i;
                    EXPECT_EQ(d.entries[i].data, s.files[i]) << what << " file " << i;
                }
                EXPECT_TRUE(d.reports.empty()) << what;
            }
        }
    }
}

TEST_F(Writer, HeadersCarryTheEntryFacts) {
    AceWriterEntry dir;
    dir.name = "docs";
    dir.is_directory = true;
    dir.dos_time = 0x52A36C42;
    AceWriterEntry file;
    file.name = "docs/readme.txt";  // forward slashes become backslashes
    file.bytes = text_bytes(5000, 8);
    file.dos_time = 0x52A36C44;
    file.attributes = 0x21;
    // Method and solid are left at their defaults, so the checks below for a solid archive and
    // method 1 also pin those defaults.
    AceWriterOptions o;
    o.creation_time = 0x52A30000;
    Bytes archive;
    ASSERT_EQ(ace_write_archive_memory(archive, {dir, file}, o), ACE_WRITE_OK);
    TempFile tf(archive);
    ace_select_archive(tf.get(), 0, static_cast<int64_t>(archive.size()));
    ASSERT_TRUE(ace_engine_start());
    ASSERT_TRUE(archive_open());
    EXPECT_TRUE(ace_archive.solid);
    EXPECT_EQ(ace_archive.creation_time, 0x52A30000u);
    ASSERT_TRUE(read_next_header());
    EXPECT_STREQ(ace_header.entry_name, "docs");
    // Only the directory bit is tested, leaving the writer free to set others; the file's
    // attributes further down must match exactly.
    EXPECT_EQ(ace_header.attributes & 0x10, 0x10u);
    EXPECT_EQ(ace_header.file_time, 0x52A36C42u);
    EXPECT_EQ(ace_header.unpacked_size, 0u);
    ASSERT_TRUE(read_next_header());
    EXPECT_STREQ(ace_header.entry_name, "docs\\readme.txt");
    EXPECT_EQ(ace_header.attributes, 0x21u);
    EXPECT_EQ(ace_header.file_time, 0x52A36C44u);
    EXPECT_EQ(ace_header.method, 1);
    EXPECT_EQ(ace_header.method_parameter & 15, 10);
    EXPECT_EQ(ace_header.unpacked_size, 5000u);
    EXPECT_LT(ace_header.packed_size, 2500u);
    // The stored checksum covers the unpacked bytes, in the raw form that crc_register returns.
    EXPECT_EQ(ace_header.file_crc, crc_register(file.bytes));
    EXPECT_FALSE(read_next_header());
}

// The default options ask for compression, but random bytes would not shrink. The writer must then
// fall back to method 0, where packed and unpacked sizes are equal.
TEST_F(Writer, IncompressibleDataIsStored) {
    AceWriterEntry f;
    f.name = "noise.bin";
    f.bytes = random_bytes(70000, 21);
    Bytes archive;
    ASSERT_EQ(ace_write_archive_memory(archive, {f}, AceWriterOptions{}), ACE_WRITE_OK);
    TempFile tf(archive);
    ace_select_archive(tf.get(), 0, static_cast<int64_t>(archive.size()));
    ASSERT_TRUE(ace_engine_start());
    ASSERT_TRUE(archive_open());
    ASSERT_TRUE(read_next_header());
    EXPECT_EQ(ace_header.method, 0);
    EXPECT_EQ(ace_header.packed_size, 70000u);
}

TEST_F(Writer, ReadsHostFilesAndRefusesUnsafeNames) {
    trellis_test::ScratchDir dir;
    Bytes content = binary_bytes(400000, 5);
    trellis_test::write_file(dir.path() / "in.bin", std::string(content.begin(), content.end()));
    AceWriterEntry f;
    f.name = "in.bin";
    f.host_path = (dir.path() / "in.bin").string();
    const std::string out = (dir.path() / "out.ace").string();
    ASSERT_EQ(ace_write_archive_file(out.c_str(), {f}, AceWriterOptions{}), ACE_WRITE_OK);
    std::string written = trellis_test::read_file(out);
    Decoded d = decode_all(Bytes(written.begin(), written.end()));
    ASSERT_EQ(d.entries.size(), 1u);
    EXPECT_EQ(d.entries[0].data, content);

    // The same entry is used again with a path that does not exist, so the failure can only come
    // from reading the input.
    f.host_path = (dir.path() / "missing").string();
    EXPECT_EQ(ace_write_archive_file(out.c_str(), {f}, AceWriterOptions{}), ACE_WRITE_READ_ERROR);

    for (const char* bad : {"", "\\abs", "/abs", "C:\\x", "c:x", "a\\..\\b", "..", "a\\\\b", "a\\", "a\\.\\b"}) {
        AceWriterEntry e;
        e.name = bad;
        Bytes archive;
        EXPECT_EQ(ace_write_archive_memory(archive, {e}, AceWriterOptions{}), ACE_WRITE_BAD_ENTRY) << bad;
    }
    AceWriterOptions o;
    o.method = 2;
    Bytes archive;
    // With no entries to object to, the error must come from the unsupported method itself.
    EXPECT_EQ(ace_write_archive_memory(archive, {}, o), ACE_WRITE_BAD_ENTRY);
}

TEST_F(Writer, PackedTextIsSmallerThanAQuarter) {
    AceWriterEntry f;
    f.name = "t.txt";
    f.bytes = text_bytes(500000, 12);
    Bytes archive;
    ASSERT_EQ(ace_write_archive_memory(archive, {f}, AceWriterOptions{}), ACE_WRITE_OK);
    // The limit applies to the whole archive, headers included: under 125000 bytes for 500000 of
    // text.
    EXPECT_LT(archive.size(), f.bytes.size() / 4);
}

TEST_F(Writer, StreamOutputLandsBehindWhatTheFileHoldsAndReadsBackFromThere) {
    // As in an installer payload: a prefix, the archive, then more bytes behind it.
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    const std::string prefix(777, 'p');
    fwrite(prefix.data(), 1, prefix.size(), f);
    AceWriterEntry e;
    e.name = "x\\y.txt";
    e.bytes = text_bytes(90000, 31);
    ASSERT_EQ(ace_write_archive_stream(f, {e}, AceWriterOptions{}), ACE_WRITE_OK);
    // Taken before the trailer is written, this position marks the end of the archive. Subtracting
    // the 777 prefix bytes gives its length, so the decoder is told of neither the prefix nor the
    // trailer.
    const int64_t end = ftello(f);
    fwrite("trailer", 1, 7, f);
    // C requires a flush or a seek between writing to a stream and reading from it.
    fflush(f);
    ace_select_archive(f, static_cast<int64_t>(prefix.size()), end - static_cast<int64_t>(prefix.size()));
    ASSERT_TRUE(ace_engine_start());
    ASSERT_TRUE(archive_open());
    ASSERT_TRUE(read_next_header());
    EXPECT_STREQ(ace_header.entry_name, "x\\y.txt");
    start_entry();
    Bytes got;
    size_t n;
    // decode_block returns how many bytes it put in the buffer, and zero ends the entry. The
    // checksum is compared after this loop, once the entire entry has passed through.
    while ((n = decode_block(ace_buffers.output, ACE_OUTPUT_BLOCK)) > 0)
        got.insert(got.end(), ace_buffers.output, ace_buffers.output + n);
    EXPECT_EQ(got, e.bytes);
    EXPECT_EQ(ace_entry_crc(), ace_header.file_crc);
    EXPECT_FALSE(read_next_header());
    // The engine was given this stream, so it is reset while the stream is still open.
    ace_engine_reset();
    fclose(f);
}
