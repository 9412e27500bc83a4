// Drive information: free space, volume label, file-system name; the device calls.
#include "tests/platform/dos/dos_fixture.h"

#include <cstddef>
#include <filesystem>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace {

// These tests check the Dos drive calls against the host and against fixed error codes. Free space
// is compared with what statvfs reports for the directory behind a drive letter, and host() gives
// that directory, so a test can also delete it to make a drive not ready. DosQueryFSInfo takes a
// drive number, with 1 for A and 0 for the current drive, while DosQueryFSAttach takes a name such
// as "C:". The FAT test makes its own drives and resets the Dos state after changing the
// environment.
class Volumes : public DosTest {};

TEST_F(Volumes, FreeSpaceComesFromTheHost) {
    FSALLOCATE a;
    ASSERT_EQ(DosQueryFSInfo(3, FSIL_ALLOC, &a, sizeof a), NO_ERROR);
    struct statvfs vs;
    ASSERT_EQ(statvfs(host('C').c_str(), &vs), 0);
    const double host_free = static_cast<double>(vs.f_bavail) * vs.f_frsize;
    const double ours = static_cast<double>(a.cUnitAvail) * a.cSectorUnit * a.cbSector;
    // Others share the disk, so allow for a little change between the two questions.
    EXPECT_NEAR(ours, host_free, 64.0 * 1024 * 1024);
    EXPECT_GT(ours, 0.0);
    EXPECT_GE(a.cUnit, a.cUnitAvail);
    // One allocation unit must equal one host fragment: with f_frsize 4096, sectors per unit times
    // bytes per sector has to give 4096, however the two are split.
    EXPECT_EQ(static_cast<unsigned long long>(a.cSectorUnit) * a.cbSector, vs.f_frsize);
    FSALLOCATE current;
    ASSERT_EQ(DosQueryFSInfo(0, FSIL_ALLOC, &current, sizeof current), NO_ERROR);  // 0: current drive
    EXPECT_EQ(current.cUnit, a.cUnit);
}

TEST_F(Volumes, ReportsLabelAndFileSystem) {
    FSINFO info;
    ASSERT_EQ(DosQueryFSInfo(4, FSIL_VOLSER, &info, 17), NO_ERROR);
    EXPECT_STREQ(info.vol.szVolLabel, "D");
    EXPECT_EQ(info.vol.cch, 1);
    char buf[64];
    ULONG cb = sizeof buf;
    auto* q = reinterpret_cast<FSQBUFFER2*>(buf);
    ASSERT_EQ(DosQueryFSAttach("C:", 0, FSAIL_QUERYNAME, q, &cb), NO_ERROR);
    EXPECT_EQ(q->iType, FSAT_LOCALDRV);
    EXPECT_STREQ(reinterpret_cast<char*>(q->szName), "C:");
    // szName holds two strings back to back. The second starts after the cbName characters of the
    // first and its terminator, hence the + 1.
    EXPECT_STREQ(reinterpret_cast<char*>(q->szName) + q->cbName + 1, "JFS");
    cb = 8;
    EXPECT_EQ(DosQueryFSAttach("c:", 0, FSAIL_QUERYNAME, q, &cb), ERROR_BUFFER_OVERFLOW);
    // On overflow cb comes back as the size needed: the part before szName, 3 bytes for "C:" and 4
    // for "JFS" with their terminators, and one byte more.
    EXPECT_EQ(cb, offsetof(FSQBUFFER2, szName) + 3 + 4 + 1);
}

TEST(VolumesFat, FileSystemNameFollowsTheEnvironment) {
    trellis_test::TestDrives drives("CF");
    // The variable is in place before the reset, so whatever reads it afterwards sees FAT.
    setenv("TRELLIS_FS_F", "FAT", 1);
    dos_reset_for_tests();
    char buf[64];
    ULONG cb = sizeof buf;
    auto* q = reinterpret_cast<FSQBUFFER2*>(buf);
    ASSERT_EQ(DosQueryFSAttach("F:", 0, FSAIL_QUERYNAME, q, &cb), NO_ERROR);
    EXPECT_STREQ(reinterpret_cast<char*>(q->szName) + q->cbName + 1, "FAT");
    // Left set, it would carry over into later tests of this process.
    unsetenv("TRELLIS_FS_F");
}

TEST_F(Volumes, UnknownAndMissingDrivesFail) {
    // This has to come before the table: the calls run while cases is being initialised, and drive
    // D must be gone by then.
    fs::remove_all(host('D'));
    FSALLOCATE a;
    FSINFO info;
    char buf[64];
    ULONG cb = sizeof buf;
    struct Case {
        const char* what;
        APIRET rc, expect;
    } cases[] = {
        {"unmapped letter", DosQueryFSInfo(1, FSIL_VOLSER, &info, sizeof info), ERROR_INVALID_DRIVE},
        {"beyond Z", DosQueryFSInfo(27, FSIL_ALLOC, &a, sizeof a), ERROR_INVALID_DRIVE},
        {"folder gone", DosQueryFSInfo(4, FSIL_ALLOC, &a, sizeof a), ERROR_NOT_READY},
        {"bad level", DosQueryFSInfo(3, 9, &a, sizeof a), ERROR_INVALID_LEVEL},
        {"short buffer", DosQueryFSInfo(3, FSIL_ALLOC, &a, 4), ERROR_BUFFER_OVERFLOW},
        {"attach unmapped", DosQueryFSAttach("Q:", 0, FSAIL_QUERYNAME, reinterpret_cast<FSQBUFFER2*>(buf), &cb), ERROR_INVALID_DRIVE},
        {"attach bad name", DosQueryFSAttach("C:\\x", 0, FSAIL_QUERYNAME, reinterpret_cast<FSQBUFFER2*>(buf), &cb), ERROR_INVALID_DRIVE},
    };
    for (const auto& k : cases) EXPECT_EQ(k.rc, k.expect) << k.what;
    // The drive scan of the file chooser sees exactly the drives that are ready.
    int ready = 0;
    // Each success adds 1. With D's directory removed, one drive is left to answer.
    for (ULONG d = 1; d <= 26; ++d) ready += DosQueryFSInfo(d, FSIL_VOLSER, &info, 17) == NO_ERROR;
    EXPECT_EQ(ready, 1);
}

TEST_F(Volumes, DevicesAreAbsent) {
    HFILE h = 5;
    ULONG action;
    EXPECT_EQ(DosOpen("\\DEV\\DOS$", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr),
              ERROR_OPEN_FAILED);
    // After the failed open h belongs to no open file, so the handle is refused. With a real
    // file's handle, further down, the function is refused instead.
    EXPECT_EQ(DosDevIOCtl(h, 0xD5, 0xAB, nullptr, 0, nullptr, nullptr, 0, nullptr), ERROR_INVALID_HANDLE);
    ASSERT_EQ(make_file("C:\\plain.txt"), NO_ERROR);
    ASSERT_EQ(DosOpen("C:\\plain.txt", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr), NO_ERROR);
    // Starting at 7 makes the later check for 0 show that the failing call wrote plen.
    ULONG plen = 7, dlen = 7;
    EXPECT_EQ(DosDevIOCtl(h, 0xD5, 0xAB, nullptr, 0, &plen, nullptr, 0, &dlen), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(plen, 0u);
    DosClose(h);
    EXPECT_EQ(DosReplaceModule("C:\\plain.txt", nullptr, nullptr), NO_ERROR);
    EXPECT_EQ(DosError(FERR_DISABLEHARDERR), NO_ERROR);
    EXPECT_EQ(DosError(FERR_ENABLEHARDERR), NO_ERROR);
    EXPECT_EQ(DosError(0x10), ERROR_INVALID_PARAMETER);
}

}  // namespace
