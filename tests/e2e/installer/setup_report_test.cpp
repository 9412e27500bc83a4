// What an installer says of itself without running: trellis-setup's --info, --list and --check
// on the demo installer, run as a separate process the way a packager or a CI job checks one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/e2e/installer/demo_installer.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::write_file;

namespace {

class SetupReport : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(demo::bin_dir() / "trellis-setup")) GTEST_SKIP() << "trellis-setup is not built";
        installer = scratch.path() / "tally-setup";
        ASSERT_EQ(demo::pack(demo::source_dir() / "tally.toml", installer), "");
    }
    trellis_test::ScratchDir scratch;
    fs::path installer;
};


TEST_F(SetupReport, InfoPrintsTheSettingsPackagesAndRecords) {
    auto r = trellis_test::run_program({installer.string(), "--info"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* line : {
             "application    Tally\n", "version        1.0\n", "title          Tally 1.0 Setup\n",
             "default_path   C:\\APPS\\TALLY\n", "ask_desktop    no\n", "ask_config     yes\n",
             "ask_overwrite  yes\n",
             "package 1   folder       title=\"Tally\" icon=\"\" location=\"<WP_DESKTOP>\" object_id=\"<TALLY_FOLDER>\" "
             "setup=\"\"\n",
             "package 2   shadow       title=\"Tally manual\" target=\"%INSTALLPATH%\\DOC\\TALLY.TXT\" "
             "location=\"<TALLY_FOLDER>\" object_id=\"<TALLY_MANUAL>\"\n",
             "package 1   config_set   name=\"TALLY_HOME\" value=\"%INSTALLPATH%\" mode=\"1\"\n",
             "package 1   config_path  name=\"LIBPATH\" value=\"%INSTALLPATH%\"\n",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // One row per archive with its description and entry count.
    for (const char* row : {"   0  Installer scripts ", "   1  Tally program and word lists ", "   2  Documentation ",
                            "   3  Sample texts "})
        EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
    EXPECT_NE(r.out.find("   4 entries"), std::string::npos) << r.out;  // LISTS, its file, README, TALLY.CMD
}

TEST_F(SetupReport, ListNamesEveryFileOfEveryPackageWithItsSize) {
    auto r = trellis_test::run_program({installer.string(), "--list"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (int k = 0; k < 3; ++k) {
        for (const auto& [name, bytes] : demo::files_below(demo::source_dir() / demo::package_folders[k])) {
            std::string entry = name;
            std::replace(entry.begin(), entry.end(), '/', '\\');
            std::string size = std::to_string(bytes.size());
            std::size_t at = r.out.find("  " + entry + "\n");
            ASSERT_NE(at, std::string::npos) << entry << "\n" << r.out;
            std::size_t line = r.out.rfind('\n', at) + 1;
            EXPECT_NE(r.out.substr(line, at - line).find(" " + size + "  "), std::string::npos) << r.out.substr(line, at - line);
            // Under its own package's heading.
            EXPECT_GT(at, r.out.find("package " + std::to_string(k + 1) + ":"));
        }
    }
    EXPECT_NE(r.out.find("  page1.cmd\n"), std::string::npos);
    EXPECT_NE(r.out.find("  LISTS\\\n"), std::string::npos);  // folders end with a backslash
}

TEST_F(SetupReport, CheckPassesAWholeInstallerAndFailsADamagedOne) {
    auto r = trellis_test::run_program({installer.string(), "--check"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("all 4 archives are whole"), std::string::npos) << r.out;
    // One byte changed in the middle of the last archive, which ends the file (its length from --info).
    auto info = trellis_test::run_program({installer.string(), "--info"});
    std::size_t row = info.out.find("   3  Sample texts ");
    std::size_t entries = info.out.find(" entries ", row);
    ASSERT_NE(entries, std::string::npos) << info.out;
    const std::size_t length = std::stoul(info.out.substr(entries + 9));  // the archive's bytes
    ASSERT_GT(length, 100u);
    std::string bytes = read_file(installer);
    bytes[bytes.size() - length / 2] ^= 0x5A;
    const fs::path damaged = scratch.path() / "damaged-setup";
    write_file(damaged, bytes);
    fs::permissions(damaged, fs::perms::owner_all);
    r = trellis_test::run_program({damaged.string(), "--check"});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("package 3: damaged"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 of 4 archives are damaged"), std::string::npos) << r.out;
    for (int k : {0, 1, 2}) EXPECT_NE(r.out.find("package " + std::to_string(k) + ": "), std::string::npos);
}

TEST_F(SetupReport, AProgramWithoutPayloadSaysSoOnStandardError) {
    // The bare program: no header, so each option ends as the installer itself would, with 2,
    // and says why where a script reads it instead of in a message box nobody could answer.
    for (const char* option : {"--info", "--list", "--check"}) {
        SCOPED_TRACE(option);
        auto r = trellis_test::run_program({(demo::bin_dir() / "trellis-setup").string(), option}, {}, 60);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("Could not find Selfinstaller header in executable."), std::string::npos) << r.err;
    }
}

}  // namespace
