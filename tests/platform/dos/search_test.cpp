// File searches: patterns, attribute filters, batches packed into the buffer, handles.
#include "tests/platform/dos/dos_fixture.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using trellis_test::write_file;

namespace {

// Gives each test the same small tree under C:\top: ordinary files in mixed case, one file each
// that is hidden, system and read-only, a plain folder and a hidden one. The files come from the
// host file system and their attributes from the Dos calls. The expected lists in the tests name
// exactly these entries, so adding or renaming one here changes several of them.
class Search : public DosTest {
protected:
    void SetUp() override {
        fs::create_directories(host('C') / "top" / "Sub");
        fs::create_directories(host('C') / "top" / "HiddenDir");
        // The sizes differ on purpose of the checks: c.log holds three bytes, and
        // ReportsEntriesInFull expects cbFile to be 3.
        write_file(host('C') / "top" / "a.txt", "aa");
        write_file(host('C') / "top" / "B.TXT", "b");
        write_file(host('C') / "top" / "c.log", "ccc");
        write_file(host('C') / "top" / "hid.txt", "");
        write_file(host('C') / "top" / "sys.txt", "");
        write_file(host('C') / "top" / "ro.txt", "");
        // Attributes come after the files, because set_attr first queries the path and that query
        // must succeed.
        set_attr("C:\\top\\hid.txt", FILE_HIDDEN);
        set_attr("C:\\top\\sys.txt", FILE_SYSTEM);
        set_attr("C:\\top\\ro.txt", FILE_READONLY);
        // The attribute word is replaced as a whole, so the folder bit is passed along with the
        // hidden one.
        set_attr("C:\\top\\HiddenDir", FILE_HIDDEN | FILE_DIRECTORY);
    }
    // Reads the standard record, changes attrFile alone and writes the record back, so the dates
    // that go back are the ones just read. A failed ASSERT here leaves only this helper, not
    // SetUp.
    void set_attr(const char* path, ULONG a) {
        FILESTATUS3 st;
        ASSERT_EQ(DosQueryPathInfo(path, FIL_STANDARD, &st, sizeof st), NO_ERROR);
        st.attrFile = a;
        ASSERT_EQ(DosSetPathInfo(path, FIL_STANDARD, &st, sizeof st, 0), NO_ERROR);
    }
    // Every name a search returns, fetched `per_call` at a time; rc is the first failure.
    std::vector<std::string> names(const char* pattern, ULONG attrs, APIRET& rc, ULONG per_call = 100, ULONG cb = 7175) {
        std::vector<std::string> out;
        std::vector<char> buf(cb);
        // HDIR_CREATE asks for a new handle. DosFindFirst replaces it, and the later calls go by
        // what it stored.
        HDIR h = HDIR_CREATE;
        ULONG count = per_call;
        rc = DosFindFirst(pattern, &h, attrs, buf.data(), cb, &count, FIL_STANDARD);
        // A search that fails at the start has no handle to close, so the list goes back empty and
        // rc tells why.
        if (rc) return out;
        for (;;) {
            // Entries vary in length with their names, so they can't be indexed as an array. The
            // walk starts at the buffer's front for every batch and moves on by each entry's own
            // offset.
            const char* p = buf.data();
            for (ULONG i = 0; i < count; ++i) {
                auto* e = reinterpret_cast<const FILEFINDBUF3*>(p);
                EXPECT_EQ(e->cchName, std::strlen(e->achName));
                out.push_back(e->achName);
                // The links must agree with the count: in a batch of 3, entries 0 and 1 have a
                // nonzero offset and entry 2 has zero.
                if (i + 1 < count) EXPECT_NE(e->oNextEntryOffset, 0u);
                else EXPECT_EQ(e->oNextEntryOffset, 0u);
                p += e->oNextEntryOffset;
            }
            // count goes in as the most entries wanted and comes out as the number delivered, so
            // it is set again before every call. Otherwise one short batch would limit all that
            // follow.
            count = per_call;
            APIRET next = DosFindNext(h, buf.data(), cb, &count);
            // Running out of entries is the normal end, so rc stays NO_ERROR here. Any other code
            // is handed to the caller.
            if (next == ERROR_NO_MORE_FILES) break;
            if (next) {
                rc = next;
                break;
            }
        }
        EXPECT_EQ(DosFindClose(h), NO_ERROR);
        return out;
    }
    using Names = std::vector<std::string>;
};

// Lists are compared in order, so each row also checks that names come sorted without regard to
// case: a.txt, B.TXT, c.log.
TEST_F(Search, FiltersByPatternAndAttributes) {
    struct Case {
        const char* pattern;
        // Plain bits let more entries in, while MUST_HAVE_ bits keep out those that lack the
        // attribute. FILE_HIDDEN adds hid.txt to the ordinary files; MUST_HAVE_READONLY leaves
        // ro.txt alone. A required folder bit does not lift the hidden filter: HiddenDir shows up
        // only in rows that also pass FILE_HIDDEN. Read-only files need no bit to be let in.
        ULONG attrs;
        std::vector<std::string> expect;
    } cases[] = {
        {"C:\\top\\*", FILE_NORMAL, {"a.txt", "B.TXT", "c.log", "ro.txt"}},
        {"C:\\top\\*.*", FILE_NORMAL, {"a.txt", "B.TXT", "c.log", "ro.txt"}},
        {"C:\\top\\*", FILE_DIRECTORY, {".", "..", "a.txt", "B.TXT", "c.log", "ro.txt", "Sub"}},
        {"C:\\top\\*", FILE_HIDDEN, {"a.txt", "B.TXT", "c.log", "hid.txt", "ro.txt"}},
        {"C:\\top\\*", FILE_SYSTEM, {"a.txt", "B.TXT", "c.log", "ro.txt", "sys.txt"}},
        {"C:\\top\\*", FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM,
         {".", "..", "a.txt", "B.TXT", "c.log", "hid.txt", "HiddenDir", "ro.txt", "Sub", "sys.txt"}},
        {"C:\\top\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY, {".", "..", "Sub"}},
        {"C:\\top\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY | FILE_ARCHIVED,
         {".", "..", "HiddenDir", "Sub"}},
        {"C:\\top\\*", MUST_HAVE_READONLY, {"ro.txt"}},
        {"C:\\top\\*", MUST_HAVE_HIDDEN | FILE_HIDDEN | FILE_DIRECTORY, {"hid.txt", "HiddenDir"}},  // by name, without regard to case,
        {"c:\\TOP\\*.TXT", FILE_NORMAL, {"a.txt", "B.TXT", "ro.txt"}},
        {"C:\\top\\?.txt", FILE_NORMAL, {"a.txt", "B.TXT"}},
        {"C:\\top\\b.txt", FILE_NORMAL, {"B.TXT"}},
        {"C:\\top\\sub", FILE_DIRECTORY, {"Sub"}},
        {"C:\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY, {"top"}},  // the root has no . or ..
    };
    for (const auto& k : cases) {
        APIRET rc;
        EXPECT_EQ(names(k.pattern, k.attrs, rc), k.expect) << k.pattern << " attrs " << std::hex << k.attrs;
        EXPECT_EQ(rc, NO_ERROR) << k.pattern;
    }
}

// Checks a search entry against DosQueryPathInfo for the same file, so that both ways of asking
// give the same attributes and write time.
TEST_F(Search, ReportsEntriesInFull) {
    std::vector<char> buf(7175);
    HDIR h = HDIR_CREATE;
    ULONG count = 1;
    ASSERT_EQ(DosFindFirst("C:\\top\\c.log", &h, FILE_NORMAL, buf.data(), 7175, &count, FIL_STANDARD), NO_ERROR);
    auto* e = reinterpret_cast<FILEFINDBUF3*>(buf.data());
    FILESTATUS3 st;
    ASSERT_EQ(DosQueryPathInfo("C:\\top\\c.log", FIL_STANDARD, &st, sizeof st), NO_ERROR);
    EXPECT_EQ(e->cbFile, 3u);
    EXPECT_EQ(e->attrFile, st.attrFile);
    // Dates and times are structures, so each is turned into one number and a single comparison
    // covers all its parts.
    EXPECT_EQ(dos_fdate_to_ushort(e->fdateLastWrite), dos_fdate_to_ushort(st.fdateLastWrite));
    EXPECT_EQ(dos_ftime_to_ushort(e->ftimeLastWrite), dos_ftime_to_ushort(st.ftimeLastWrite));
    EXPECT_EQ(DosFindClose(h), NO_ERROR);
}

TEST_F(Search, ComesInBatchesThatFitTheBuffer) {
    // Numbering starts at 1000 so that every name has four digits, 1000 to 1249, and name order
    // equals number order.
    for (int i = 0; i < 250; ++i) write_file(host('D') / ("file" + std::to_string(1000 + i) + ".dat"), "");
    APIRET rc;
    // The batch size must not change the result. At 7 per call the 250 files take 35 full batches
    // and one of 5; at 1000 the request is larger than the whole set.
    for (ULONG per_call : {1u, 7u, 100u, 1000u}) {
        Names n = names("D:\\*", FILE_NORMAL, rc, per_call);
        EXPECT_EQ(rc, NO_ERROR);
        // This has to stop the test on a mismatch, since front() and back() may not be called on
        // an empty list.
        ASSERT_EQ(n.size(), 250u) << per_call;
        EXPECT_EQ(n.front(), "file1000.dat");
        EXPECT_EQ(n.back(), "file1249.dat");
    }
    // A buffer that holds only a few entries gets only those, and the rest come next.
    Names n = names("D:\\*", FILE_NORMAL, rc, 100, 200);
    EXPECT_EQ(rc, NO_ERROR);
    EXPECT_EQ(n.size(), 250u);
    // A name such as file1000.dat takes 13 bytes with its terminator, which leaves too little of
    // the 20 for the fixed fields. When not even one entry fits, the search fails instead of
    // returning an empty batch.
    std::vector<char> tiny(20);
    HDIR h = HDIR_CREATE;
    ULONG count = 5;
    EXPECT_EQ(DosFindFirst("D:\\*", &h, FILE_NORMAL, tiny.data(), 20, &count, FIL_STANDARD), ERROR_BUFFER_OVERFLOW);
}

// Covers refused searches and dead handles. A failed DosFindFirst must set count to zero and leave
// the handle variable as it was.
TEST_F(Search, FailsCleanly) {
    std::vector<char> buf(1024);
    struct Case {
        const char* pattern;
        ULONG attrs, level;
        APIRET expect;
    } cases[] = {
        {"C:\\top\\*.none", FILE_NORMAL, FIL_STANDARD, ERROR_NO_MORE_FILES},
        {"C:\\missing\\*", FILE_NORMAL, FIL_STANDARD, ERROR_PATH_NOT_FOUND},
        {"C:\\top\\a.txt\\*", FILE_NORMAL, FIL_STANDARD, ERROR_PATH_NOT_FOUND},
        {"Q:\\*", FILE_NORMAL, FIL_STANDARD, ERROR_INVALID_DRIVE},
        {"C:\\top\\*", 0x80, FIL_STANDARD, ERROR_INVALID_PARAMETER},
        {"C:\\top\\*", FILE_NORMAL, 7, ERROR_INVALID_LEVEL},
        {"C:\\top\\a|b", FILE_NORMAL, FIL_STANDARD, ERROR_INVALID_NAME},
        {"C:\\..\\..\\*", MUST_HAVE_DIRECTORY | FILE_DIRECTORY, FIL_STANDARD, NO_ERROR},  // the root's folders
    };
    for (const auto& k : cases) {
        // Both variables are written by the call, so each row starts with fresh ones.
        HDIR h = HDIR_CREATE;
        ULONG count = 10;
        APIRET rc = DosFindFirst(k.pattern, &h, k.attrs, buf.data(), static_cast<ULONG>(buf.size()), &count, k.level);
        EXPECT_EQ(rc, k.expect) << k.pattern;
        // Only the last row succeeds. Climbing above the root stays at the root, where top is the
        // only folder and no dot entries come before it.
        if (rc == NO_ERROR) {
            EXPECT_STREQ(reinterpret_cast<FILEFINDBUF3*>(buf.data())->achName, "top");
            EXPECT_EQ(DosFindClose(h), NO_ERROR);
        } else {
            EXPECT_EQ(count, 0u);
            EXPECT_EQ(h, HDIR_CREATE);  // no handle is left behind
        }
    }
    ULONG count = 1;
    EXPECT_EQ(DosFindNext(0x12345678, buf.data(), 1024, &count), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFindClose(0x12345678), ERROR_INVALID_HANDLE);
    EXPECT_EQ(count, 0u);
    HDIR h = HDIR_CREATE;
    // The failed DosFindNext above set count to zero, so it must be raised again before a new
    // search.
    count = 1;
    ASSERT_EQ(DosFindFirst("C:\\top\\*", &h, FILE_NORMAL, buf.data(), 1024, &count, FIL_STANDARD), NO_ERROR);
    ASSERT_EQ(DosFindClose(h), NO_ERROR);
    // Closing ends the handle for good: both a further fetch and a second close are refused.
    EXPECT_EQ(DosFindNext(h, buf.data(), 1024, &count), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosFindClose(h), ERROR_INVALID_HANDLE);
}

// HDIR_SYSTEM goes in and comes back unchanged, so the constant itself serves for the next fetch
// and for the close.
TEST_F(Search, SystemHandleNeedsNoAllocation) {
    std::vector<char> buf(1024);
    HDIR h = HDIR_SYSTEM;
    ULONG count = 1;
    ASSERT_EQ(DosFindFirst("C:\\top\\*.log", &h, FILE_NORMAL, buf.data(), 1024, &count, FIL_STANDARD), NO_ERROR);
    EXPECT_EQ(h, HDIR_SYSTEM);
    EXPECT_STREQ(reinterpret_cast<FILEFINDBUF3*>(buf.data())->achName, "c.log");
    // Only c.log matches, and the first call already delivered it.
    EXPECT_EQ(DosFindNext(HDIR_SYSTEM, buf.data(), 1024, &count), ERROR_NO_MORE_FILES);
    EXPECT_EQ(DosFindClose(HDIR_SYSTEM), NO_ERROR);
}

}  // namespace
