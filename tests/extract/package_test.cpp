// Extracting a package onto the drives during a run: files, times, records, refusals, failures.
#include "tests/extract/extract_fixture.h"

#include "ace/engine.h"
#include "install/install_journal.h"
#include "toolkit/platform/dos/dos.h"

#include <csignal>
#include <functional>
#include <optional>
#include <cstring>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace trellis_test;
namespace fs = std::filesystem;

namespace {

const uint32_t T1 = dos_stamp(2001, 2, 3, 4, 5, 6);
const uint32_t T2 = dos_stamp(2010, 11, 12, 13, 14, 16);

class Package : public ExtractTest {
protected:
    Package() {
        settings.ask_overwrite = "yes";
        fs::create_directories(host('D', "APPS/TOOL"));
    }
    // Package 1 of an installer whose archive 0 holds one script.
    void package(const std::vector<Archive>& packages) {
        std::vector<Archive> all{make_archive({file_entry("page1.cmd", "say 1")})};
        all.insert(all.end(), packages.begin(), packages.end());
        make_installer(all);
    }
};

TEST_F(Package, FilesLandBelowTheDestinationWithTheirTimesAndRecords) {
    Archive a = make_archive({file_entry("a\\b\\c.txt", "abc", T1), file_entry("top.txt", std::string(100000, 't'), T2),
                             dir_entry("emptydir"), file_entry("QQ\\x\\y.txt", "on drive D", T1),
                             file_entry("USERDIR\\app.ini", "[app]", T2)});
    rename_entry(a, "QQ\\x\\y.txt", "D:\\x\\y.txt");
    package({a});
    std::strcpy(user_path, "D:\\Users\\Me");
    begin_run();
    // Scripts move the current directory; extraction does not follow it.
    DosSetDefaultDisk(3);
    DosSetCurrentDir("C:\\TEMP");
    EXPECT_EQ(extract_package(1), 0);
    EXPECT_EQ(run_records(),
              "<NewDir>,D:\\APPS\\TOOL\\a\r\n"
              "<NewDir>,D:\\APPS\\TOOL\\a\\b\r\n"
              "<FileInst>,D:\\APPS\\TOOL\\a\\b\\c.txt\r\n"
              "<FileInst>,D:\\APPS\\TOOL\\top.txt\r\n"
              "<NewDir>,D:\\APPS\\TOOL\\emptydir\r\n"
              "<NewDir>,D:\\x\r\n"
              "<FileInst>,D:\\x\\y.txt\r\n"
              "<NewDir>,D:\\Users\r\n"
              "<NewDir>,D:\\Users\\Me\r\n"
              "<FileInst>,D:\\Users\\Me\\app.ini\r\n");
    EXPECT_EQ(read('D', "APPS/TOOL/a/b/c.txt"), "abc");
    EXPECT_EQ(read('D', "APPS/TOOL/top.txt"), std::string(100000, 't'));
    EXPECT_TRUE(fs::is_directory(host('D', "APPS/TOOL/emptydir")));
    EXPECT_EQ(read('D', "x/y.txt"), "on drive D");
    EXPECT_EQ(read('D', "Users/Me/app.ini"), "[app]");
    EXPECT_FALSE(fs::exists(host('C', "TEMP/top.txt")));
    EXPECT_EQ(stamp_of('D', "APPS/TOOL/a/b/c.txt"), T1);
    EXPECT_EQ(stamp_of('D', "APPS/TOOL/top.txt"), T2);
    EXPECT_EQ(files_done, 5);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(InstallState.load(), INSTALL_RUNNING);
}

TEST_F(Package, UserdirStandsForTheDestinationWhileNoUserPathIsKnown) {
    package({make_archive({file_entry("USERDIR\\app.ini", "[app]")})});
    begin_run();
    EXPECT_EQ(extract_package(1), 0);
    EXPECT_EQ(run_records(), "<FileInst>,D:\\APPS\\TOOL\\app.ini\r\n");
    EXPECT_EQ(read('D', "APPS/TOOL/app.ini"), "[app]");
}

TEST_F(Package, ADriveRootDestinationGetsNoSecondBackslash) {
    package({make_archive({file_entry("dir\\f.txt", "f"), file_entry("g.txt", "g")})});
    begin_run("C:\\");
    EXPECT_EQ(extract_package(1), 0);
    EXPECT_EQ(run_records(), "<NewDir>,C:\\dir\r\n<FileInst>,C:\\dir\\f.txt\r\n<FileInst>,C:\\g.txt\r\n");
    EXPECT_EQ(read('C', "dir/f.txt"), "f");
}

TEST_F(Package, ADirectoryEntryIsLoggedAlsoWhenItExistsAndExistingFoldersAreNot) {
    fs::create_directories(host('D', "APPS/TOOL/docs/old"));
    package({make_archive({dir_entry("docs"), file_entry("docs\\old\\a.txt", "a")})});
    begin_run();
    EXPECT_EQ(extract_package(1), 0);
    EXPECT_EQ(run_records(), "<NewDir>,D:\\APPS\\TOOL\\docs\r\n<FileInst>,D:\\APPS\\TOOL\\docs\\old\\a.txt\r\n");
    EXPECT_TRUE(messages.empty());
}

TEST_F(Package, AnOlderOrSameAgeReadOnlyFileIsReplacedAndKeptUntilTheRunEnds) {
    package({make_archive({file_entry("same.txt", "new same", T2), file_entry("older.txt", "new older", T2)})});
    put('D', "APPS/TOOL/same.txt", "old same");
    put('D', "APPS/TOOL/older.txt", "old older");
    FILESTATUS3 fs{};
    ASSERT_EQ(DosQueryPathInfo("D:\\APPS\\TOOL\\same.txt", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    fs.fdateLastWrite = dos_fdate_from_ushort(static_cast<USHORT>(T2 >> 16));
    fs.ftimeLastWrite = dos_ftime_from_ushort(static_cast<USHORT>(T2 & 0xFFFF));
    fs.attrFile = FILE_READONLY;
    ASSERT_EQ(DosSetPathInfo("D:\\APPS\\TOOL\\same.txt", FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);
    fs.fdateLastWrite = dos_fdate_from_ushort(static_cast<USHORT>(T1 >> 16));
    fs.ftimeLastWrite = dos_ftime_from_ushort(static_cast<USHORT>(T1 & 0xFFFF));
    fs.attrFile = 0;
    ASSERT_EQ(DosSetPathInfo("D:\\APPS\\TOOL\\older.txt", FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);

    begin_run();
    // Neither is newer than the archive's copy, so no question comes (it would wait forever).
    EXPECT_EQ(extract_package(1), 0);
    EXPECT_EQ(read('D', "APPS/TOOL/same.txt"), "new same");
    EXPECT_EQ(read('D', "APPS/TOOL/older.txt"), "new older");
    EXPECT_EQ(run_records(), "<FileInst>,D:\\APPS\\TOOL\\same.txt\r\n<FileInst>,D:\\APPS\\TOOL\\older.txt\r\n");
    std::vector<JournalRecord> kept = journal_read_last_section();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].path, "D:\\APPS\\TOOL\\same.txt");
    ASSERT_EQ(DosQueryPathInfo(kept[0].kept.c_str(), FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    EXPECT_EQ(fs.attrFile & FILE_READONLY, FILE_READONLY) << "kept as it was";
    std::string host_kept;
    ASSERT_EQ(dos_resolve_path(kept[1].kept.c_str(), host_kept, false), NO_ERROR);
    EXPECT_EQ(read_file(host_kept), "old older");
    // A finished run lets the kept content go, and the journal with it.
    journal_discard();
    EXPECT_NE(DosQueryPathInfo(kept[0].kept.c_str(), FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    EXPECT_FALSE(fs::exists(host('C', "OS2/INSTALL/MVINST.JNL")));
    EXPECT_EQ(fs::directory_entry(host('D', "APPS/TOOL")).exists(), true);
    std::size_t files = 0;
    for (auto& e : fs::directory_iterator(host('D', "APPS/TOOL"))) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);
}

// One row of the failure tables: what is in the way, the archive, the first message.
struct FailureRow {
    const char* name;
    void (*setup)(Package& t);
    std::vector<AceWriterEntry> entries;
    const char* message;
    const char* renamed_from;  // an entry given a name the writer refuses
    const char* renamed_to;
};

void nothing(Package&) {}

class FailureTable : public Package, public ::testing::WithParamInterface<int> {};

std::vector<FailureRow> failure_rows() {
    return {
        {"directory cannot be made", [](Package& t) { t.put('D', "APPS/TOOL/docs", "a file"); },
         {dir_entry("docs"), file_entry("later.txt", "later")}, "Could not create directory \"docs\".", nullptr, nullptr},
        {"existing cannot be deleted", [](Package& t) { t.put('D', "APPS/TOOL/top.txt/inner", "x"); },
         {file_entry("top.txt", "top"), file_entry("later.txt", "later")},
         "Could not delete file or directory: \"top.txt\" Access denied.", nullptr, nullptr},
        {"output cannot be created", [](Package& t) { t.put('D', "APPS/TOOL/a", "a file"); },
         {file_entry("a\\b\\c.txt", "abc"), file_entry("later.txt", "later")},
         "Could not create destination file \"a\\b\\c.txt\".", nullptr, nullptr},
        {"climbing out", nothing, {file_entry("XX\\XX\\evil.txt", "evil"), file_entry("later.txt", "later")},
         "Archive entry \"..\\..\\evil.txt\" was not extracted: its path leads outside the destination.", "XX\\XX\\evil.txt",
         "..\\..\\evil.txt"},
        {"leading backslash", nothing, {file_entry("Xevil.txt", "evil"), file_entry("later.txt", "later")},
         "Archive entry \"\\evil.txt\" was not extracted: its path leads outside the destination.", "Xevil.txt", "\\evil.txt"},
        {"line break in the name", nothing, {file_entry("evil.txtXX<End>", "evil"), file_entry("later.txt", "later")},
         "Archive entry \"evil.txt\?\?<End>\" was not extracted: its name holds control characters.", "evil.txtXX<End>",
         "evil.txt\r\n<End>"},
        {"drive without its root", nothing, {file_entry("XXevil.txt", "evil"), file_entry("later.txt", "later")},
         "Archive entry \"D:evil.txt\" was not extracted: its path leads outside the destination.", "XXevil.txt", "D:evil.txt"},
    };
}

TEST_P(FailureTable, TheMessageTheRunFailedAndNothingAfterItExtracted) {
    FailureRow row = failure_rows()[static_cast<std::size_t>(GetParam())];
    SCOPED_TRACE(row.name);
    settings.ask_overwrite = "NO";  // what is in the way is newer than the archive
    row.setup(*this);
    Archive a = make_archive(row.entries, 1, false);
    if (row.renamed_from) rename_entry(a, row.renamed_from, row.renamed_to);
    Archive second = make_archive({file_entry("second.txt", "second")});
    package({a, second});
    begin_run();
    extract_package(1);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], row.message);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(InstallState.load(), INSTALL_FAILED);
    EXPECT_TRUE(error_reported.load());
    EXPECT_FALSE(fs::exists(host('D', "APPS/TOOL/later.txt")));
    // A later package of the same run extracts nothing either.
    extract_package(2);
    EXPECT_FALSE(fs::exists(host('D', "APPS/TOOL/second.txt")));
    EXPECT_EQ(run_records().find("<FileInst>"), std::string::npos) << run_records();
    EXPECT_FALSE(fs::exists(host('D', "evil.txt")));
    EXPECT_FALSE(fs::exists(host('D', "APPS/evil.txt")));
    bool overwrite_row = std::string(row.message).find("Could not delete") == 0;
    EXPECT_EQ(std::string(final_error_message) ==
                  "One or more files could not be overwritten.  This could mean the files are in use or you don't have "
                  "adequate permissions.",
              overwrite_row);
}

INSTANTIATE_TEST_SUITE_P(Rows, FailureTable, ::testing::Range(0, static_cast<int>(failure_rows().size())));

TEST_F(Package, AnEntryFailingItsCrcIsDeletedAndTheRunFails) {
    std::string body = "a body that is stored as it is, so that damage reaches its bytes";
    Archive a = make_archive({file_entry("first.txt", "first"), file_entry("bad.txt", body), file_entry("after.txt", "after")}, 0,
                            false);
    damage(a, body);
    package({a});
    begin_run();
    extract_package(1);
    EXPECT_EQ(messages, (std::vector<std::string>{"CRC error reading archive!"}));
    EXPECT_EQ(InstallState.load(), INSTALL_FAILED);
    EXPECT_EQ(read('D', "APPS/TOOL/first.txt"), "first");
    EXPECT_FALSE(fs::exists(host('D', "APPS/TOOL/bad.txt")));
    EXPECT_FALSE(fs::exists(host('D', "APPS/TOOL/after.txt")));
    EXPECT_EQ(run_records(), "<FileInst>,D:\\APPS\\TOOL\\first.txt\r\n<FileInst>,D:\\APPS\\TOOL\\bad.txt\r\n");
}

TEST_F(Package, LongerThan511CharactersOnceUserdirIsReplacedIsRefused) {
    std::string user = "D:\\" + std::string(250, 'u');
    std::strcpy(user_path, user.c_str());
    std::string name = "USERDIR\\" + std::string(258, 'n');
    package({make_archive({file_entry(name, "long"), file_entry("later.txt", "later")})});
    begin_run();
    extract_package(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Archive entry \"" + name + "\" was not extracted: its path is longer than 511 characters.");
    EXPECT_EQ(InstallState.load(), INSTALL_FAILED);
    EXPECT_FALSE(fs::exists(host('D', "APPS/TOOL/later.txt")));
}

TEST_F(Package, AnInterruptIsReportedByTheWalkNotBySignalContext) {
    package({make_archive({file_entry("big.bin", std::string(300000, 'b')), file_entry("later.txt", "later")})});
    begin_run();
    extract_step_hook = [](const char* step) {
        if (std::strcmp(step, "written") == 0) std::raise(SIGINT);
    };
    EXPECT_EQ(extract_package(1), ACE_ERROR_CANCELLED);
    extract_step_hook = nullptr;
    EXPECT_EQ(messages, (std::vector<std::string>{"\nUser break\n"}));
    EXPECT_EQ(InstallState.load(), INSTALL_FAILED);
    EXPECT_FALSE(fs::exists(host('D', "APPS/TOOL/big.bin"))) << "a part of the file must not pass for it";
    EXPECT_FALSE(fs::exists(host('D', "APPS/TOOL/later.txt")));
}

TEST_F(Package, TwoThousandEntriesAllLandAndAreAllRecorded) {
    std::vector<AceWriterEntry> entries;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        std::string name = "d" + std::to_string(i % 20) + "\\f" + std::to_string(i) + ".txt";
        if (i < 20) expected += "<NewDir>,D:\\APPS\\TOOL\\d" + std::to_string(i) + "\r\n";
        expected += "<FileInst>,D:\\APPS\\TOOL\\" + name + "\r\n";
        entries.push_back(file_entry(name, "file " + std::to_string(i)));
    }
    package({make_archive(entries)});
    begin_run();
    EXPECT_EQ(extract_package(1), 0);
    EXPECT_EQ(run_records(), expected);
    EXPECT_EQ(files_done, 2000);
    EXPECT_EQ(read('D', "APPS/TOOL/d19/f1999.txt"), "file 1999");
    EXPECT_TRUE(messages.empty());
}

// Runs `body` in a child process in a mount namespace of its own, with a small file system of
// `options` mounted on `folder`; the child's report comes back as text. Null when mounting is
// not possible here (the caller skips, saying why).
std::optional<std::string> on_small_file_system(const fs::path& folder, const char* options,
                                                const std::function<std::string()>& body) {
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) return std::string("no pipe");
    pid_t child = fork();
    if (child == 0) {
        close(pipe_fd[0]);
        bool mounted = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
        if (!mounted) _exit(77);
        std::string report = body();
        if (::write(pipe_fd[1], report.data(), report.size()) < 0) _exit(2);
        _exit(0);
    }
    close(pipe_fd[1]);
    std::string report;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fd[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
    close(pipe_fd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += "(child ended with status " + std::to_string(status) + ")";
    return report;
}

// A full disk halfway through a file: a small file system of its own for drive D:, in a
// mount namespace of a child process so nothing outside the test sees it.
TEST_F(Package, AFullDiskIsAWriteErrorAndThePartFileGoes) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root (CI runs as root)";
    package({make_archive({file_entry("fits.txt", "fits"), file_entry("huge.bin", std::string(2 * 1024 * 1024, 'h')),
                          file_entry("later.txt", "later")})});
    auto report = on_small_file_system(host('D', ""), "size=512k", [&] {
        fs::create_directories(host('D', "APPS/TOOL"));
        begin_run();
        extract_package(1);
        std::string r = std::to_string(extract_error) + "|" + std::to_string(InstallState.load()) + "|" +
                        (fs::exists(host('D', "APPS/TOOL/fits.txt")) ? "fits" : "") + "|" +
                        (fs::exists(host('D', "APPS/TOOL/huge.bin")) ? "huge" : "") + "|" +
                        (fs::exists(host('D', "APPS/TOOL/later.txt")) ? "later" : "") + "|";
        for (auto& m : messages) r += m;
        return r;
    });
    if (!report) GTEST_SKIP() << "this machine refuses a private mount namespace";
    EXPECT_EQ(*report, "7|2|fits|||\nWrite error\n");
}

}  // namespace

namespace {

// Names that differ only in letter case are one file on the drives; the second replaces the
// run's own first one and nothing of it is kept for a rollback to bring back.
TEST_F(Package, ANameTwiceInOtherCaseIsOneFileAndTheRunKeepsNothingOfItsOwn) {
    settings.ask_overwrite = "no";  // the run's own first copy is newer than the entry
    package({make_archive({file_entry("new\\Same.txt", "first"), file_entry("new\\SAME.TXT", "second"),
                           file_entry("top.txt", "first"), file_entry("TOP.TXT", "second")})});
    begin_run();
    EXPECT_EQ(extract_package(1), 0);
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(host('D', "APPS/TOOL/new"))) names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(read_file(host('D', "APPS/TOOL/new") / names[0]), "second");
    names.clear();
    for (auto& e : fs::directory_iterator(host('D', "APPS/TOOL")))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(read_file(host('D', "APPS/TOOL") / names[0]), "second");
    for (const auto& r : journal_read_last_section()) EXPECT_NE(r.kind, JournalRecord::KEPT) << r.path;
}

}  // namespace

namespace {

// The log's folder on a file system with room for the section head and no more: the first
// file's record cannot be written, so the file must not stay and the run fails.
TEST_F(Package, ARecordThatCannotBeWrittenIsAnErrorOfTheRun) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root (CI runs as root)";
    package({make_archive({file_entry("first.txt", "first"), file_entry("later.txt", "later")})});
    auto report = on_small_file_system(host('C', "OS2/INSTALL"), "size=4k", [&]() -> std::string {
        // One page: earlier sections fill it but for 70 bytes.
        put('C', "OS2/INSTALL/MVINST.LOG", std::string(4096 - 70, '#'));
        std::strcpy(install_path, "D:\\APPS\\TOOL");
        InstallState = INSTALL_RUNNING;
        if (!install_log_open()) return "log not open";
        journal_open_run();
        if (!install_log_write("[Tool]\r\n<Version>,1.0\r\n<Start>\r\n<NewDir>,D:\\APPS\\TOOL\r\n")) return "no head";
        extract_package(1);
        std::string r = std::to_string(InstallState.load()) + "|" +
                        (fs::exists(host('D', "APPS/TOOL/first.txt")) ? "first" : "") + "|" +
                        (fs::exists(host('D', "APPS/TOOL/later.txt")) ? "later" : "") + "|" +
                        (run_records().find("<FileInst>") == std::string::npos ? "unrecorded" : "recorded") + "|";
        for (auto& m : messages) r += m;
        return r;
    });
    if (!report) GTEST_SKIP() << "this machine refuses a private mount namespace";
    EXPECT_EQ(*report, "2|||unrecorded|Could not write to the install log \"C:\\OS2\\INSTALL\\MVINST.LOG\".");
}

}  // namespace
