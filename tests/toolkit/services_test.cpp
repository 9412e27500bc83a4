// The desktop services: clipboard text through a real entry field, the environment record,
// the home directory and the browser launch with a small script as the browser.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include "tests/toolkit/fixture.h"
#include "tests/support/test_support.h"
#include "toolkit/widgets/services.h"

using namespace tltest;
namespace fs = std::filesystem;

namespace {

// Each test feeds a desktop service a known input and checks the result at the far end: in an
// entry field, in a filled record, or in a file written by a script that plays the browser. The
// fixture's drives give each drive letter a host directory, so a test writes a file on the host
// and the toolkit finds it under a path such as C:\WEB. Tables of cases exercise the helper
// functions first, and the public call that builds on them follows.
class Services : public Toolkit {
protected:
    trellis_test::TestDrives drives;
};

// Takes ownership of the text and frees it after copying, so each result may be passed here once.
// A null becomes "(none)", which fails a comparison with a readable message.
std::string take(char* s) {
    std::string out = s ? s : "(none)";
    std::free(s);
    return out;
}

}  // namespace

TEST_F(Services, ClipboardTextRoundTripsThroughAnEntryFieldsPaste) {
    // The length 13 is the 12 characters and their terminator.
    EXPECT_NE(tl_clipboard_set_text("pasted words", 13), 0);
    EXPECT_EQ(take(tl_clipboard_get_text()), "pasted words");

    HWND frame = window(300, 60);
    HWND entry = tl_entryfield_new("", 50);
    tl_box_pack_start(frame, entry, 200, 24, 0, 0, 0);
    size_client(frame, 300, 61);
    WinSetFocus(HWND_DESKTOP, entry);
    // The paste message makes the control read the clipboard itself, so this proves the text is
    // there for other windows and not just for the toolkit's own getter.
    WinSendMsg(entry, EM_PASTE, 0, 0);
    pump();
    EXPECT_EQ(text_of(entry), "pasted words");

    // The copy is terminated by us whether or not the length counts a terminator.
    const char unterminated[] = {'a', 'b', 'c', 'd'};
    // Only three of the four characters are offered and no terminator follows them, so the d must
    // not appear.
    tl_clipboard_set_text(unterminated, 3);
    EXPECT_EQ(take(tl_clipboard_get_text()), "abc");
    // The 12 bytes include the hidden part, but a reader of C strings stops at the first zero.
    tl_clipboard_set_text("with\0hidden", 12);
    EXPECT_EQ(take(tl_clipboard_get_text()), "with");

    // Ten mebibytes show that long text is not cut. The pointer is checked before strlen touches
    // it.
    std::string big(10 * 1024 * 1024, 'x');
    tl_clipboard_set_text(big.c_str(), (int)big.size() + 1);
    char* back = tl_clipboard_get_text();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::strlen(back), big.size());
    std::free(back);

    // A null text empties the clipboard even with a length that is not 0.
    tl_clipboard_set_text(nullptr, 5);
    EXPECT_EQ(tl_clipboard_get_text(), nullptr) << "emptied";
}

TEST_F(Services, TheEnvironmentRecordMapsTheSystemVersion) {
    struct Case { ULONG major, minor; const char* name; USHORT vmaj, vmin; };
    // From 20.30 up the minor number splits into its digits, so 45 becomes Warp 4.5 and 30 becomes
    // Warp 3.0. 20.10 is 2.1, while 20.20 and a major of 10 come out as 2.0.
    const Case cases[] = {{20, 45, "Warp", 4, 5}, {20, 40, "Warp", 4, 0}, {20, 30, "Warp", 3, 0},
                          {20, 10, "OS/2", 2, 1}, {20, 0, "OS/2", 2, 0},  {20, 20, "OS/2", 2, 0},
                          {10, 45, "OS/2", 2, 0}};
    for (const Case& c : cases) {
        // A fresh record for each case keeps a field that was not filled from passing with the
        // value of the case before.
        TL_ENV env{};
        tl::describe_version(c.major, c.minor, &env);
        EXPECT_STREQ(env.os_name, c.name) << c.major << "." << c.minor;
        EXPECT_EQ(env.major_version, c.vmaj) << c.major << "." << c.minor;
        EXPECT_EQ(env.minor_version, c.vmin) << c.major << "." << c.minor;
    }

    // The level holds the major number in the upper 16 bits and the minor in the lower: 14.104 is
    // 14 * 65536 + 104 = 917608.
    struct Kernel { const char* what; std::string data; ULONG level; };
    // The number is read between the colon and the closing marker. A missing minor counts as 0, a
    // missing opening marker makes the whole level 0, and of two pairs the later one wins.
    const Kernel kernels[] = {
        {"vendor word and version", std::string(300, 'k') + "@#IBM:14.104#@ kernel tail", (14u << 16) | 104},
        {"no minor", "xx@#Vendor:9#@", 9u << 16},
        {"no markers", std::string(500, 'z'), 0},
        {"only the closing marker", "abc 14.1 #@", 0},
        {"the last pair counts", "@#A:1.1#@ ... @#B:2.2#@", (2u << 16) | 2},
        {"empty", "", 0}};
    for (const Kernel& k : kernels) EXPECT_EQ(tl::kernel_build_level(k.data), k.level) << k.what;

    // The real record: the platform reports 20.45; the kernel file gives the build.
    trellis_test::write_file(drives.host('C') / "OS2KRNL", std::string(1000, '\x90') + "@#IBM:14.104#@" + std::string(100, '\0'));
    TL_ENV env{};
    ASSERT_EQ(tl_environment_query(&env), &env);
    EXPECT_STREQ(env.os_name, "Warp");
    EXPECT_EQ(env.major_version, 4);
    EXPECT_EQ(env.minor_version, 5);
    EXPECT_EQ(env.major_build, 14);
    EXPECT_EQ(env.minor_build, 104);
    EXPECT_EQ(env.tl_major_version, 2);
    EXPECT_EQ(env.tl_minor_version, 1);
    EXPECT_EQ(env.tl_sub_version, 0);
    EXPECT_EQ(std::strlen(env.build_time), 8u);
    EXPECT_EQ(env.build_time[2], ':');
    // The compiler's __DATE__ pads a one-digit day with a second blank, and the record must not
    // show it.
    EXPECT_EQ(std::string(env.build_date).find("  "), std::string::npos);
    EXPECT_EQ(tl_environment_query(nullptr), nullptr);
}

TEST_F(Services, TheHomeDirectoryIsADrivePathOrTheRootOfC) {
    struct Case { const char* value; std::string home; };
    // A value counts when it starts with a letter and a colon, and "E:" alone is enough. A host
    // path, a digit before the colon, or no value at all falls back to the root of C.
    const Case cases[] = {{"D:\\USERS\\ANN", "D:\\USERS\\ANN"}, {"/root", "C:\\"}, {nullptr, "C:\\"},
                          {"", "C:\\"}, {"1:\\x", "C:\\"}, {"E:", "E:"}};
    for (const Case& c : cases) EXPECT_EQ(tl::home_from(c.value), c.home) << (c.value ? c.value : "(unset)");
    // A path of 5003 characters is replaced by the root and not shortened, since a shortened path
    // would name some other directory.
    const std::string long_one = "D:\\" + std::string(5000, 'a');
    EXPECT_EQ(tl::home_from(long_one.c_str()), "C:\\");

    setenv("HOME", "/root", 1);
    const char* home = tl_home_dir();
    EXPECT_STREQ(home, "C:\\");
    // The pointers are compared, not the texts: the buffer belongs to the toolkit and callers must
    // not free it.
    EXPECT_EQ(tl_home_dir(), home) << "the same buffer";
}

TEST_F(Services, TheBrowserGetsTheRewrittenUrlAndItsWorkingDirectory) {
    struct Case { const char* program; const char* url; std::string passed; };
    // The URL is rewritten only for a file URL and a program path that ends in a backslash and
    // explore.exe, in upper or lower case. The drive's bar becomes a colon and the first four
    // slashes after it become backslashes, so in the last case the slash before e stays.
    const Case cases[] = {
        {"C:\\TOOLS\\NETSCAPE.EXE", "file://c|/docs/a.html", "file://c|/docs/a.html"},
        {"C:\\IBMWEB\\EXPLORE.EXE", "file://c|/docs/readme.html", "file:///c:\\docs\\readme.html"},
        {"explore.exe", "file://c|/x", "file://c|/x"},  // the name alone is not longer than itself
        {"C:\\WEB\\explore.exe", "http://example.org/a/b", "http://example.org/a/b"},
        {"C:\\WEB\\explore.exe", "FILE://d|/a/b/c/d/e/f/g/h", "file:///d:\\a\\b\\c\\d/e/f/g/h"},
    };
    for (const Case& c : cases) EXPECT_EQ(tl::browser_url(c.program, c.url), c.passed) << c.program << " " << c.url;

    const fs::path c = drives.host('C');
    fs::create_directories(c / "WEB");
    fs::create_directories(c / "START HERE");
    const fs::path record = c / "record.txt";
    // The script writes its directory, each argument in brackets and a closing word. It writes to
    // a second name and renames it at the end, so the record is complete as soon as it exists.
    trellis_test::write_file(c / "WEB" / "explore.exe",
                             "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; echo end; } > \"" +
                                 record.string() + ".part\" && mv \"" + record.string() + ".part\" \"" +
                                 record.string() + "\"\n");
    ::chmod((c / "WEB" / "explore.exe").c_str(), 0755);
    PrfWriteProfileString(HINI_USERPROFILE, "WPURLDEFAULTSETTINGS", "DefaultBrowserExe", "C:\\WEB\\explore.exe");
    PrfWriteProfileString(HINI_USERPROFILE, "WPURLDEFAULTSETTINGS", "DefaultWorkingDir", "C:\\START HERE");
    const fs::path before = fs::current_path();

    // The blank, the semicolon and the command in brackets would each do something if a shell read
    // this line: the URL would split, or a file would appear in the working directory.
    const char* url = "file://c|/docs/a b;$(touch pwned).html";
    EXPECT_GT(tl_browser_open(url), 0);
    EXPECT_EQ(fs::current_path(), before) << "our own directory stays";
    // The browser runs as its own process, so the record can come later than the call's return.
    ASSERT_TRUE(trellis_test::wait_for_file_text(record, "end", 30));
    const std::string seen = trellis_test::read_file(record);
    EXPECT_EQ(seen, (c / "START HERE").string() + "\n[" + tl::browser_url("C:\\WEB\\explore.exe", url) + "]\nend\n")
        << "one argument, the rewritten URL, started in the working directory";
    // The expected URL is written out here, because the comparison above uses browser_url itself
    // and would share its mistakes.
    EXPECT_NE(seen.find("[file:///c:\\docs\\a b;$(touch pwned).html]"), std::string::npos) << seen;
    EXPECT_FALSE(fs::exists(c / "START HERE" / "pwned")) << "no shell saw the URL";

    PrfWriteProfileString(HINI_USERPROFILE, "WPURLDEFAULTSETTINGS", "DefaultBrowserExe", "C:\\WEB\\missing.exe");
    EXPECT_EQ(tl_browser_open("http://example.org"), -1);
    EXPECT_EQ(tl_browser_open(nullptr), -1);
}

// The calls exist so that programs using them link; creating a view gives 0, the calls with a
// result answer -1, and the action call just has to return.
TEST_F(Services, ThereIsNoHtmlView) {
    EXPECT_EQ(tl_html_new(10), 0u);
    EXPECT_EQ(tl_html_raw(0, "<p>"), -1);
    EXPECT_EQ(tl_html_url(0, "http://example.org"), -1);
    tl_html_action(0, 1);
}
