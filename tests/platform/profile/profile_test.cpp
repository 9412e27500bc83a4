// The user and system profiles: values, defaults, lists, deletion, and files edited by hand.
#include "tests/support/test_support.h"
#include "toolkit/platform/dos/dos.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::write_file;

namespace {

class Profiles : public ::testing::Test {
protected:
    // The members are built before this body runs, so the file layer and the profiles are reset
    // with the new drive already in place, and nothing a former test wrote is still known.
    Profiles() : drives_("C") {
        dos_reset_for_tests();
        prf_reset_for_tests();
    }
    // Reads a string the way a program would, with a buffer of cb bytes, and returns what came
    // back without the closing zero. The buffer is filled with 0x7F first, so that bytes the call
    // counts but does not write show up in the result.
    std::string query(HINI h, PCSZ app, PCSZ key, PCSZ def = "none", ULONG cb = 1024, ULONG* len = nullptr) {
        std::string buf(cb, '\x7f');
        ULONG n = PrfQueryProfileString(h, app, key, def, buf.data(), cb);
        if (len) *len = n;
        // The length returned includes the closing zero: "v2" gives 3, of which 2 are kept. A
        // length of 0 gives an empty string, where n - 1 would wrap round to a huge number.
        return buf.substr(0, n ? n - 1 : 0);
    }
    trellis_test::TestDrives drives_;
};

TEST_F(Profiles, WritesAndReadsTheToolkitKeys) {
    struct Case {
        HINI hini;
        const char* app;
        const char* key;
        const char* value;
    } cases[] = {
        {HINI_USERPROFILE, "WPURLDEFAULTSETTINGS", "DefaultWorkingDir", "C:\\Programs\\Browser"},
        {HINI_USERPROFILE, "WPURLDEFAULTSETTINGS", "DefaultBrowserExe", "C:\\Programs\\Browser\\browse.exe"},
        {HINI_SYSTEMPROFILE, "PM_SPOOLER", "PRINTER", "PRINTER1;"},
        {HINI_SYSTEMPROFILE, "PM_SPOOLER_PRINTER", "PRINTER1", "LPT1;;;"},
    };
    // Everything is written before anything is read, so a later write that spoiled an earlier
    // value would be noticed.
    for (const auto& k : cases) ASSERT_TRUE(PrfWriteProfileString(k.hini, k.app, k.key, k.value)) << k.key;
    for (const auto& k : cases) {
        ULONG len = 0;
        EXPECT_EQ(query(k.hini, k.app, k.key, "", 1024, &len), k.value);
        EXPECT_EQ(len, std::strlen(k.value) + 1);
        EXPECT_EQ(query(HINI_PROFILE, k.app, k.key), k.value);  // both profiles together
        // Applications and keys ignore case.
        std::string app = k.app, key = k.key;
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char can hold.
        for (char& c : app) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(query(k.hini, app.c_str(), key.c_str()), k.value);
    }
    // They are kept as text on the boot drive, each in its own profile.
    const std::string user = read_file(drives_.host('C') / "OS2" / "OS2.INI");
    const std::string sys = read_file(drives_.host('C') / "OS2" / "OS2SYS.INI");
    // Backslashes are doubled in the file and lines end in CR LF; the single ones come back when
    // the value is read.
    EXPECT_NE(user.find("[WPURLDEFAULTSETTINGS]\r\nDefaultWorkingDir=C:\\\\Programs\\\\Browser\r\n"), std::string::npos);
    EXPECT_NE(sys.find("PRINTER=PRINTER1;"), std::string::npos);
    EXPECT_EQ(user.find("PM_SPOOLER"), std::string::npos);
    EXPECT_EQ(query(HINI_USERPROFILE, "PM_SPOOLER", "PRINTER"), "none");
}

// Every disk step of a write can fail, as a cut of the power would stop it: the profile then
// holds the old value whole, never half a file, and once the steps pass, the new one.
TEST_F(Profiles, AWriteCutAtAnyDiskStepLeavesTheOldProfileWhole) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Key", "old"));
    // The lambda below captures nothing, so what it works on has to be static. The list is emptied
    // by hand because a static keeps its contents from one run to the next.
    static int steps_left;
    static std::vector<std::string> calls;
    calls.clear();
    auto cut_after_the_steps_left = [](const char* call, const std::string&) -> APIRET {
        calls.push_back(call);
        // With two steps allowed, the counter passes 2 and 1 and fails at 0. It then goes
        // negative, so each later step fails too, as after a real cut.
        return steps_left-- > 0 ? NO_ERROR : ERROR_WRITE_FAULT;
    };
    bool written = false;
    // Each round lets one more step pass until the write succeeds. The limit of 50 only ends the
    // loop when that never happens, which the check after it reports.
    for (int allowed = 0; allowed < 50 && !written; ++allowed) {
        SCOPED_TRACE(allowed);
        steps_left = allowed;
        dos_disk_step_hook = cut_after_the_steps_left;
        written = PrfWriteProfileString(HINI_USERPROFILE, "App", "Key", "new") == TRUE;
        // Taken off before anything is read, so the checks themselves are not cut.
        dos_disk_step_hook = nullptr;
        // The answer of the profile and the bytes of the file are both compared: a failed write
        // must not leave the new value in one of them alone.
        EXPECT_EQ(query(HINI_USERPROFILE, "App", "Key"), written ? "new" : "old");
        std::string text = read_file(drives_.host('C') / "OS2" / "OS2.INI");
        EXPECT_EQ(text, written ? "[App]\r\nKey=new\r\n" : "[App]\r\nKey=old\r\n");
    }
    EXPECT_TRUE(written);
    // The write went through the steps that make it safe.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DosWrite"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DosResetBuffer"), calls.end());
    // The list holds the calls of all rounds together, so these checks show that each step was
    // taken, not in which order.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "dos_replace_file"), calls.end());
}

TEST_F(Profiles, HandWrittenFilesAreRead) {
    // The folder is made by hand because no profile has been written yet. The file that goes in
    // has a comment line and ends its lines in LF alone, unlike what the profile writes itself.
    fs::create_directories(drives_.host('C') / "OS2");
    write_file(drives_.host('C') / "OS2" / "OS2SYS.INI",
               "; set by the test\n[PM_SPOOLER]\nPRINTER=LASER;\nQUEUE=Q1\n[PM_SPOOLER_PRINTER]\nLASER=x\n");
    EXPECT_EQ(query(HINI_PROFILE, "PM_SPOOLER", "PRINTER"), "LASER;");
    // "LASER;" is not a number, so the default comes back, just as for a missing key.
    EXPECT_EQ(PrfQueryProfileInt(HINI_SYSTEMPROFILE, "PM_SPOOLER", "PRINTER", -5), -5);
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "Numbers", "n", "42"));
    EXPECT_EQ(PrfQueryProfileInt(HINI_SYSTEMPROFILE, "numbers", "N", 0), 42);
    // The user profile wins where both have a key.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "PM_SPOOLER", "PRINTER", "MINE;"));
    EXPECT_EQ(query(HINI_PROFILE, "PM_SPOOLER", "PRINTER"), "MINE;");
    EXPECT_EQ(query(HINI_SYSTEMPROFILE, "PM_SPOOLER", "PRINTER"), "LASER;");
}

TEST_F(Profiles, ListsDeletesAndTruncates) {
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App1", "k1", "v1"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App1", "k2", "v2"));
    // The value holds a line end, "=" and brackets, which would start a new line, key or section
    // if they went into the text as they are.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App2", "k", "line\r\nwith = and [brackets]"));
    ULONG len = 0;
    // Without a key the names are listed, each closed by a zero, with one more zero at the end: 3
    // + 3 + 1 = 7. The length 6 is given to std::string because it would otherwise stop at the
    // first zero.
    EXPECT_EQ(query(HINI_USERPROFILE, "App1", nullptr, "", 1024, &len), std::string("k1\0k2\0", 6));
    EXPECT_EQ(len, 7u);
    EXPECT_EQ(query(HINI_USERPROFILE, nullptr, nullptr, "", 1024), std::string("App1\0App2\0", 10));
    EXPECT_EQ(query(HINI_USERPROFILE, "App2", "k"), "line\r\nwith = and [brackets]");
    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "App1", "k2", &size));
    EXPECT_EQ(size, 3u);
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "App1", "none", &size));
    // A short buffer gets the start, still terminated.
    EXPECT_EQ(query(HINI_USERPROFILE, "App2", "k", "", 5, &len), "line");
    // The count is what went into the buffer, four characters and the zero, not the length of the
    // whole value.
    EXPECT_EQ(len, 5u);
    // A null value deletes one key; further down a null key deletes the whole application, which
    // then leaves the list of names too.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App1", "k1", nullptr));
    EXPECT_EQ(query(HINI_USERPROFILE, "App1", "k1"), "none");
    EXPECT_EQ(query(HINI_USERPROFILE, "App1", "k2"), "v2");
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App1", nullptr, nullptr));
    EXPECT_EQ(query(HINI_USERPROFILE, "App1", "k2"), "none");
    EXPECT_EQ(query(HINI_USERPROFILE, nullptr, nullptr, "", 1024), std::string("App2\0", 5));
    // A null default stands for an empty string.
    EXPECT_EQ(query(HINI_USERPROFILE, "Missing", "k", nullptr), "");
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, nullptr, "k", "v"));
    EXPECT_FALSE(PrfWriteProfileString(0x1234, "a", "k", "v"));
}

TEST_F(Profiles, OwnProfileFiles) {
    // The file need not exist to be opened, but its folder must, as the last line of the test
    // shows.
    HINI h = PrfOpenProfile(0, "C:\\my.ini");
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(PrfWriteProfileString(h, "Mine", "key", "value"));
    EXPECT_EQ(query(h, "Mine", "key"), "value");
    // HINI_PROFILE joins the user and the system profile only; a file opened by a program is
    // reached through its own handle.
    EXPECT_EQ(query(HINI_PROFILE, "Mine", "key"), "none");
    EXPECT_TRUE(fs::exists(drives_.host('C') / "my.ini"));
    EXPECT_TRUE(PrfCloseProfile(h));
    EXPECT_FALSE(PrfCloseProfile(h));
    // A closed handle finds nothing, so the query falls back to its default.
    EXPECT_EQ(query(h, "Mine", "key"), "none");
    EXPECT_EQ(PrfOpenProfile(0, "C:\\..\\..\\..\\tmp\\x\\y.ini"), 0u);  // its folder does not exist on C:
}

}  // namespace
