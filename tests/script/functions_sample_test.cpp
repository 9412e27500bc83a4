// The three-page sample installer (tests/script/sample): welcome with the licence, the
// destination, the progress; run from its first page to its end as a user would.
#include "ace/writer.h"
#include "installer/payload_writer.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::ScratchDir;

namespace {

fs::path sample_dir() { return fs::path(std::getenv("TRELLIS_SOURCE_DIR")) / "tests/script/sample"; }

std::vector<unsigned char> archive_of(const fs::path& folder, const std::vector<std::string>& names,
                                      std::uint32_t* count) {
    std::vector<AceWriterEntry> entries;
    for (const std::string& name : names) {
        AceWriterEntry e;
        e.name = name;
        e.host_path = (folder / name).string();
        entries.push_back(std::move(e));
    }
    *count = static_cast<std::uint32_t>(entries.size());
    std::vector<unsigned char> out;
    EXPECT_EQ(ace_write_archive_memory(out, entries, AceWriterOptions{}), ACE_WRITE_OK);
    return out;
}

TEST(SampleInstaller, RunsFromItsFirstPageToItsEnd) {
    ScratchDir work;
    PayloadSettings s;
    s.application = "Sample Tool";
    s.version = "2.1";
    s.title = "Sample Tool Setup";
    s.default_path = "C:\\APPS\\SAMPLE";
    std::vector<PayloadPackage> packages(2);
    packages[0].description = "Installer";
    packages[0].archive = archive_of(sample_dir(), {"page1.cmd", "viewlic.cmd", "page2.cmd", "page3.cmd", "done.cmd",
                                                    "licence.txt"},
                                     &packages[0].file_count);
    packages[1].description = "Sample Tool";
    packages[1].archive = archive_of(sample_dir() / "package", {"TOOL.EXE", "README.TXT"}, &packages[1].file_count);
    const fs::path exe = work.path() / "sample-setup.exe";
    std::string error;
    ASSERT_TRUE(write_installer(TRELLIS_SETUP_PATH, exe.string(), s, packages, &error)) << error;

    const fs::path c = work.path() / "c";
    fs::create_directories(c / "OS2" / "INSTALL");
    const fs::path steps = work.path() / "user.txt";
    trellis_test::write_file(steps,
                             // Welcome: the licence is on the page and in its own window.
                             "wait window title=\"Sample Tool Setup\"\n"
                             "expect contains=\"Welcome to Sample Tool 2.1.\"\n"
                             "click text=\"View licence\"\n"
                             "wait window title=\"licence.txt\"\n"
                             "click text=\"Ok\"\n"
                             "wait gone title=\"licence.txt\"\n"
                             "click text=\"Next\"\n"
                             // Destination: the proposed folder is taken as it stands.
                             "wait window title=\"Sample Tool Setup - Destination\"\n"
                             "wait gone title=\"Sample Tool Setup\"\n"
                             "tree destination.json\n"
                             "click text=\"Install\"\n"
                             // Progress, then the end.
                             "wait window title=\"Sample Tool Setup - Finished\" timeout=30000\n"
                             "expect contains=\"Sample Tool is installed in C:\\\\\"\n"
                             "click text=\"Finish\"\n"
                             "sleep 10000\n"
                             "exit 5\n");
    trellis_test::ProgramRun r = trellis_test::run_program(
        {exe.string()},
        {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + steps.string(), "TRELLIS_DRIVES=C=" + c.string(),
         "TRELLIS_BOOT_DRIVE=C"},
        120);
    EXPECT_EQ(r.code, 0) << "Finish is bound to exit\n" << r.err;
    // The last page says where the files went: C:\ and a path below it.
    const std::string said = "Installed in C:\\";
    ASSERT_EQ(r.out.rfind(said, 0), 0u) << r.out;
    std::string below = r.out.substr(said.size());
    below.erase(below.find_last_not_of("\r\n") + 1);
    ASSERT_FALSE(below.empty());
    for (char& ch : below)
        if (ch == '\\') ch = '/';
    EXPECT_EQ(read_file(c / below / "TOOL.EXE"), "the program itself\n") << below;
    EXPECT_EQ(read_file(c / below / "README.TXT"), "Read me first.\n") << below;
    const std::string log = read_file(c / "OS2" / "INSTALL" / "MVINST.LOG");
    EXPECT_NE(log.find("[Sample Tool]\r\n<Version>,2.1\r\n<Start>\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("TOOL.EXE"), std::string::npos) << log;
    // The chooser proposed the destination: the entry showed the directory it browses with
    // the application's folder name, and that is where the files went.
    const std::string tree = read_file(work.path() / "destination.json");
    EXPECT_NE(tree.find("\"text\": \"C:\\\\" + below.substr(0, below.find('/'))), std::string::npos) << tree;
}

}  // namespace
