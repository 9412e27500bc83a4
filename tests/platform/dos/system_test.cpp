// System values, sleeping, the beep, the environment, memory and modules.
#include "tests/platform/dos/dos_fixture.h"

#include <cmath>
#include <cstring>

namespace {

// Lists drive D before C, so the boot drive is number 4. An answer that simply assumed C would
// give 3 and fail.
class System : public DosTest {
protected:
    System() : DosTest("DC") {}  // boot drive D:
};

TEST_F(System, QueriesSystemValues) {
    // System values are numbered from 1, so value n is found at index n - 1.
    ULONG v[QSV_MAX] = {};
    ASSERT_EQ(DosQuerySysInfo(1, QSV_MAX, v, sizeof v), NO_ERROR);
    EXPECT_EQ(v[QSV_BOOT_DRIVE - 1], 4u);  // D:
    EXPECT_EQ(v[QSV_VERSION_MAJOR - 1], 20u);
    EXPECT_EQ(v[QSV_VERSION_MINOR - 1], 45u);
    EXPECT_EQ(v[QSV_MAX_PATH_LENGTH - 1], CCHMAXPATH);
    EXPECT_GT(v[QSV_TOTPHYSMEM - 1], 0u);
    ULONG one = 0;
    ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &one, sizeof one), NO_ERROR);
    EXPECT_EQ(one, 4u);
    // A range is stored from the start of the buffer, whatever its first number: major at 0, minor
    // at 1.
    ULONG range[3];
    ASSERT_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_REVISION, range, sizeof range), NO_ERROR);
    EXPECT_EQ(range[0], 20u);
    EXPECT_EQ(range[1], 45u);
    // The rows are a first number below 1, a range that runs backwards, one that ends past the
    // last value, and three values asked for with only 8 bytes of room. The third row claims 200
    // bytes, more than range has, so the call must refuse before it writes.
    struct Case {
        ULONG first, last, cb;
        APIRET expect;
    } bad[] = {
        {0, 1, 8, ERROR_INVALID_PARAMETER},
        {5, 4, 8, ERROR_INVALID_PARAMETER},
        {1, QSV_MAX + 1, 200, ERROR_INVALID_PARAMETER},
        {11, 13, 8, ERROR_BUFFER_OVERFLOW},
    };
    for (const auto& k : bad) EXPECT_EQ(DosQuerySysInfo(k.first, k.last, range, k.cb), k.expect) << k.first << "-" << k.last;
}

TEST_F(System, MillisecondCountFollowsSleep) {
    ULONG before, after;
    ASSERT_EQ(DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &before, sizeof before), NO_ERROR);
    ASSERT_EQ(DosSleep(50), NO_ERROR);
    ASSERT_EQ(DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &after, sizeof after), NO_ERROR);
    // Subtracting unsigned numbers stays right even if the counter wraps between the readings.
    // Only a lower bound is checked, since a sleep may last longer than asked.
    EXPECT_GE(after - before, 50u);
    EXPECT_EQ(DosSleep(0), NO_ERROR);
}

TEST_F(System, BeepChecksItsToneAndReturns) {
    EXPECT_EQ(DosBeep(440, 10000), NO_ERROR);  // returns long before ten seconds
    // One tone below the accepted range and one above it.
    EXPECT_EQ(DosBeep(10, 10), ERROR_INVALID_FREQUENCY);
    EXPECT_EQ(DosBeep(40000, 10), ERROR_INVALID_FREQUENCY);
}

TEST_F(System, ScansTheEnvironment) {
    // The last argument replaces a value that the environment may already hold.
    setenv("TRELLIS_SCAN_TEST", "C:\\TEMP", 1);
    PCSZ v = nullptr;
    ASSERT_EQ(DosScanEnv("TRELLIS_SCAN_TEST", &v), NO_ERROR);
    EXPECT_STREQ(v, "C:\\TEMP");
    EXPECT_EQ(DosScanEnv("TRELLIS_NOT_SET_ANYWHERE", &v), ERROR_ENVVAR_NOT_FOUND);
    // An empty name, and one containing the sign that parts names from values, are refused as
    // parameters, not reported as missing.
    EXPECT_EQ(DosScanEnv("", &v), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosScanEnv("A=B", &v), ERROR_INVALID_PARAMETER);
}

TEST_F(System, DateAndTimeAreToday) {
    DATETIME dt;
    ASSERT_EQ(DosGetDateTime(&dt), NO_ERROR);
    std::time_t now = std::time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    // The host counts years from 1900 and months from 0, hence the two corrections.
    EXPECT_EQ(dt.year, lt.tm_year + 1900);
    EXPECT_EQ(dt.month, lt.tm_mon + 1);
    EXPECT_GE(dt.day, 1);
    EXPECT_LE(dt.hundredths, 99);
}

TEST_F(System, AllocatesAndFreesMemory) {
    PVOID p = nullptr;
    ASSERT_EQ(DosAllocMem(&p, 65536, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    ASSERT_NE(p, nullptr);
    // Fills the whole block, so that the last byte, at 65535, is shown to be usable.
    std::memset(p, 0xA5, 65536);
    EXPECT_EQ(static_cast<unsigned char*>(p)[65535], 0xA5);
    EXPECT_EQ(DosFreeMem(static_cast<char*>(p) + 16), ERROR_INVALID_ADDRESS);  // not a base
    EXPECT_EQ(DosFreeMem(p), NO_ERROR);
    // A block can be freed once; a second try is refused, as is the address of a local variable.
    EXPECT_EQ(DosFreeMem(p), ERROR_INVALID_ADDRESS);
    int local;
    EXPECT_EQ(DosFreeMem(&local), ERROR_INVALID_ADDRESS);
    EXPECT_EQ(DosAllocMem(&p, 0, PAG_COMMIT | PAG_READ), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosAllocMem(&p, 16, PAG_COMMIT), ERROR_INVALID_PARAMETER);  // no access at all
    EXPECT_EQ(DosAllocMem(&p, 16, 0x80000000u | PAG_READ), ERROR_INVALID_PARAMETER);
}

TEST_F(System, LoadsHostLibrariesAsModules) {
    char fail[300] = {};
    HMODULE m = 0;
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "libm.so.6", &m), NO_ERROR);
    PFN fn = nullptr;
    // Ordinal 0 means that the entry is looked up by name. Further down, ordinal 5 comes with no
    // name and is refused.
    ASSERT_EQ(DosQueryProcAddr(m, 0, "cos", &fn), NO_ERROR);
    // The lookup returns a general function pointer, which must be cast to the function's real
    // signature before the call.
    auto cosine = reinterpret_cast<double (*)(double)>(fn);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(DosQueryProcAddr(m, 0, "no_such_symbol_here", &fn), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(DosQueryProcAddr(m, 5, nullptr, &fn), ERROR_INVALID_ORDINAL);
    EXPECT_EQ(DosFreeModule(m), NO_ERROR);
    EXPECT_EQ(DosFreeModule(m), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosQueryProcAddr(m, 0, "cos", &fn), ERROR_INVALID_HANDLE);
    // Missing modules name themselves in the failure buffer; host paths are refused.
    EXPECT_EQ(DosLoadModule(fail, sizeof fail, "NOSUCHMOD", &m), ERROR_MOD_NOT_FOUND);
    EXPECT_STREQ(fail, "NOSUCHMOD");
    EXPECT_EQ(DosLoadModule(fail, sizeof fail, "/lib/x86_64-linux-gnu/libm.so.6", &m), ERROR_INVALID_NAME);
    // A path with a drive letter is an accepted form, so this fails because the file is missing
    // and not because of its name.
    EXPECT_EQ(DosLoadModule(fail, sizeof fail, "C:\\NONE.DLL", &m), ERROR_MOD_NOT_FOUND);
    // m still held the freed handle before the failed loads, so zero shows that they clear it.
    EXPECT_EQ(m, 0u);
}

}  // namespace
