/*
 * Exercises the install log through its file: opening, appending, cutting back, reading line by
 * line, and finding an earlier install directory in it. The writing tests compare the full text,
 * so a partial record would show. The directory tests write a log by hand, set user_path to "kept"
 * and look at what find_previous_install_dir leaves there; "kept" afterwards means it chose
 * nothing. The settings and user_path are process-wide, so the loops set them again for each case.
 */
#include "tests/install/install_fixture.h"

using namespace trellis_test;

namespace {

class InstallLog : public InstallDrive {};

TEST_F(InstallLog, RecordsAreAppendedWithTheirLineEnds) {
    write_file(c("OS2/INSTALL/MVINST.LOG"), "[Old]\r\n<Version>,0.9\r\n<Start>\r\n");
    ASSERT_TRUE(install_log_open());
    EXPECT_TRUE(install_log_is_open());
    install_log_write("[%s]\r\n<Version>,%s\r\n<Start>\r\n", "Tool", "1.0");
    install_log_write("<NewDir>,%s\r\n", "D:\\APPS");
    install_log_append("<FileInst>,D:\\APPS\\A,B.TXT\r\n");
    install_log_close();
    install_log_write("<Lost>\r\n");  // nothing once closed
    EXPECT_FALSE(install_log_is_open());
    EXPECT_EQ(log_text(),
              "[Old]\r\n<Version>,0.9\r\n<Start>\r\n"
              "[Tool]\r\n<Version>,1.0\r\n<Start>\r\n<NewDir>,D:\\APPS\r\n<FileInst>,D:\\APPS\\A,B.TXT\r\n");
}

TEST_F(InstallLog, AFullDiskIsReportedAndLeavesNoHalfRecord) {
    const std::string first = "[Tool]\r\n<Version>,1.0\r\n<Start>\r\n";
    ASSERT_TRUE(install_log_open());
    EXPECT_TRUE(install_log_write("%s", first.c_str()));
    {
        // The first text is 32 bytes, so the limit is 44 and the 12-byte record ends exactly on
        // it. The two records after it must fail without changing the file's length.
        DiskFullAt full(first.size() + 12);
        EXPECT_TRUE(install_log_write("<NewDir>,C\r\n"));  // 12 bytes: just fits
        EXPECT_FALSE(install_log_write("<FileInst>,%s\r\n", "D:\\APPS\\TOOL\\README.TXT"));
        EXPECT_FALSE(install_log_append("<NewDir>,D:\\APPS\r\n"));
    }
    EXPECT_TRUE(install_log_sync());
    EXPECT_EQ(log_text(), first + "<NewDir>,C\r\n");  // no torn "<FileInst>,D:\APP"
    EXPECT_TRUE(install_log_write("<NewDir>,E:\\X\r\n"));  // room again: goes on after the last whole record
    EXPECT_EQ(log_text(), first + "<NewDir>,C\r\n<NewDir>,E:\\X\r\n");
}

// Writing counts as success when no log is open, so a caller that stops at a failed record, as
// create_desktop_objects does, can still run without one. Length and cutting back report -1 and
// false instead.
TEST_F(InstallLog, WritesWithoutAnOpenLogRecordNothingAndFailNothing) {
    EXPECT_TRUE(install_log_write("<Start>\r\n"));
    EXPECT_TRUE(install_log_sync());
    EXPECT_EQ(install_log_length(), -1);
    EXPECT_FALSE(install_log_cut_back(0));
    EXPECT_FALSE(std::filesystem::exists(c("OS2/INSTALL/MVINST.LOG")));
}

TEST_F(InstallLog, CutBackReturnsToAnEarlierLength) {
    ASSERT_TRUE(install_log_open());
    ASSERT_TRUE(install_log_write("<Start>\r\n"));
    long mark = install_log_length();
    // <Start> has 7 characters and its line end 2, so the mark is byte 9. After the cut the next
    // write must continue there, not at the old end, which would leave a gap.
    EXPECT_EQ(mark, 9);
    ASSERT_TRUE(install_log_write("<CFAddLine>,C:\\CONFIG.SYS,X\r\n"));
    EXPECT_TRUE(install_log_cut_back(mark));
    EXPECT_TRUE(install_log_write("<End>\r\n"));
    EXPECT_EQ(log_text(), "<Start>\r\n<End>\r\n");
}

TEST_F(InstallLog, APlantedLinkDoesNotCarryTheLogOutOfTheDrive) {
    ScratchDir outside;
    write_file(outside.path() / "victim", "untouched");
    std::filesystem::create_symlink(outside.path() / "victim", c("OS2/INSTALL/MVINST.LOG"));
    // Opening must refuse the link instead of following it. The write below then has no open log
    // to go to, which leaves the outside file as it was.
    EXPECT_FALSE(install_log_open());
    install_log_write("<Start>\r\n");
    EXPECT_EQ(read_file(outside.path() / "victim"), "untouched");
}

TEST_F(InstallLog, OpenFailsWithoutItsFolder) {
    std::filesystem::remove_all(c("OS2"));
    EXPECT_FALSE(install_log_open());
    EXPECT_FALSE(install_log_is_open());
}

TEST_F(InstallLog, ReaderSplitsLinesLongerThan8195) {
    std::string long_line(8195, 'x');
    write_file(c("OS2/INSTALL/MVINST.LOG"), long_line + "\r\nshort\nlast");
    InstallLogReader reader(install_log_path);
    ASSERT_TRUE(reader.is_open());
    std::vector<std::string> lines;
    for (std::string line; reader.next(line);) lines.push_back(line);
    // A piece holds at most 8195 characters, so the long line's end comes back as a piece of its
    // own. Line ends are kept, and a last line without one is still returned.
    EXPECT_EQ(lines, (std::vector<std::string>{long_line, "\r\n", "short\n", "last"}));
}

TEST_F(InstallLog, StripLineEndRemovesTwoAtMost) {
    struct Case { std::string in, out; };
    const Case cases[] = {{"a\r\n", "a"}, {"a\n", "a"}, {"a\r", "a"}, {"a\r\n\n", "a\r"}, {"a", "a"}, {"", ""}};
    // A copy is needed because strip_line_end changes its argument and the cases are const. In the
    // fourth case both \n go and the \r before them stays.
    for (auto c : cases) {
        strip_line_end(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST_F(InstallLog, PreviousInstallDirComesFromTheNewestSection) {
    struct Case { const char* what; std::string log; const char* application; std::string user_path; };
    const std::string older = "[Tool]\r\n<Version>,0.9\r\n<Start>\r\n<NewDir>,C:\\OLD\r\n";
    // In the first case the last directory of the newest section wins over its parent and over the
    // older C:\OLD. The name is a case-sensitive substring, so "Editor" finds [Editor Pro] while
    // "Tool" passes over [TOOL]. The 9000-character line arrives as pieces of 8195 and 805, and
    // neither may end the search. A directory of 303 characters is dropped whole, not cut to fit.
    const Case cases[] = {
        {"newest section whatever its version", older + "[Tool]\r\n<Version>,2.0\r\n<Start>\r\n<NewDir>,D:\\APPS\r\n<NewDir>,D:\\APPS\\TOOL\r\n",
         "Tool", "D:\\APPS\\TOOL"},
        {"another application after it", older + "[Other]\r\n<Version>,1\r\n<Start>\r\n<NewDir>,E:\\OTHER\r\n", "Tool", "C:\\OLD"},
        {"substring match of the name", "[Editor Pro]\r\n<Version>,1\r\n<Start>\r\n<NewDir>,E:\\EP\r\n", "Editor", "E:\\EP"},
        {"stops at the section's end", "[Tool]\r\n<Version>,1\r\n<Removed>\r\n<End>\r\n<NewDir>,E:\\AFTER\r\n", "Tool", "kept"},
        {"stops at the next bracket line", "[Tool]\r\n<Version>,1\r\n<Start>\r\n[Other]\r\n<NewDir>,E:\\X\r\n", "Tool", "kept"},
        {"last line of a file cut short", "[Tool]\r\n<Version>,1\r\n<Start>\r\n<NewDir>,F:\\CUT", "Tool", "F:\\CUT"},
        {"bracket line without a next line", "[Tool]", "Tool", "kept"},
        {"no section", "[Other]\r\n<Version>,1\r\n<NewDir>,E:\\X\r\n", "Tool", "kept"},
        {"case-sensitive search", "[TOOL]\r\n<Version>,1\r\n<NewDir>,E:\\X\r\n", "Tool", "kept"},
        {"path with commas", "[Tool]\r\n<Version>,1\r\n<NewDir>,E:\\A,B\r\n", "Tool", "E:\\A,B"},
        {"8195-character lines", "[Tool]\r\n<Version>,1\r\n" + std::string(9000, 'z') + "\r\n<NewDir>,G:\\LONG\r\n", "Tool", "G:\\LONG"},
        {"directory too long for the path", "[Tool]\r\n<Version>,1\r\n<NewDir>,G:\\" + std::string(300, 'p') + "\r\n", "Tool", "kept"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        write_file(c("OS2/INSTALL/MVINST.LOG"), t.log);
        std::strcpy(user_path, "kept");
        set(installer_settings.application, t.application);
        find_previous_install_dir();
        EXPECT_STREQ(user_path, t.user_path.c_str());
    }
}

// The run's destination, not the topmost folder it created: the head lists the created
// ancestors first, and the first package's folders may follow without a break.
TEST_F(InstallLog, PreviousInstallDirIsTheDestinationOfThatRun) {
    struct Case { const char* what; const char* default_path; std::string records; const char* user_path; };
    // Only <NewDir> lines ahead of the first other record are candidates, so D:\A\B in the last
    // case does not count. Files then help to choose: README lies directly in D:\APPS\TOOL, which
    // rules out the BIN below it. Where the only file is in BIN, the match with the default path
    // singles out C:\APPS\TOOL. A file outside the candidates, such as C:\OS2\DLL\X.DLL, must not
    // sway the choice.
    const Case cases[] = {
        {"destination's parent existed", "C:\\APPS\\TOOL",
         "<NewDir>,D:\\APPS\\TOOL\r\n<FileInst>,D:\\APPS\\TOOL\\TOOL.EXE\r\n", "D:\\APPS\\TOOL"},
        {"ancestors created, files in the destination", "C:\\APPS\\TOOL",
         "<NewDir>,D:\\APPS\r\n<NewDir>,D:\\APPS\\TOOL\r\n<NewDir>,D:\\APPS\\TOOL\\BIN\r\n"
         "<FileInst>,D:\\APPS\\TOOL\\BIN\\A.EXE\r\n<FileInst>,D:\\APPS\\TOOL\\README\r\n", "D:\\APPS\\TOOL"},
        {"ancestors created under another name", "C:\\APPS\\TOOL",
         "<NewDir>,E:\\X\r\n<NewDir>,E:\\X\\Y\r\n<NewDir>,E:\\X\\Y\\MINE\r\n<FileInst>,E:\\X\\Y\\MINE\\M.EXE\r\n",
         "E:\\X\\Y\\MINE"},
        {"no package installed", "C:\\TOOL", "<NewDir>,D:\\APPS\r\n<NewDir>,D:\\APPS\\PROG\r\n", "D:\\APPS\\PROG"},
        {"package in one folder, named like the default", "C:\\APPS\\TOOL",
         "<NewDir>,C:\\APPS\r\n<NewDir>,C:\\APPS\\TOOL\r\n<NewDir>,C:\\APPS\\TOOL\\BIN\r\n<FileInst>,C:\\APPS\\TOOL\\BIN\\X\r\n",
         "C:\\APPS\\TOOL"},
        {"package folder named like the destination", "C:\\TOOL",
         "<NewDir>,C:\\TOOL\r\n<NewDir>,C:\\TOOL\\TOOL\r\n<FileInst>,C:\\TOOL\\TOOL\\X\r\n", "C:\\TOOL"},
        {"drive root as destination", "C:\\TOOL",
         "<NewDir>,D:\\\r\n<NewDir>,D:\\BIN\r\n<FileInst>,D:\\BIN\\X\r\n", "D:\\"},
        {"destination with a trailing backslash", "C:\\TOOL",
         "<NewDir>,D:\\A\r\n<NewDir>,D:\\A\\B\r\n<NewDir>,D:\\A\\B\\\r\n<FileInst>,D:\\A\\B\\F\r\n", "D:\\A\\B\\"},
        {"file outside the destination", "C:\\TOOL",
         "<NewDir>,D:\\A\r\n<NewDir>,D:\\A\\B\r\n<FileInst>,C:\\OS2\\DLL\\X.DLL\r\n<FileInst>,D:\\A\\B\\F\r\n", "D:\\A\\B"},
        {"other records end the head", "C:\\TOOL",
         "<NewDir>,D:\\A\r\n<CFAddLine>,C:\\CONFIG.SYS,SET X=1\r\n<NewDir>,D:\\A\\B\r\n", "D:\\A"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        write_file(c("OS2/INSTALL/MVINST.LOG"), "[Tool]\r\n<Version>,1\r\n<Start>\r\n" + t.records);
        std::strcpy(user_path, "kept");
        set(installer_settings.application, "Tool");
        set(installer_settings.default_path, t.default_path);
        find_previous_install_dir();
        EXPECT_STREQ(user_path, t.user_path);
    }
}

// Without a log file, the path already in user_path must survive and not be emptied.
TEST_F(InstallLog, PreviousInstallDirWithoutALogChangesNothing) {
    std::strcpy(user_path, "kept");
    set(installer_settings.application, "Tool");
    find_previous_install_dir();
    EXPECT_STREQ(user_path, "kept");
}

}  // namespace
