// The helpers that replace files safely: scratch names, atomic replacement, second names,
// flushing, locks, and the disk-step hook that every disk change passes.
#include "tests/platform/dos/dos_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace trellis_test;

namespace {

// Tests the helpers that write, replace, link, discard, flush and lock files, mostly by preparing
// a state on drive C, running one helper and checking the result from the host side. Links are
// planted towards a victim file in a folder outside the drives, whose text must stay the same if
// names are handled without following them. Hook functions placed in the global dos_disk_step_hook
// record the disk steps or make them fail. A hook also applies to the preparing calls, so it is
// set only around the call under test.
class FileHelpers : public DosTest {
public:
    using DosTest::host;
    using DosTest::make_file;
    // The hook is global and would outlive the test, so it is cleared here even when a failed
    // assertion leaves a test early.
    ~FileHelpers() override { dos_disk_step_hook = nullptr; }
    ULONG attributes(const char* path) {
        FILESTATUS3 fs{};
        // A fatal assertion cannot be used in a function that returns a value. On failure the
        // zeroed struct makes this return 0.
        EXPECT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &fs, sizeof fs), NO_ERROR) << path;
        return fs.attrFile;
    }
    std::string text(const char* path) {
        APIRET rc;
        // The error code is dropped, so a failed read shows up as an empty or shortened text in
        // the caller's comparison.
        return read_all(path, rc);
    }
    bool is_link(const std::filesystem::path& p) { return std::filesystem::is_symlink(p); }
    ScratchDir outside_;
    // A host file outside every drive, for links planted to point at.
    std::filesystem::path victim() {
        auto v = outside_.path() / "victim";
        // Written only when missing, so a change made through a planted link is not covered up by
        // a later call.
        if (!std::filesystem::exists(v)) write_file(v, "outside");
        return v;
    }
};

TEST_F(FileHelpers, WriteNewFileTakesItsAttributesAndIsFlushedWhole) {
    // More than two 4096-byte pieces, so the text has to be put together from several writes.
    std::string big(10000, 'x');
    ASSERT_EQ(dos_write_new_file("C:\\NEW.TXT", big, FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM), NO_ERROR);
    EXPECT_EQ(text("C:\\NEW.TXT"), big);
    // Masked to the requested bits, so that another bit, such as the archive bit, does not matter.
    EXPECT_EQ(attributes("C:\\NEW.TXT") & (FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM),
              ULONG(FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM));
}

TEST_F(FileHelpers, ScratchNamesAreClearedOfWhatWasLeftThere) {
    // The lambdas capture nothing and receive the fixture as an argument. They reach host and
    // make_file through it only because the class makes those names public.
    struct Case { const char* what; void (*leave)(FileHelpers&); };
    const Case cases[] = {
        {"a stale read-only file", [](FileHelpers& t) {
             t.make_file("C:\\SCRATCH.$$$", "stale");
             FILESTATUS3 fs{};
             DosQueryPathInfo("C:\\SCRATCH.$$$", FIL_STANDARD, &fs, sizeof fs);
             fs.attrFile = FILE_READONLY;
             DosSetPathInfo("C:\\SCRATCH.$$$", FIL_STANDARD, &fs, sizeof fs, 0);
         }},
        {"a link out of the drive", [](FileHelpers& t) {
             std::filesystem::create_symlink(t.victim(), t.host('C') / "SCRATCH.$$$");
         }},
        {"a link to another file of the drive", [](FileHelpers& t) {
             t.make_file("C:\\OTHER.TXT", "other");
             std::filesystem::create_symlink(t.host('C') / "OTHER.TXT", t.host('C') / "SCRATCH.$$$");
         }},
        {"a dangling link", [](FileHelpers& t) {
             std::filesystem::create_symlink(t.host('C') / "nowhere", t.host('C') / "SCRATCH.$$$");
         }},
        {"the name in another case", [](FileHelpers& t) { t.make_file("C:\\scratch.$$$", "stale"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.leave(*this);
        ASSERT_EQ(dos_write_new_file("C:\\SCRATCH.$$$", "new", FILE_NORMAL), NO_ERROR);
        // Had the write followed the link, the victim would now hold "new".
        EXPECT_EQ(read_file(victim()), "outside");
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(host('C')))
            if (e.path().filename() != "OTHER.TXT") names.push_back(e.path().filename().string());
        // Only the number of entries is fixed, not the spelling, because the leftover may have had
        // the name in lower case. The name found is then used for the checks below.
        ASSERT_EQ(names.size(), 1u);
        EXPECT_FALSE(is_link(host('C') / names[0]));
        EXPECT_EQ(read_file(host('C') / names[0]), "new");
        if (std::filesystem::exists(host('C') / "OTHER.TXT")) {
            EXPECT_EQ(text("C:\\OTHER.TXT"), "other");
        }
        // Empties the drive for the next case, which expects a single entry again.
        DosDelete("C:\\SCRATCH.$$$");
        DosDelete("C:\\OTHER.TXT");
    }
}

TEST_F(FileHelpers, AFolderUnderAScratchNameIsKept) {
    ASSERT_EQ(DosCreateDir("C:\\SCRATCH.$$$", nullptr), NO_ERROR);
    // A file or link under the name is cleared away, but a folder may hold other files, so both
    // helpers refuse it.
    EXPECT_EQ(dos_write_new_file("C:\\SCRATCH.$$$", "new", FILE_NORMAL), ERROR_ACCESS_DENIED);
    EXPECT_EQ(dos_discard_file("C:\\SCRATCH.$$$"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(std::filesystem::is_directory(host('C') / "SCRATCH.$$$"));
}

APIRET fail_second_write(const char* call, const std::string&) {
    static int writes = 0;
    // The count rises only for DosWrite, because the name is compared first, and it runs on for
    // the life of the process. Just the second such write is refused.
    return std::string(call) == "DosWrite" && ++writes == 2 ? ERROR_WRITE_FAULT : NO_ERROR;
}

TEST_F(FileHelpers, AFailedWriteLeavesNothingUnderTheName) {
    dos_disk_step_hook = fail_second_write;
    // 9000 bytes go out as 4096, 4096 and 808, so the failure comes when the first piece is
    // already on disk and has to be removed again.
    EXPECT_EQ(dos_write_new_file("C:\\NEW.TXT", std::string(9000, 'y'), FILE_NORMAL), ERROR_WRITE_FAULT);
    EXPECT_FALSE(std::filesystem::exists(host('C') / "NEW.TXT"));
}

TEST_F(FileHelpers, ReplaceFilePutsTheNewFileInPlaceOfTheOld) {
    ASSERT_EQ(make_file("C:\\config.sys", "old"), NO_ERROR);
    ASSERT_EQ(make_file("C:\\CONFIG.$$$", "new"), NO_ERROR);
    ASSERT_EQ(dos_replace_file("C:\\CONFIG.$$$", "C:\\CONFIG.SYS"), NO_ERROR);
    EXPECT_EQ(read_file(host('C') / "config.sys"), "new");  // the existing name, in its case
    EXPECT_FALSE(std::filesystem::exists(host('C') / "CONFIG.SYS"));
    EXPECT_FALSE(std::filesystem::exists(host('C') / "CONFIG.$$$"));
    ASSERT_EQ(make_file("C:\\CONFIG.$$$", "newer"), NO_ERROR);
    ASSERT_EQ(dos_replace_file("C:\\CONFIG.$$$", "C:\\FRESH.SYS"), NO_ERROR);  // to need not exist
    EXPECT_EQ(text("C:\\FRESH.SYS"), "newer");
}

TEST_F(FileHelpers, ReplaceFileReplacesALinkItselfAndRefusesWhatItCannotDo) {
    // The target name is a link here. The new file must take the place of the link, not of the
    // file it points to.
    std::filesystem::create_symlink(victim(), host('C') / "CONFIG.SYS");
    ASSERT_EQ(make_file("C:\\CONFIG.$$$", "new"), NO_ERROR);
    ASSERT_EQ(dos_replace_file("C:\\CONFIG.$$$", "C:\\CONFIG.SYS"), NO_ERROR);
    EXPECT_FALSE(is_link(host('C') / "CONFIG.SYS"));
    EXPECT_EQ(text("C:\\CONFIG.SYS"), "new");
    EXPECT_EQ(read_file(victim()), "outside");

    ASSERT_EQ(make_file("C:\\A.TXT", "a"), NO_ERROR);
    ASSERT_EQ(DosCreateDir("C:\\DIR", nullptr), NO_ERROR);
    std::filesystem::create_symlink(host('C') / "A.TXT", host('C') / "LINK.TXT");
    struct Case { const char* from; const char* to; APIRET rc; };
    const Case cases[] = {
        {"C:\\MISSING", "C:\\A.TXT", ERROR_FILE_NOT_FOUND},
        {"C:\\A.TXT", "D:\\A.TXT", ERROR_NOT_SAME_DEVICE},
        {"C:\\A.TXT", "C:\\DIR", ERROR_ACCESS_DENIED},
        {"C:\\DIR", "C:\\B.TXT", ERROR_ACCESS_DENIED},
        {"C:\\LINK.TXT", "C:\\B.TXT", ERROR_ACCESS_DENIED},
        {"C:\\A.TXT", "C:\\NO\\B.TXT", ERROR_PATH_NOT_FOUND},
        {"C:\\A.TXT", "C:\\B?.TXT", ERROR_INVALID_NAME},
    };
    // Refused calls change nothing, so the cases can share A.TXT without setting it up again; the
    // check after the loop confirms its text.
    for (const auto& c : cases) EXPECT_EQ(dos_replace_file(c.from, c.to), c.rc) << c.from << " -> " << c.to;
    EXPECT_EQ(text("C:\\A.TXT"), "a");
}

TEST_F(FileHelpers, ReplacingANameWithAnotherNameOfTheSameFileLeavesOneName) {
    ASSERT_EQ(make_file("C:\\CONFIG.SYS", "old"), NO_ERROR);
    ASSERT_EQ(dos_link_file("C:\\CONFIG.SYS", "C:\\CONFIG.NST"), NO_ERROR);
    ASSERT_EQ(dos_link_file("C:\\CONFIG.SYS", "C:\\CONFIG.NS$"), NO_ERROR);
    // Both names lead to the same file, and for that case POSIX rename succeeds without doing
    // anything and leaves both. The source name must therefore be removed separately, or
    // CONFIG.NS$ would remain.
    ASSERT_EQ(dos_replace_file("C:\\CONFIG.NS$", "C:\\CONFIG.NST"), NO_ERROR);
    EXPECT_FALSE(std::filesystem::exists(host('C') / "CONFIG.NS$"));
    EXPECT_EQ(text("C:\\CONFIG.NST"), "old");
}

TEST_F(FileHelpers, LinkFileGivesTheSameFileASecondName) {
    ASSERT_EQ(make_file("C:\\CONFIG.SYS", "old"), NO_ERROR);
    // The second name is already taken by a link, which has to give way without its target being
    // touched.
    std::filesystem::create_symlink(victim(), host('C') / "CONFIG.NS$");
    ASSERT_EQ(dos_link_file("C:\\CONFIG.SYS", "C:\\CONFIG.NS$"), NO_ERROR);
    struct stat a{}, b{};
    // lstat does not follow links, so equal inode numbers mean a true second name and not a
    // symbolic link.
    ASSERT_EQ(::lstat((host('C') / "CONFIG.SYS").c_str(), &a), 0);
    ASSERT_EQ(::lstat((host('C') / "CONFIG.NS$").c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(read_file(victim()), "outside");
    EXPECT_EQ(dos_link_file("C:\\CONFIG.SYS", "D:\\CONFIG.NS$"), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(dos_link_file("C:\\MISSING", "C:\\X"), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileHelpers, DiscardFileRemovesTheNameNotWhatItPointsAt) {
    std::filesystem::create_symlink(victim(), host('C') / "LINK");
    EXPECT_EQ(dos_discard_file("C:\\LINK"), NO_ERROR);
    EXPECT_FALSE(is_link(host('C') / "LINK"));
    EXPECT_EQ(read_file(victim()), "outside");
    EXPECT_EQ(dos_discard_file("C:\\LINK"), NO_ERROR);  // already gone
}

TEST_F(FileHelpers, FlushPathTakesFilesAndFolders) {
    ASSERT_EQ(make_file("C:\\A.TXT", "a"), NO_ERROR);
    EXPECT_EQ(dos_flush_path("C:\\A.TXT"), NO_ERROR);
    EXPECT_EQ(dos_flush_path("C:\\"), NO_ERROR);
    EXPECT_EQ(dos_flush_path("C:\\MISSING"), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileHelpers, LockFileHoldsAgainstOtherProcesses) {
    HFILE h = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen("C:\\STORE.LCK", &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    auto other_process_can_lock = [&] {
        // A flock lock belongs to the open file description, which a forked child shares. The
        // child therefore opens the file anew, so that its request competes with the parent's
        // lock.
        pid_t child = ::fork();
        if (child == 0) {
            int fd = ::open((host('C') / "STORE.LCK").c_str(), O_RDWR);
            // LOCK_NB makes a held lock fail at once instead of blocking the test. _Exit skips
            // destructors and the test framework, which would otherwise clean up the parent's
            // folders, and ending the child releases its lock.
            std::_Exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // The exit code is meaningful only after a normal exit, so a child that crashed counts as
        // unable to lock.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    // Opening the file alone must not lock it; the lock comes with dos_lock_file and goes when the
    // handle is closed.
    EXPECT_TRUE(other_process_can_lock());
    ASSERT_EQ(dos_lock_file(h), NO_ERROR);
    EXPECT_FALSE(other_process_can_lock());
    DosClose(h);
    EXPECT_TRUE(other_process_can_lock());
    EXPECT_EQ(dos_lock_file(h), ERROR_INVALID_HANDLE);
}

// Kept outside the fixture because the hook is a free function. Tests clear it before they start
// recording.
std::vector<std::string> steps_seen;
APIRET record_step(const char* call, const std::string&) {
    steps_seen.push_back(call);
    return NO_ERROR;
}
// The code returned here must come back unchanged as the result of the refused call.
APIRET refuse_every_step(const char*, const std::string&) { return ERROR_WRITE_PROTECT; }

TEST_F(FileHelpers, EveryDiskChangePassesTheHookWhichCanRefuseIt) {
    ASSERT_EQ(make_file("C:\\A.TXT", "a"), NO_ERROR);
    ASSERT_EQ(make_file("C:\\B.TXT", "b"), NO_ERROR);
    // Each action runs twice, once recorded and once refused. The name is only a label for
    // messages and is not compared with the recorded steps.
    struct Case { const char* call; APIRET (*run)(); };
    const Case cases[] = {
        {"DosOpen", [] {
             HFILE h;
             ULONG a;
             // Fails if the file exists, so the second run depends on the drive having been
             // emptied in between.
             APIRET rc = DosOpen("C:\\N.TXT", &h, &a, 0, 0, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                                 OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
             if (!rc) DosClose(h);
             return rc;
         }},
        {"DosDelete", [] { return DosDelete("C:\\A.TXT"); }},
        {"DosMove", [] { return DosMove("C:\\A.TXT", "C:\\M.TXT"); }},
        {"DosCreateDir", [] { return DosCreateDir("C:\\NEWDIR", nullptr); }},
        {"dos_write_new_file", [] { return dos_write_new_file("C:\\W.TXT", "w", FILE_NORMAL); }},
        {"dos_replace_file", [] { return dos_replace_file("C:\\A.TXT", "C:\\B.TXT"); }},
        {"dos_link_file", [] { return dos_link_file("C:\\A.TXT", "C:\\L.TXT"); }},
        {"dos_flush_path", [] { return dos_flush_path("C:\\A.TXT"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        steps_seen.clear();
        dos_disk_step_hook = record_step;
        APIRET rc = c.run();
        dos_disk_step_hook = nullptr;
        EXPECT_EQ(rc, NO_ERROR);
        EXPECT_FALSE(steps_seen.empty());
        // Undo, then the same call refused by the hook changes nothing.
        std::filesystem::remove_all(host('C'));
        // The mapped folder itself was removed with its contents and must exist again before files
        // can be made on the drive.
        std::filesystem::create_directories(host('C'));
        ASSERT_EQ(make_file("C:\\A.TXT", "a"), NO_ERROR);
        ASSERT_EQ(make_file("C:\\B.TXT", "b"), NO_ERROR);
        dos_disk_step_hook = refuse_every_step;
        EXPECT_EQ(c.run(), ERROR_WRITE_PROTECT);
        dos_disk_step_hook = nullptr;
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(host('C'))) names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted. The exact list shows that
        // nothing was added, renamed or removed.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.TXT"}));
        EXPECT_EQ(text("C:\\A.TXT"), "a");
        EXPECT_EQ(text("C:\\B.TXT"), "b");
    }
    ASSERT_EQ(make_file("C:\\W.TXT", ""), NO_ERROR);
    steps_seen.clear();
    dos_disk_step_hook = record_step;
    // Three full pieces of 4096 bytes and one more byte make 12289, which takes four writes.
    EXPECT_EQ(dos_write_new_file("C:\\W.TXT", std::string(3 * 4096 + 1, 'w'), FILE_NORMAL), NO_ERROR);
    dos_disk_step_hook = nullptr;
    // The old file cleared, the new one created, written in four pieces, flushed.
    EXPECT_EQ(steps_seen, (std::vector<std::string>{"dos_discard_file", "DosOpen", "DosWrite", "DosWrite", "DosWrite",
                                                     "DosWrite", "DosResetBuffer"}));
}

}  // namespace
