/*
 * Checks literal text replacement, the placeholder expansion and the folder name taken from a
 * path. Results come back as heap strings, which take turns into plain values for the case tables.
 * The expansion and folder tests work through process-wide variables such as install_path and
 * folder_name, so what one step stores is still there for the next.
 */
#include "installer/placeholders.h"
#include "installer/settings.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Takes ownership of the result: the text is copied before the buffer is freed. Null becomes
// "(refused)", so a refusal compares like any other text.
std::string take(char* p) {
    if (!p) return "(refused)";
    std::string s(p);
    std::free(p);
    return s;
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlap) {
    struct Case { const char* text; const char* pattern; const char* with; const char* result; };
    const Case cases[] = {
        {"USERDIR\\app.ini", "USERDIR", "D:\\Users\\Me", "D:\\Users\\Me\\app.ini"},
        {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "aab", "aaba"},          // the replacement is not searched again
        {"userdir\\x", "USERDIR", "D:", "userdir\\x"},  // case matters
        {"abc", "", "X", "abc"},               // an empty pattern copies
        {"", "a", "b", ""},
        {"xAx", "A", "", "xx"},
    };
    for (const auto& c : cases) EXPECT_EQ(take(replace_all(c.text, c.pattern, c.with)), c.result) << c.text;
}

TEST(ReplaceAll, RefusesResultsBeyondTheLimit) {
    // No "b" occurs in either text, so length alone decides: 4095 characters pass, 4096 are
    // refused.
    std::string fits(4095, 'a'), over(4096, 'a');
    EXPECT_EQ(take(replace_all(fits.c_str(), "b", "c")), fits);
    EXPECT_EQ(take(replace_all(over.c_str(), "b", "c")), "(refused)");
    // The input is within the limit, but 2048 doubled is 4096, one character too many.
    std::string grows(2048, 'a');  // each "a" becomes two characters
    EXPECT_EQ(take(replace_all(grows.c_str(), "a", "bb")), "(refused)");
}

TEST(ExpandPlaceholders, ReplacesTheFiveInOrder) {
    std::strcpy(install_path, "D:\\APPS\\TOOL");
    std::strcpy(user_path, "E:\\HOME");
    boot_drive = 'C';
    struct Case { const char* text; const char* result; };
    const Case cases[] = {
        {"%INSTALLPATH%\\TOOL.EXE", "D:\\APPS\\TOOL\\TOOL.EXE"},
        {"%BOOTDRIVE%:\\", "C:\\"},
        {"a%VERSION%b%ANYSTRING%c", "abc"},
        {"%installpath%", "%installpath%"},
        {"%USERPATH%;%INSTALLPATH%", "E:\\HOME;D:\\APPS\\TOOL"},
    };
    for (const auto& c : cases) EXPECT_EQ(take(expand_placeholders(c.text)), c.result) << c.text;

    // A value from an earlier step is expanded again by a later one.
    std::strcpy(install_path, "X:\\%USERPATH%");
    EXPECT_EQ(take(expand_placeholders("%INSTALLPATH%")), "X:\\E:\\HOME");
    std::strcpy(user_path, "%INSTALLPATH%");
    EXPECT_EQ(take(expand_placeholders("%USERPATH%")), "%INSTALLPATH%");  // earlier steps are not rerun
}

TEST(FolderName, TakesTheLastComponentOrKeepsThePrevious) {
    // A bare root has no last component, so this sees the starting value. It holds only while
    // nothing earlier in the process has set a folder name.
    set_folder_name("D:\\");
    EXPECT_STREQ(folder_name, "path");
    struct Case { const char* path; const char* name; };
    const Case cases[] = {
        {"C:\\APPS\\TOOL", "TOOL"}, {"D:\\", "TOOL"}, {"BARE", "TOOL"},
        {"E:/x/New Dir", "New Dir"}, {"", "New Dir"},
    };
    // The order of the cases matters: "D:\\" and "BARE" expect the TOOL left by the first one.
    for (const auto& c : cases) {
        set_folder_name(c.path);
        EXPECT_STREQ(folder_name, c.name) << c.path;
    }
}

}  // namespace
