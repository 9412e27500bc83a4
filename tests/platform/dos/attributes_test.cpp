// File status: DOS stamps, sizes and attributes, written and read back.
#include "tests/platform/dos/dos_fixture.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using trellis_test::write_file;

namespace {

// Checks that packed date and time stamps and attribute bits survive a trip through the
// control-program calls. Two small packers build the 16-bit values, and conversion helpers turn
// them into the structs those calls take. SetUp puts a folder and a five-byte file on drive C; the
// fixture tests set a status on them or on a new file, read it back and compare, in places also
// against stat on the host. The last test pairs refused requests with their error codes.
class Status : public DosTest {
protected:
    void SetUp() override {
        fs::create_directories(host('C') / "dir");
        write_file(host('C') / "dir" / "file.txt", "12345");
    }
};

// Years count from 1980 in the bits above 8, the month sits in bits 5 to 8 and the day in bits 0
// to 4. For 2024-07-09 that is 44 * 512 + 7 * 32 + 9 = 22761. Nothing is range-checked, which lets
// a later test pack month 13.
USHORT date(int y, int m, int d) { return static_cast<USHORT>(((y - 1980) << 9) | (m << 5) | d); }
// Seconds are stored in units of two, so an odd second is rounded down: 1:01:01 packs as 2048 + 32
// + 0 = 2080, the same as 1:01:00.
USHORT time_of(int h, int m, int s) { return static_cast<USHORT>((h << 11) | (m << 5) | (s / 2)); }

TEST(Stamps, PackAndUnpack) {
    // Zero is no calendar date but must still pass through bit for bit. 2107 is the last year that
    // fits, as 127 fills the seven year bits.
    const USHORT dates[] = {0, date(1980, 1, 1), date(2000, 2, 29), date(2107, 12, 31)};
    for (USHORT v : dates) EXPECT_EQ(dos_fdate_to_ushort(dos_fdate_from_ushort(v)), v);
    FDATE d = dos_fdate_from_ushort(date(2024, 7, 9));
    EXPECT_EQ(d.year, 44);
    EXPECT_EQ(d.month, 7);
    EXPECT_EQ(d.day, 9);
    FTIME t = dos_ftime_from_ushort(time_of(23, 59, 58));
    EXPECT_EQ(t.hours, 23);
    EXPECT_EQ(t.minutes, 59);
    EXPECT_EQ(t.twosecs, 29);
    EXPECT_EQ(dos_ftime_to_ushort(t), time_of(23, 59, 58));
}

TEST_F(Status, TimesRoundTrip) {
    struct Case {
        // Packed dates and times in pairs: creation, last access, last write.
        USHORT cd, ct, ad, at, wd, wt;
    } cases[] = {
        {date(1999, 12, 31), time_of(23, 59, 58), date(2001, 1, 2), time_of(3, 4, 6), date(2010, 6, 15), time_of(12, 0, 0)},
        {date(1980, 1, 1), time_of(0, 0, 0), date(1980, 1, 1), time_of(0, 0, 2), date(1980, 1, 1), time_of(0, 0, 4)},
        {date(2024, 2, 29), time_of(10, 30, 20), date(2030, 7, 1), time_of(1, 1, 1), date(2040, 11, 30), time_of(18, 45, 30)},
    };
    // The file and the folder go through the same cases. The last case stays on the file, and the
    // checks after the loop rely on its 2040 stamp.
    for (const char* path : {"C:\\dir\\file.txt", "C:\\dir"}) {
        for (const auto& k : cases) {
            FILESTATUS3 st{};
            st.fdateCreation = dos_fdate_from_ushort(k.cd);
            st.ftimeCreation = dos_ftime_from_ushort(k.ct);
            st.fdateLastAccess = dos_fdate_from_ushort(k.ad);
            st.ftimeLastAccess = dos_ftime_from_ushort(k.at);
            st.fdateLastWrite = dos_fdate_from_ushort(k.wd);
            st.ftimeLastWrite = dos_ftime_from_ushort(k.wt);
            ASSERT_EQ(DosSetPathInfo(path, FIL_STANDARD, &st, sizeof st, DSPI_WRTTHRU), NO_ERROR) << path;
            FILESTATUS3 back;
            ASSERT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &back, sizeof back), NO_ERROR);
            EXPECT_EQ(dos_fdate_to_ushort(back.fdateCreation), k.cd) << path;
            EXPECT_EQ(dos_ftime_to_ushort(back.ftimeCreation), k.ct) << path;
            EXPECT_EQ(dos_fdate_to_ushort(back.fdateLastAccess), k.ad) << path;
            EXPECT_EQ(dos_ftime_to_ushort(back.ftimeLastAccess), k.at) << path;
            EXPECT_EQ(dos_fdate_to_ushort(back.fdateLastWrite), k.wd) << path;
            EXPECT_EQ(dos_ftime_to_ushort(back.ftimeLastWrite), k.wt) << path;
        }
    }
    // Zero stamps leave what is there; the host sees the written time too.
    FILESTATUS3 zero{};
    // The zeroed struct also carries a size of 0, yet the file must keep its five bytes, so
    // setting status does not truncate.
    ASSERT_EQ(DosSetPathInfo("C:\\dir\\file.txt", FIL_STANDARD, &zero, sizeof zero, 0), NO_ERROR);
    FILESTATUS3 back;
    ASSERT_EQ(DosQueryPathInfo("C:\\dir\\file.txt", FIL_STANDARD, &back, sizeof back), NO_ERROR);
    EXPECT_EQ(dos_fdate_to_ushort(back.fdateLastWrite), date(2040, 11, 30));
    struct stat hs;
    ASSERT_EQ(stat((host('C') / "dir" / "file.txt").c_str(), &hs), 0);
    struct tm lt;
    // Stamps are taken as local time, so the host time is broken down with localtime_r; in UTC the
    // hour would match only where the zone offset is zero.
    localtime_r(&hs.st_mtime, &lt);
    EXPECT_EQ(lt.tm_year + 1900, 2040);
    EXPECT_EQ(lt.tm_hour, 18);
    EXPECT_EQ(back.cbFile, 5u);
}

TEST_F(Status, AttributesRoundTrip) {
    const ULONG cases[] = {
        FILE_NORMAL,
        FILE_READONLY,
        FILE_HIDDEN,
        FILE_SYSTEM,
        FILE_ARCHIVED,
        FILE_HIDDEN | FILE_SYSTEM,
        FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED,
        FILE_NORMAL,
    };
    for (ULONG a : cases) {
        FILESTATUS3 st;
        // Starting from the current status means the set call hands back the stamps the file
        // already has and changes only the attributes.
        ASSERT_EQ(DosQueryPathInfo("C:\\dir\\file.txt", FIL_STANDARD, &st, sizeof st), NO_ERROR);
        st.attrFile = a;
        ASSERT_EQ(DosSetPathInfo("C:\\dir\\file.txt", FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
        ASSERT_EQ(DosQueryPathInfo("c:\\DIR\\FILE.TXT", FIL_STANDARD, &st, sizeof st), NO_ERROR);
        EXPECT_EQ(st.attrFile, a);
        // Read-only is the host's write permission.
        struct stat hs;
        ASSERT_EQ(stat((host('C') / "dir" / "file.txt").c_str(), &hs), 0);
        EXPECT_EQ((hs.st_mode & S_IWUSR) == 0, (a & FILE_READONLY) != 0) << a;
    }
    // Folders carry the directory bit and keep their other bits, writable all along.
    FILESTATUS3 st;
    ASSERT_EQ(DosQueryPathInfo("C:\\dir", FIL_STANDARD, &st, sizeof st), NO_ERROR);
    EXPECT_EQ(st.attrFile, ULONG(FILE_DIRECTORY));
    st.attrFile = FILE_DIRECTORY | FILE_READONLY | FILE_HIDDEN;
    ASSERT_EQ(DosSetPathInfo("C:\\dir", FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
    ASSERT_EQ(DosQueryPathInfo("C:\\dir", FIL_STANDARD, &st, sizeof st), NO_ERROR);
    EXPECT_EQ(st.attrFile, ULONG(FILE_DIRECTORY | FILE_READONLY | FILE_HIDDEN));
    // A file can still be created here, so read-only on a folder must not take away the host's
    // write permission as it does on a file.
    EXPECT_EQ(make_file("C:\\dir\\inside.txt", "ok"), NO_ERROR);
}

TEST_F(Status, NewFilesTakeTheirAttributes) {
    HFILE h;
    ULONG action;
    ASSERT_EQ(DosOpen("C:\\dir\\hidden.txt", &h, &action, 0, FILE_HIDDEN | FILE_ARCHIVED, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    FILESTATUS3 st;
    ASSERT_EQ(DosQueryFileInfo(h, FIL_STANDARD, &st, sizeof st), NO_ERROR);
    EXPECT_EQ(st.attrFile, ULONG(FILE_HIDDEN | FILE_ARCHIVED));
    st.attrFile = FILE_NORMAL;
    ASSERT_EQ(DosSetFileInfo(h, FIL_STANDARD, &st, sizeof st), NO_ERROR);
    DosClose(h);
    ASSERT_EQ(DosQueryPathInfo("C:\\dir\\hidden.txt", FIL_STANDARD, &st, sizeof st), NO_ERROR);
    EXPECT_EQ(st.attrFile, ULONG(FILE_NORMAL));
}

TEST_F(Status, RefusesBadRequests) {
    FILESTATUS3 st{};
    char small[8];
    // The calls run while this array is being built, in the order written, so an entry sees what
    // earlier ones left in st.
    struct Case {
        const char* what;
        APIRET rc, expect;
    } cases[] = {
        {"short buffer", DosQueryPathInfo("C:\\dir\\file.txt", FIL_STANDARD, small, sizeof small), ERROR_BUFFER_OVERFLOW},
        {"bad level", DosQueryPathInfo("C:\\dir\\file.txt", 9, &st, sizeof st), ERROR_INVALID_LEVEL},
        {"missing", DosQueryPathInfo("C:\\dir\\none.txt", FIL_STANDARD, &st, sizeof st), ERROR_FILE_NOT_FOUND},
        {"missing folder", DosQueryPathInfo("C:\\none\\x", FIL_STANDARD, &st, sizeof st), ERROR_PATH_NOT_FOUND},
        {"wildcard", DosQueryPathInfo("C:\\dir\\*", FIL_STANDARD, &st, sizeof st), ERROR_INVALID_NAME},
        {"unknown bit", [&] { st.attrFile = 0x40; return DosSetPathInfo("C:\\dir\\file.txt", FIL_STANDARD, &st, sizeof st, 0); }(), ERROR_INVALID_PARAMETER},
        {"impossible date", [&] {
             // Clears the unknown attribute bit that the entry before left in st, so that the date
             // alone is at fault.
             st = FILESTATUS3{};
             // Month 13 still fits the four month bits, so the bad value reaches the call intact
             // instead of spilling into the year.
             st.fdateLastWrite = dos_fdate_from_ushort(date(2000, 13, 1));
             st.ftimeLastWrite = dos_ftime_from_ushort(1);
             return DosSetPathInfo("C:\\dir\\file.txt", FIL_STANDARD, &st, sizeof st, 0);
         }(), ERROR_INVALID_PARAMETER},
        {"short set buffer", DosSetPathInfo("C:\\dir\\file.txt", FIL_STANDARD, &st, 4, 0), ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto& k : cases) EXPECT_EQ(k.rc, k.expect) << k.what;
}

}  // namespace
