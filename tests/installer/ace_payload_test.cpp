/*
 * Packs small ACE archives into a payload behind filler bytes, then finds and decodes them again
 * with the installer's own routines. The stages hand over through globals: locate_archive sets
 * archive_start and archive_length, which ace_select_archive takes together with own_file, and
 * after that each header lands in ace_header and each decoded block in ace_buffers.output. The
 * order is fixed: locate, select, start the engine, open, read headers and blocks, then end the
 * engine and close the stream.
 */
#include "ace/ace.h"
#include "ace/writer.h"
#include "installer/settings.h"
#include "tests/installer/payload_fixture.h"

#include <gtest/gtest.h>

using namespace trellis_test;

namespace {

// The entry name is part of the text, so data decoded from the wrong entry or the wrong package
// cannot compare equal.
std::string body_of(const std::string& name) { return "contents of " + name + " " + std::string(300, 'z'); }

std::vector<unsigned char> ace_archive(const std::vector<std::string>& names) {
    std::vector<AceWriterEntry> entries;
    for (const auto& name : names) {
        AceWriterEntry e;
        e.name = name;
        std::string body = body_of(name);
        e.bytes.assign(body.begin(), body.end());
        entries.push_back(std::move(e));
    }
    std::vector<unsigned char> out;
    AceWriterOptions options;
    options.creation_time = 0x5A210000;
    EXPECT_EQ(ace_write_archive_memory(out, entries, options), ACE_WRITE_OK);
    return out;
}

TEST(AcePayload, EveryLocatedArchiveOpensWithItsOwnEntries) {
    std::vector<std::vector<std::string>> names(12);
    std::vector<PayloadPackage> packages;
    for (std::size_t k = 0; k < names.size(); ++k) {
        names[k] = {"pkg" + std::to_string(k) + "\\a.txt", "pkg" + std::to_string(k) + "\\b.txt"};
        PayloadPackage p;
        p.description = "Package " + std::to_string(k);
        p.file_count = 2;
        p.archive = ace_archive(names[k]);
        packages.push_back(std::move(p));
    }
    ScratchDir dir;
    use_payload(dir, 4321, sample_settings(), packages);
    ASSERT_TRUE(load_header());
    ASSERT_EQ(installer_settings.package_count, 12);
    // The jumps back and forth show that a search does not depend on where the last one left the
    // file. Packages 1, 10 and 11 share their first digit, so a loose match would land on the
    // wrong one.
    for (int k : {11, 1, 10, 0, 5}) {
        SCOPED_TRACE(k);
        locate_archive(k);
        EXPECT_EQ(archive_file_count, 2);
        EXPECT_EQ(archive_length, static_cast<long>(packages[k].archive.size()));
        ace_select_archive(own_file, archive_start, archive_length);
        // This global outlives each pass, so it is cleared before the engine starts.
        extract_error = 0;
        ASSERT_TRUE(ace_engine_start());
        ASSERT_TRUE(archive_open());
        std::vector<std::string> seen;
        while (read_next_header()) {
            // Headers of other kinds turn up in the same loop and have no data to compare here.
            if (ace_header.header_type != ACE_FILE_HEADER) continue;
            std::string name = ace_header.entry_name, data;
            start_entry();
            // A count of 0 ends the entry. The checksum is read only after that, when it covers
            // all of the entry's bytes.
            for (std::size_t n; (n = decode_block(ace_buffers.output, ACE_OUTPUT_BLOCK)) > 0;)
                data.append(reinterpret_cast<char*>(ace_buffers.output), n);
            EXPECT_EQ(data, body_of(name));
            EXPECT_EQ(ace_entry_crc(), ace_header.file_crc);
            seen.push_back(name);
        }
        ace_engine_end();
        ace_stream_close();
        EXPECT_EQ(seen, names[k]);
    }
}

}  // namespace

namespace {

TEST(AcePayload, ARealArchiveIsFoundWholeBehindTheHeader) {
    auto corpus = shared_dir() / "ace-corpus" / "onefile.ace";
    // The empty case is tested by itself, because the path would then be relative and might exist
    // by chance in the current folder.
    if (shared_dir().empty() || !std::filesystem::exists(corpus))
        GTEST_SKIP() << "the shared ACE archives are not beside the checkout";
    std::string real = read_file(corpus);
    auto packages = sample_packages(3);
    // Only the bytes are replaced. The package keeps its file count of 2 from sample_packages, so
    // the test compares the length and not archive_file_count.
    packages[1].archive.assign(real.begin(), real.end());
    ScratchDir dir;
    use_payload(dir, 1000, sample_settings(), packages);
    locate_archive(1);
    EXPECT_EQ(archive_length, static_cast<long>(real.size()));
    ace_select_archive(own_file, archive_start, archive_length);
    extract_error = 0;
    ASSERT_TRUE(ace_engine_start());
    ASSERT_TRUE(archive_open());
    // The size adds up over all entries while the name keeps the last one, so the two expectations
    // at the end fit an archive with a single file.
    std::size_t size = 0;
    std::string name;
    while (read_next_header()) {
        if (ace_header.header_type != ACE_FILE_HEADER) continue;
        name = ace_header.entry_name;
        start_entry();
        for (std::size_t n; (n = decode_block(ace_buffers.output, ACE_OUTPUT_BLOCK)) > 0;) size += n;
        EXPECT_EQ(ace_entry_crc(), ace_header.file_crc);
    }
    ace_engine_end();
    ace_stream_close();
    EXPECT_EQ(name, "CHANGES.LOG");
    EXPECT_EQ(size, 38729u);
}

}  // namespace
