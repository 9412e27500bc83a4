#include "installer/settings.h"
#include "tests/installer/payload_fixture.h"

#include <gtest/gtest.h>

using namespace trellis_test;

namespace {

std::string read_at_position(std::size_t n) {
    std::string s(n, '\0');
    s.resize(std::fread(s.data(), 1, n, own_file));
    return s;
}

TEST(LocateArchive, FindsEachPackageEvenWithTwoDigitNumbersAfterIt) {
    // Package 1's file count starts with every digit in turn, so that its locator could be
    // taken for the search text of each of packages 10 to 19.
    for (std::uint32_t files = 0; files < 10; ++files) {
        ScratchDir dir;
        auto packages = sample_packages(20);
        packages[1].file_count = files;
        use_payload(dir, 700, sample_settings(), packages);
        for (int k = 0; k < 20; ++k) {
            SCOPED_TRACE("package " + std::to_string(k) + ", package 1 of " + std::to_string(files) + " files");
            locate_archive(k);
            EXPECT_EQ(archive_file_count, k == 1 ? static_cast<long>(files) : k + 1);
            EXPECT_EQ(archive_length, static_cast<long>(packages[k].archive.size()));
            EXPECT_EQ(files_done, 0);
            EXPECT_EQ(std::ftell(own_file), archive_start);
            EXPECT_EQ(read_at_position(packages[k].archive.size()),
                      std::string(packages[k].archive.begin(), packages[k].archive.end()));
        }
    }
}

TEST(LocateArchive, ReadsLocatorFields) {
    struct Case { std::string locator; long files; long length; long locator_length; };
    const Case cases[] = {
        {"12-4000~DATA", 12, 4000, 8},
        {"12-4000-77-x~DATA", 12, 4000, 13},   // further fields are ignored
        {"3~DATA", 3, 0, 2},                   // a locator of one field has no length
        {"zz-  9x~DATA", 0, 9, 8},             // garbage numbers read as far as they go
        {"-~", 0, 0, 2},
        {"12-4000" + std::string(200, 'q'), 12, 0, 0},  // no "~" within 100 bytes: no locator
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        std::string prefix = "stub" + archive_marker() + "1";
        use_as_own_file(dir, prefix + c.locator);
        files_done = 5;
        archive_length = 1234;  // left over from an earlier archive
        locate_archive(1);
        EXPECT_EQ(archive_file_count, c.files) << c.locator;
        EXPECT_EQ(archive_length, c.length) << c.locator;
        EXPECT_EQ(files_done, 0) << c.locator;
        EXPECT_EQ(archive_start, static_cast<long>(prefix.size()) + c.locator_length) << c.locator;
    }
}

TEST(LocateArchive, LocatorAtTheVeryEndOfTheFile) {
    ScratchDir dir;
    std::string prefix = archive_marker() + "4";
    use_as_own_file(dir, prefix + "1-0~");
    locate_archive(4);
    EXPECT_EQ(archive_start, static_cast<long>(prefix.size()) + 4);
    EXPECT_EQ(archive_length, 0);
    EXPECT_EQ(read_at_position(10), "");
}

TEST(LocateArchiveDeath, MissingPackageEndsWithCode2) {
    ScratchDir dir;
    use_payload(dir, 10, sample_settings(), sample_packages(3));
    EXPECT_EXIT(locate_archive(3), testing::ExitedWithCode(2), "Could not find ACE header in executable.");
    // Cut inside package 2's marker: package 2 is gone, package 1 still found.
    std::string full = payload_bytes(sample_settings(), sample_packages(3));
    std::size_t at = full.find(archive_marker() + "2");
    use_as_own_file(dir, full.substr(0, at + 5));
    EXPECT_EXIT(locate_archive(2), testing::ExitedWithCode(2), "Could not find ACE header");
    locate_archive(1);
    EXPECT_EQ(archive_file_count, 2);
}

}  // namespace

namespace {

TEST(LocateArchiveDeath, PayloadCutShortAtEveryByteOfALocator) {
    auto packages = sample_packages(2);
    std::string full = "stub" + payload_bytes(sample_settings(), packages);
    std::string search = archive_marker() + "1";
    std::size_t at = full.find(search);
    std::size_t archive = full.find('~', at) + 1;
    for (std::size_t cut = at; cut <= archive; ++cut) {
        ScratchDir dir;
        use_as_own_file(dir, full.substr(0, cut));
        if (cut < at + search.size()) {
            EXPECT_EXIT(locate_archive(1), testing::ExitedWithCode(2), "ACE header") << cut;
            continue;
        }
        locate_archive(1);
        // Whatever was cut, the values never point before the locator or invent a length.
        EXPECT_GE(archive_start, static_cast<long>(at + search.size())) << cut;
        EXPECT_LE(archive_start, static_cast<long>(archive)) << cut;
        EXPECT_TRUE(archive_length == 0 || archive_length == static_cast<long>(packages[1].archive.size())) << cut;
    }
}

}  // namespace
