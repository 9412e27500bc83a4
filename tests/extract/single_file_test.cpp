// Taking one entry of archive 0 into memory (scripts) or into temp_dir (files a script asks for).
#include "tests/extract/extract_fixture.h"

#include "toolkit/platform/dos/dos.h"

#include <cstdlib>
#include <atomic>
#include <cstring>
#include <thread>

using namespace trellis_test;

namespace {

class SingleFile : public ExtractTest {
protected:
    // Script bodies of archive 0 in a solid archive, so a later entry refers back into the
    // window that the skipped ones filled.
    void make_scripts(int method = 1) {
        std::string big;
        for (int i = 0; big.size() < 3 * 1024 * 1024 + 77; ++i) big += "say 'line " + std::to_string(i) + "'\r\n";
        big_ = big;
        make_installer({make_archive({file_entry("page1.cmd", "say 'one'\r\n"), file_entry("lib\\common.cmd", "x = 1\r\n"),
                                     file_entry("big.cmd", big), file_entry("page2.cmd", "say 'one' 'two'\r\n"),
                                     file_entry("readme.txt", "Read me.\r\n", dos_stamp(2003, 4, 5, 6, 7, 8))},
                                    method)});
    }
    // extract_file_to_memory with a text of our own.
    std::string to_memory(const char* name, const std::string& before, bool null_text = false) {
        std::size_t length = null_text ? 0 : before.size();
        char* text = nullptr;
        if (!null_text) {
            text = static_cast<char*>(std::malloc(before.size() + 1));
            std::memcpy(text, before.c_str(), before.size() + 1);
        }
        char* got = extract_file_to_memory(name, text, &length);
        if (!got) return "(null)";
        std::string result(got, length);
        EXPECT_EQ(std::strlen(got), length) << "the text is NUL-terminated right behind its bytes";
        std::free(got);
        return result;
    }
    std::string big_;
};

TEST_F(SingleFile, MemoryTextGetsTheEntryAppendedFoundWithoutRegardToCase) {
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        make_scripts(method);
        EXPECT_EQ(to_memory("PAGE2.CMD", "/* preamble */\r\n"), "/* preamble */\r\nsay 'one' 'two'\r\n");
        EXPECT_EQ(to_memory("Lib\\Common.cmd", "", true), "x = 1\r\n");
        EXPECT_EQ(to_memory("big.cmd", "head:"), "head:" + big_);
        EXPECT_EQ(to_memory("missing.cmd", "unchanged"), "unchanged");
        EXPECT_EQ(to_memory("missing.cmd", "", true), "(null)");
        EXPECT_EQ(to_memory("page", "partial names do not match"), "partial names do not match");
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(single_file_mode);
    EXPECT_FALSE(memory_mode);
    // Memory mode writes nothing anywhere.
    EXPECT_FALSE(std::filesystem::exists(host('C', "TEMP/page2.cmd")));
}

TEST_F(SingleFile, DamagedScriptNeverReachesTheCallerAndLeavesTheInstallationAlone) {
    Archive scripts = make_archive({file_entry("page1.cmd", "say 'first script, stored as it is'\r\n"),
                                   file_entry("page2.cmd", "say 'second'\r\n")},
                                  0, false);
    damage(scripts, "say 'first script, stored as it is'");
    make_installer({scripts});
    EXPECT_EQ(to_memory("page1.cmd", "/* preamble */"), "/* preamble */");
    EXPECT_EQ(messages, (std::vector<std::string>{"CRC error reading archive!"}));
    EXPECT_EQ(InstallState.load(), INSTALL_IDLE);
    EXPECT_FALSE(error_reported.load());
    // The next call starts afresh.
    messages.clear();
    EXPECT_EQ(to_memory("page2.cmd", ""), "say 'second'\r\n");
    EXPECT_TRUE(messages.empty());
}

TEST_F(SingleFile, TempFileIsWrittenWithItsTimeAndTempBecomesCurrent) {
    make_scripts();
    put('C', "TEMP/readme.txt", "an older copy that is in the way, and much longer than the new one");
    ASSERT_EQ(extract_file_to_temp("README.TXT"), 0);
    EXPECT_EQ(read('C', "TEMP/readme.txt"), "Read me.\r\n");
    EXPECT_EQ(stamp_of('C', "TEMP/readme.txt"), dos_stamp(2003, 4, 5, 6, 7, 8));
    // The current directory stays temp_dir for the script that asked.
    ULONG disk = 0, map = 0;
    DosQueryCurrentDisk(&disk, &map);
    EXPECT_EQ(disk, 3u);
    BYTE dir[300];
    ULONG size = sizeof dir;
    ASSERT_EQ(DosQueryCurrentDir(0, dir, &size), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(dir), "TEMP");
    EXPECT_STREQ(temp_dir, "C:\\TEMP");
    // Entries in folders bring their folders.
    ASSERT_EQ(extract_file_to_temp("lib\\common.cmd"), 0);
    EXPECT_EQ(read('C', "TEMP/lib/common.cmd"), "x = 1\r\n");
    EXPECT_TRUE(messages.empty());
}

TEST_F(SingleFile, TempFilesAreWrittenBelowTempWhateverTheCurrentDirectory) {
    make_scripts();
    std::filesystem::create_directories(host('D', "ELSEWHERE"));
    // A script may have moved the current directory; the file still goes to temp_dir.
    ASSERT_EQ(extract_file_to_temp("page1.cmd"), 0);
    DosSetDefaultDisk(4);
    DosSetCurrentDir("D:\\ELSEWHERE");
    ASSERT_EQ(extract_file_to_temp("page2.cmd"), 0);
    EXPECT_EQ(read('C', "TEMP/page2.cmd"), "say 'one' 'two'\r\n");
    EXPECT_FALSE(std::filesystem::exists(host('D', "ELSEWHERE/page2.cmd")));
}

TEST_F(SingleFile, NamesThatClimbOutOfTempAreRefusedAndNothingOutsideIsTouched) {
    // A damaged or hostile archive 0; the writer itself refuses such names, so they are
    // patched into the archive afterwards, keeping their length.
    Archive scripts = make_archive({file_entry("XX\\victim.txt", "overwritten!"), file_entry("page1.cmd", "say 1")}, 0);
    rename_entry(scripts, "XX\\victim.txt", "..\\victim.txt");
    make_installer({scripts});
    put('C', "victim.txt", "the user's file");

    // The name a script passes is compared with the entry's path as it is.
    EXPECT_NE(extract_file_to_temp("..\\victim.txt"), -1);
    EXPECT_EQ(read('C', "victim.txt"), "the user's file");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("..\\victim.txt"), std::string::npos) << messages[0];
    EXPECT_EQ(InstallState.load(), INSTALL_IDLE);
    // Loading another script quietly passes the bad entry by.
    messages.clear();
    EXPECT_EQ(to_memory("page1.cmd", ""), "say 1");
    EXPECT_TRUE(messages.empty());
}

TEST_F(SingleFile, ScriptsFetchedAfterAnInstallationLeaveTheLogUntouched) {
    make_scripts();
    ASSERT_TRUE(install_log_open());
    install_log_write("[Tool]\r\n<Version>,1.0\r\n<Start>\r\n");
    std::string before = log_text();
    EXPECT_EQ(to_memory("page1.cmd", ""), "say 'one'\r\n");
    ASSERT_EQ(extract_file_to_temp("lib\\common.cmd"), 0);
    EXPECT_EQ(log_text(), before);
    EXPECT_EQ(files_done, 5) << "every entry of archive 0 is counted";
}

}  // namespace

namespace {

// Scripts are loaded on the GUI thread and on script threads; the engine is one. Two
// threads taking entries at once must each get exactly their own bytes.
TEST_F(SingleFile, ExtractionsFromTwoThreadsAtOnceEachGetTheirOwnEntry) {
    std::string a(200000, 'a'), b;
    for (int i = 0; b.size() < 150000; ++i) b += std::to_string(i) + ",";
    make_installer({make_archive({file_entry("a.cmd", a), file_entry("b.cmd", b)})});
    std::atomic<int> wrong{0};
    auto load = [&](const char* name, const std::string& want) {
        for (int i = 0; i < 15; ++i) {
            std::size_t length = 0;
            char* got = extract_file_to_memory(name, nullptr, &length);
            if (!got || std::string(got, length) != want) ++wrong;
            std::free(got);
        }
    };
    std::thread first(load, "a.cmd", a);
    std::thread second(load, "b.cmd", b);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
