// Opening, reading, writing, seeking, deleting, moving and folders, with OS/2's error codes.
#include "tests/platform/dos/dos_fixture.h"

#include <filesystem>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::write_file;

namespace {

// Runs the OS/2 file calls on drive paths and then looks at the host folders behind those drives,
// so both the return code and the effect on disk are checked. SetUp gives each test a ten-byte
// old.txt in C:\dir, which the tests reach through OS/2 paths and check through host(). Two tests
// fork a child, because a lowered file-size limit or a dropped user identity cannot be taken back
// in the test process; the child reports through its exit status.
class Files : public DosTest {
protected:
    void SetUp() override {
        fs::create_directories(host('C') / "dir");
        write_file(host('C') / "dir" / "old.txt", "0123456789");
    }
    // Puts flags and mode first and defaults the size and attributes, which few tests need. The
    // handle and action come back by reference, so a caller can also see what a failed open left
    // in them.
    APIRET open(const char* path, ULONG flags, ULONG mode, HFILE& h, ULONG& action, ULONG size = 0, ULONG attr = 0) {
        return DosOpen(path, &h, &action, size, attr, flags, mode, nullptr);
    }
};

// Each mode carries a share setting because an open without one is refused: the table below
// expects ERROR_INVALID_PARAMETER for a bare OPEN_ACCESS_READONLY.
constexpr ULONG kRW = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;
constexpr ULONG kRO = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;

// Each row is one open with its expected code, action and file content. The content matters for
// refused opens too: a bad flag or mode must leave the ten bytes of old.txt alone.
TEST_F(Files, OpenFlagsDecideTheAction) {
    struct Case {
        const char* path;
        ULONG flags;
        ULONG mode;
        APIRET rc;
        // Compared only after a successful open; the 0 in the failing rows is a filler.
        ULONG action;
        const char* content_after;  // of the file afterwards; null when it must not exist
    } cases[] = {
        {"C:\\dir\\old.txt", OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, kRO, NO_ERROR, FILE_EXISTED, "0123456789"},
        {"C:\\dir\\old.txt", OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, kRW, NO_ERROR, FILE_TRUNCATED, ""},
        {"C:\\dir\\old.txt", OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, kRW, ERROR_OPEN_FAILED, 0, "0123456789"},
        {"C:\\dir\\new.txt", OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, kRW, ERROR_OPEN_FAILED, 0, nullptr},
        {"C:\\dir\\new.txt", OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, kRW, NO_ERROR, FILE_CREATED, ""},
        {"C:\\nodir\\new.txt", OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW, kRW, ERROR_PATH_NOT_FOUND, 0, nullptr},
        {"C:\\dir", OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, kRO, ERROR_ACCESS_DENIED, 0, nullptr},
        {"C:\\dir\\old.txt", 0, kRO, ERROR_INVALID_PARAMETER, 0, "0123456789"},
        {"C:\\dir\\old.txt", 0x33, kRO, ERROR_INVALID_PARAMETER, 0, "0123456789"},
        {"C:\\dir\\old.txt", OPEN_ACTION_OPEN_IF_EXISTS, 0x3 | OPEN_SHARE_DENYNONE, ERROR_INVALID_ACCESS, 0, "0123456789"},
        {"C:\\dir\\old.txt", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY, ERROR_INVALID_PARAMETER, 0, "0123456789"},
        {"\\DEV\\DOS$", OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, kRW, ERROR_OPEN_FAILED, 0, nullptr},
        {"Q:\\x", OPEN_ACTION_OPEN_IF_EXISTS, kRO, ERROR_INVALID_DRIVE, 0, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.path) + " flags " + std::to_string(k.flags));
        dos_reset_for_tests();
        // An earlier row may have created new.txt or emptied old.txt, so both are put back before
        // each open and the rows do not depend on their order.
        fs::remove(host('C') / "dir" / "new.txt");
        write_file(host('C') / "dir" / "old.txt", "0123456789");
        // Both start at values no row expects. The check for 0 after a failure therefore proves
        // that the failed open cleared the handle, not that it left it untouched.
        HFILE h = 77;
        ULONG action = 99;
        APIRET rc = open(k.path, k.flags, k.mode, h, action);
        EXPECT_EQ(rc, k.rc);
        if (rc == NO_ERROR) {
            EXPECT_EQ(action, k.action);
            EXPECT_EQ(DosClose(h), NO_ERROR);
        } else {
            EXPECT_EQ(h, 0u);
        }
        std::string name = k.path;
        // Any path containing "new" is checked against dir/new.txt, all others against
        // dir/old.txt. For C:\nodir\new.txt this shows that the file was not made in the existing
        // folder instead.
        fs::path p = name.find("new") != std::string::npos ? host('C') / "dir" / "new.txt" : host('C') / "dir" / "old.txt";
        if (k.content_after) {
            // A null content is tested only for the "new" paths. For the folder, device and
            // unknown drive rows it means that the return code and the cleared handle are the
            // whole check.
            EXPECT_EQ(read_file(p), k.content_after);
        } else if (name.find("new") != std::string::npos) {
            EXPECT_FALSE(fs::exists(p));
        }
    }
}

TEST_F(Files, ReadsWritesAndSeeks) {
    HFILE h;
    ULONG action, n, pos;
    // The 4 is the initial size. The later numbers follow from it: six bytes written at offset 4
    // end at 10, going back 3 gives 7, and offsets 7 to 9 hold "def".
    ASSERT_EQ(open("C:\\dir\\data.bin", OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS, kRW, h, action, 4), NO_ERROR);
    ASSERT_EQ(DosSetFilePtr(h, 0, FILE_END, &pos), NO_ERROR);
    EXPECT_EQ(pos, 4u);  // the initial size is zero-filled
    ASSERT_EQ(DosWrite(h, "abcdef", 6, &n), NO_ERROR);
    EXPECT_EQ(n, 6u);
    ASSERT_EQ(DosSetFilePtr(h, -3, FILE_CURRENT, &pos), NO_ERROR);
    EXPECT_EQ(pos, 7u);
    char buf[16] = {};
    ASSERT_EQ(DosRead(h, buf, sizeof buf, &n), NO_ERROR);
    EXPECT_EQ(std::string(buf, n), "def");
    ASSERT_EQ(DosRead(h, buf, sizeof buf, &n), NO_ERROR);
    EXPECT_EQ(n, 0u);  // end of file is a zero count
    // A target before the start of the file has an error of its own, distinct from the one for an
    // unknown seek origin on the next line.
    EXPECT_EQ(DosSetFilePtr(h, -1, FILE_BEGIN, &pos), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(DosSetFilePtr(h, 0, 7, &pos), ERROR_INVALID_FUNCTION);
    // Cuts the file from 10 bytes to 2. What remains is the start of the zero-filled area, which
    // is why two null characters are expected after the close.
    ASSERT_EQ(DosSetFileSize(h, 2), NO_ERROR);
    FILESTATUS3 st;
    ASSERT_EQ(DosQueryFileInfo(h, FIL_STANDARD, &st, sizeof st), NO_ERROR);
    EXPECT_EQ(st.cbFile, 2u);
    // The full-name level is refused for a handle, even though the same buffer was accepted for
    // FIL_STANDARD.
    EXPECT_EQ(DosQueryFileInfo(h, FIL_QUERYFULLNAME, &st, sizeof st), ERROR_INVALID_LEVEL);
    ASSERT_EQ(DosClose(h), NO_ERROR);
    EXPECT_EQ(read_file(host('C') / "dir" / "data.bin"), std::string(2, '\0'));
}

// Keeps a closed handle and checks that it does not reach the file opened next. Code that holds on
// to a stale handle must get an error, not somebody else's file.
TEST_F(Files, HandlesAreCheckedAndNeverReused) {
    HFILE h, h2;
    ULONG action, n;
    char buf[4];
    ASSERT_EQ(open("C:\\dir\\old.txt", OPEN_ACTION_OPEN_IF_EXISTS, kRO, h, action), NO_ERROR);
    // A known handle opened for the wrong access gives ERROR_ACCESS_DENIED; ERROR_INVALID_HANDLE
    // is kept for values that name no open file.
    EXPECT_EQ(DosWrite(h, "x", 1, &n), ERROR_ACCESS_DENIED);
    ASSERT_EQ(DosClose(h), NO_ERROR);
    ASSERT_EQ(open("C:\\dir\\old.txt", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, h2, action), NO_ERROR);
    EXPECT_NE(h2, h);  // the slot is reused under a new generation
    EXPECT_EQ(DosRead(h2, buf, sizeof buf, &n), ERROR_ACCESS_DENIED);
    // The last value differs from the live h2 in a single bit, so a near miss must be refused as
    // well. If DosClose accepted it, the final close of h2 would fail.
    for (HFILE bad : {h, HFILE(0), HFILE(1), HFILE(0xFFFFFFFF), h2 ^ 0x00010000u}) {
        EXPECT_EQ(DosRead(bad, buf, sizeof buf, &n), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosWrite(bad, buf, 1, &n), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosSetFilePtr(bad, 0, FILE_BEGIN, &n), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosClose(bad), ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(DosClose(h2), NO_ERROR);
}

// Sharing is checked in both directions: the second open's access against what the first denies,
// and the second's denials against the access the first holds. In the third row the second open
// only reads, yet it fails because it denies writing while the first handle can write.
TEST_F(Files, SharingModesAreEnforcedWithinTheProcess) {
    struct Case {
        ULONG first, second;
        // The result of the second open; the first must succeed in every row.
        APIRET rc;
    } cases[] = {
        {OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, NO_ERROR},
        {OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, ERROR_SHARING_VIOLATION},
        {OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, ERROR_SHARING_VIOLATION},
        {OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, ERROR_SHARING_VIOLATION},
        {OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREAD, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, NO_ERROR},
    };
    for (const auto& k : cases) {
        HFILE a, b;
        ULONG action;
        ASSERT_EQ(open("C:\\dir\\old.txt", OPEN_ACTION_OPEN_IF_EXISTS, k.first, a, action), NO_ERROR);
        // The other spelling must count as the same file, or a change of case would get round the
        // sharing rules.
        APIRET rc = open("c:\\DIR\\OLD.TXT", OPEN_ACTION_OPEN_IF_EXISTS, k.second, b, action);
        EXPECT_EQ(rc, k.rc) << std::hex << k.first << " then " << k.second;
        if (rc == NO_ERROR) DosClose(b);
        // Any second handle is closed by now, so the first alone must block the delete. The
        // refusal also keeps old.txt in place for the next row.
        EXPECT_EQ(DosDelete("C:\\dir\\old.txt"), ERROR_SHARING_VIOLATION);  // open files stay
        DosClose(a);
    }
}

// Host permission bits do not stop a superuser from writing, so the refusals have to come from the
// read-only attribute itself if they are to hold for every user.
TEST_F(Files, ReadOnlyFilesRefuseChangesForEveryUser) {
    HFILE h;
    ULONG action, n;
    // The last argument sets the attribute at creation. It binds later opens, not the handle
    // returned here.
    ASSERT_EQ(open("C:\\dir\\ro.txt", OPEN_ACTION_CREATE_IF_NEW, kRW, h, action, 0, FILE_READONLY), NO_ERROR);
    EXPECT_EQ(DosWrite(h, "ok", 2, &n), NO_ERROR);  // the handle that created it may write
    DosClose(h);
    EXPECT_EQ(open("C:\\dir\\ro.txt", OPEN_ACTION_OPEN_IF_EXISTS, kRW, h, action), ERROR_ACCESS_DENIED);
    EXPECT_EQ(open("C:\\dir\\ro.txt", OPEN_ACTION_REPLACE_IF_EXISTS, kRW, h, action), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosDelete("C:\\dir\\ro.txt"), ERROR_ACCESS_DENIED);
    // Mode "wb" empties a file as it opens it, so the refusal must come first; the next line
    // checks that "ok" is still there.
    EXPECT_EQ(dos_fopen("C:\\dir\\ro.txt", "wb"), nullptr);
    EXPECT_EQ(read_file(host('C') / "dir" / "ro.txt"), "ok");
    ASSERT_EQ(open("C:\\dir\\ro.txt", OPEN_ACTION_OPEN_IF_EXISTS, kRO, h, action), NO_ERROR);
    DosClose(h);
    // Clearing the attributes makes it replaceable again, as the extractor does.
    FILESTATUS3 st;
    // The query fills the whole structure, so that only the attribute differs when it is written
    // back and the stamps are those just read.
    ASSERT_EQ(DosQueryPathInfo("C:\\dir\\ro.txt", FIL_STANDARD, &st, sizeof st), NO_ERROR);
    EXPECT_EQ(st.attrFile & FILE_READONLY, ULONG(FILE_READONLY));
    st.attrFile = 0;
    ASSERT_EQ(DosSetPathInfo("C:\\dir\\ro.txt", FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
    EXPECT_EQ(DosDelete("C:\\dir\\ro.txt"), NO_ERROR);
}

TEST_F(Files, DeleteMoveAndFolders) {
    // The rc member is filled by making the call inside the table itself, so building the array
    // runs the whole scenario.
    struct Case {
        const char* what;
        APIRET rc;
        APIRET expect;
    };
    ASSERT_EQ(DosCreateDir("C:\\dir\\sub", nullptr), NO_ERROR);
    write_file(host('C') / "dir" / "sub" / "inner.txt", "i");
    write_file(host('C') / "dir" / "other.txt", "o");
    // Braced initializers are evaluated from first to last, so the order of the rows is part of
    // the test. The refused moves need old.txt in place, "move" then takes it into sub, "move
    // folder" carries sub to C:\Sub2, and "delete" finds inner.txt only there.
    const Case cases[] = {
        {"create existing", DosCreateDir("C:\\DIR\\SUB", nullptr), ERROR_ACCESS_DENIED},
        {"create in missing", DosCreateDir("C:\\none\\sub", nullptr), ERROR_PATH_NOT_FOUND},
        {"create on other drive", DosCreateDir("D:\\made", nullptr), NO_ERROR},
        {"delete a folder as file", DosDelete("C:\\dir\\sub"), ERROR_ACCESS_DENIED},
        {"delete missing", DosDelete("C:\\dir\\none.txt"), ERROR_FILE_NOT_FOUND},
        {"delete in missing", DosDelete("C:\\none\\none.txt"), ERROR_PATH_NOT_FOUND},
        {"remove non-empty", DosDeleteDir("C:\\dir\\sub"), ERROR_ACCESS_DENIED},
        {"remove a file", DosDeleteDir("C:\\dir\\other.txt"), ERROR_ACCESS_DENIED},
        {"remove missing", DosDeleteDir("C:\\dir\\none"), ERROR_PATH_NOT_FOUND},
        {"remove root", DosDeleteDir("C:\\"), ERROR_ACCESS_DENIED},
        {"move across drives", DosMove("C:\\dir\\old.txt", "D:\\old.txt"), ERROR_NOT_SAME_DEVICE},
        {"move onto existing", DosMove("C:\\dir\\old.txt", "C:\\dir\\other.txt"), ERROR_ACCESS_DENIED},
        {"move missing", DosMove("C:\\dir\\none.txt", "C:\\dir\\x.txt"), ERROR_FILE_NOT_FOUND},
        {"move folder into itself", DosMove("C:\\dir", "C:\\dir\\sub\\dir"), ERROR_ACCESS_DENIED},
        {"move", DosMove("c:\\dir\\old.txt", "C:\\dir\\sub\\Moved.txt"), NO_ERROR},
        {"rename by case", DosMove("C:\\dir\\other.txt", "C:\\dir\\OTHER.TXT"), NO_ERROR},
        {"move folder", DosMove("C:\\dir\\sub", "C:\\Sub2"), NO_ERROR},
        {"delete", DosDelete("C:\\Sub2\\inner.txt"), NO_ERROR},
    };
    for (const auto& k : cases) EXPECT_EQ(k.rc, k.expect) << k.what;
    // old.txt has moved twice by now: to sub\Moved.txt by its own move, then along with the
    // folder.
    EXPECT_EQ(read_file(host('C') / "Sub2" / "Moved.txt"), "0123456789");
    // Both spellings are checked on the host, since a rename that differs only in case could be
    // mistaken for a move onto itself and do nothing.
    EXPECT_TRUE(fs::exists(host('C') / "dir" / "OTHER.TXT"));
    EXPECT_FALSE(fs::exists(host('C') / "dir" / "other.txt"));
    EXPECT_TRUE(fs::is_directory(host('D') / "made"));
    EXPECT_FALSE(fs::exists(host('C') / "Sub2" / "inner.txt"));
    EXPECT_EQ(DosDeleteDir("C:\\Sub2\\Moved.txt"), ERROR_ACCESS_DENIED);
    // With inner.txt gone already, this removes the last file, and only then can the folder be
    // deleted.
    EXPECT_EQ(DosDelete("C:\\Sub2\\Moved.txt"), NO_ERROR);
    EXPECT_EQ(DosDeleteDir("C:\\sub2"), NO_ERROR);
}

TEST_F(Files, CopiesFilesWithTheirStamps) {
    FILESTATUS3 st{};
    // Packed as the year since 1980 in the top bits, then the month, then the day: 20 gives 2000,
    // 3 is March and 14 the day.
    st.fdateLastWrite = dos_fdate_from_ushort((20 << 9) | (3 << 5) | 14);  // 2000-03-14
    // Seconds are stored in units of two, so the 5 stands for 10 and the time is 09:26:10.
    st.ftimeLastWrite = dos_ftime_from_ushort((9 << 11) | (26 << 5) | 5);
    ASSERT_EQ(DosSetPathInfo("C:\\dir\\old.txt", FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
    ASSERT_EQ(DosCopy("C:\\dir\\old.txt", "D:\\copy.txt", 0), NO_ERROR);
    EXPECT_EQ(read_file(host('D') / "copy.txt"), "0123456789");
    // Without an option an existing target is refused. DCPY_APPEND then adds the ten bytes to the
    // ten already there.
    EXPECT_EQ(DosCopy("C:\\dir\\old.txt", "D:\\copy.txt", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosCopy("C:\\dir\\old.txt", "D:\\copy.txt", DCPY_APPEND), NO_ERROR);
    EXPECT_EQ(read_file(host('D') / "copy.txt"), "01234567890123456789");
    write_file(host('C') / "dir" / "old.txt", "new");
    // The source is now shorter than the 20-byte target, so a replacement that failed to cut the
    // old content would show.
    ASSERT_EQ(DosCopy("C:\\dir\\old.txt", "D:\\copy.txt", DCPY_EXISTING), NO_ERROR);
    EXPECT_EQ(read_file(host('D') / "copy.txt"), "new");
    EXPECT_EQ(DosCopy("C:\\dir", "D:\\dir", 0), ERROR_ACCESS_DENIED);
}

TEST_F(Files, FullDiskIsReportedNotHidden) {
    // A file-size limit makes the host refuse writes as a full disk would; it is set in a
    // child so that the test process keeps its own limits.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The default action of SIGXFSZ ends the process. Ignored, it lets the write past the
        // limit fail with an error that DosWrite can report.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &rl);
        HFILE h;
        ULONG action, n = 0;
        // Each step exits with its own code, so the status seen by the parent names the step that
        // failed.
        if (DosOpen("C:\\dir\\big.bin", &h, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW, kRW, nullptr)) _exit(10);
        std::string data(3000, 'x');
        APIRET rc = DosWrite(h, data.data(), 3000, &n);
        if (rc != ERROR_DISK_FULL) _exit(11);
        // The bytes that did fit must be counted even though the call fails: 1000 of the 3000
        // asked for.
        if (n != 1000) _exit(12);
        // The file is at its limit, so nothing fits. The count must drop from the earlier 1000 to
        // 0 and not keep its old value.
        if (DosWrite(h, "y", 1, &n) != ERROR_DISK_FULL || n != 0) _exit(13);
        DosClose(h);
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // process.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Tells a normal exit from death by a signal, for which the exit status would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fs::file_size(host('C') / "dir" / "big.bin"), 1000u);
}

// Returns 0, or the number of the first step that went wrong. It uses no test assertions because
// it may run in a forked child, where a recorded failure would not reach the parent. C:\locked and
// kept.txt must be set up beforehand.
int denied_steps() {
    HFILE h;
    ULONG action;
    if (DosOpen("C:\\locked\\new.txt", &h, &action, 0, 0, OPEN_ACTION_CREATE_IF_NEW, kRW, nullptr) != ERROR_ACCESS_DENIED) return 1;
    if (DosCreateDir("C:\\locked\\sub", nullptr) != ERROR_ACCESS_DENIED) return 2;
    // Deleting or renaming changes the folder's entries, so the host decides it by the permissions
    // of the folder, not of the file.
    if (DosDelete("C:\\locked\\kept.txt") != ERROR_ACCESS_DENIED) return 3;
    if (DosMove("C:\\locked\\kept.txt", "C:\\locked\\moved.txt") != ERROR_ACCESS_DENIED) return 4;
    if (DosOpen("C:\\locked\\kept.txt", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kRW, nullptr) != ERROR_ACCESS_DENIED) return 5;
    if (DosOpen("C:\\locked\\kept.txt", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, kRO, nullptr) != NO_ERROR) return 6;
    DosClose(h);
    return 0;
}

TEST_F(Files, HostPermissionErrorsAreAccessDenied) {
    // A folder the caller may read but not change, owned by someone else.
    fs::create_directories(host('C') / "locked");
    write_file(host('C') / "locked" / "kept.txt", "k");
    fs::permissions(host('C') / "locked" / "kept.txt", fs::perms(0644));
    fs::permissions(host('C') / "locked", fs::perms(0555));
    // Opens each parent folder to other users, up to the temporary directory or the root.
    // Otherwise the child with its new identity could be stopped on the way and never reach the
    // locked folder.
    for (fs::path p = host('C'); p != p.root_path(); p = p.parent_path()) {
        if (p == fs::temp_directory_path()) break;
        fs::permissions(p, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    }
    int result;
    if (getuid() != 0) {
        result = denied_steps();
    } else {
        // The superuser passes every permission check, so a child becomes an ordinary user.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The group has to change first, since after setuid the process no longer has the
            // right to change it. Code 20 lies outside the step numbers of denied_steps.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(20);
            _exit(denied_steps());
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        result = WEXITSTATUS(status);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(host('C') / "locked" / "kept.txt"), "k");
    // Gives the owner write permission again, without which an ordinary user could not remove
    // kept.txt when the folder is cleaned up.
    fs::permissions(host('C') / "locked", fs::perms(0755));
}

}  // namespace
