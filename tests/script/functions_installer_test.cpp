// The installer's own script functions, called as a script would call them.
#include "tests/script/functions_fixture.h"

#include "tests/installer/payload_fixture.h"
#include "installer/install_state.h"
#include "installer/placeholders.h"
#include "installer/settings.h"
#include "installer/variables.h"
#include "script/installer_functions.h"
#include "toolkit/platform/dos/dos.h"

#include <cstring>
#include <sys/resource.h>

namespace functions_test {
namespace {

using trellis_test::shown_messages;

TEST_F(ScriptFunctions, SetWindowNamesThePageAndLeavesTheResultAsItCame) {
    HWND page = frame();
    // Uses call rather than value, which would fail on a result that is not a text.
    Call c = call("inst_setwindow", {decimal(page)});
    EXPECT_EQ(c.rc, SCRIPT_CALL_OK);
    EXPECT_EQ(c.result.kind, SCRIPT_RESULT_NONE_SET);
    EXPECT_EQ(static_cast<HWND>(page_window), page);
}

TEST_F(ScriptFunctions, SetSliderNamesTheProgressWindows) {
    // Neither window is packed into a page; the function only has to remember the handles.
    HWND bar = tl_percent_new(1), text = tl_text_new("", 2);
    EXPECT_EQ(value("inst_setslider", {decimal(bar), decimal(text)}), "");
    EXPECT_EQ(progress_bar, bar);
    EXPECT_EQ(progress_text, text);
}

TEST_F(ScriptFunctions, UpdateEntrySetsBothPathsAndTheFolderName) {
    EXPECT_EQ(value("inst_updateentry", {"D:\\APPS\\EDITOR"}), "");
    EXPECT_STREQ(user_path, "D:\\APPS\\EDITOR");
    EXPECT_STREQ(install_path, "D:\\APPS\\EDITOR");
    // The folder name is the last part of the path.
    EXPECT_STREQ(folder_name, "EDITOR");
}

TEST_F(ScriptFunctions, SetDirSetsOnlyTheUserPathAndHasNoValue) {
    // A value of its own, so the check below would notice inst_setdir writing to the install path
    // too.
    set_install_path("C:\\KEEP");
    Call c = call("inst_setdir", {"E:\\TOOLS\\NEW"});
    EXPECT_EQ(c.rc, SCRIPT_CALL_OK);
    EXPECT_EQ(c.result.kind, SCRIPT_RESULT_NO_VALUE);
    EXPECT_STREQ(user_path, "E:\\TOOLS\\NEW");
    EXPECT_STREQ(install_path, "C:\\KEEP");
    EXPECT_STREQ(folder_name, "NEW");
}

// Paths that do not fit their buffers are refused whole, with a message.
TEST_F(ScriptFunctions, PathsTooLongForTheirBuffersAreRefusedNotCut) {
    struct Case {
        const char* function;
        // Length of the whole path, including the three characters of "C:\".
        std::size_t length;
        bool taken;
    };
    // Each function is tried at the longest path it takes, at one character more, and far beyond.
    // inst_updateentry is bound by the install path's limit, inst_setdir by the user path's
    // buffer, where sizeof less 1 leaves room for the terminating null.
    const Case cases[] = {
        {"inst_updateentry", PATH_MAX_CHARS, true},
        {"inst_updateentry", PATH_MAX_CHARS + 1, false},  // install_path holds 259
        {"inst_setdir", sizeof user_path - 1, true},
        {"inst_setdir", sizeof user_path, false},
        {"inst_updateentry", 100000, false},
        {"inst_setdir", 100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.length));
        // Both paths are reset for every case, so a path accepted in one case cannot be mistaken
        // for a change in the next.
        set_user_path("C:\\BEFORE");
        set_install_path("C:\\BEFORE");
        shown_messages().clear();
        // Length 100000 gives "C:\" and 99997 letters.
        std::string path = "C:\\" + std::string(c.length - 3, 'P');
        Call r = call(c.function, {path});
        EXPECT_EQ(r.rc, SCRIPT_CALL_OK);
        if (c.taken) {
            EXPECT_EQ(user_path, path);
            EXPECT_TRUE(shown_messages().empty());
        } else {
            EXPECT_STREQ(user_path, "C:\\BEFORE");
            // Both must be untouched: inst_updateentry may not set one path and then give up on
            // the other.
            EXPECT_STREQ(install_path, "C:\\BEFORE");
            ASSERT_EQ(shown_messages().size(), 1u);
            EXPECT_NE(shown_messages()[0].text.find("too long"), std::string::npos);
        }
    }
}

TEST_F(ScriptFunctions, VariablesOutliveTheScriptAndIgnoreLetterCase) {
    EXPECT_EQ(value("inst_findvar", {"never"}), "");
    EXPECT_EQ(value("inst_savevar", {"Target", "C:\\APPS"}), "");
    EXPECT_EQ(value("inst_findvar", {"TARGET"}), "C:\\APPS");
    EXPECT_EQ(value("inst_savevar", {"target", ""}), "");
    EXPECT_EQ(value("inst_findvar", {"Target"}), "");
    // Asked of the store directly, because inst_findvar answers with an empty text both for an
    // empty value and for a missing variable.
    EXPECT_NE(find_variable("TARGET"), nullptr) << "an empty value is still a variable";
    EXPECT_EQ(value("inst_removevar", {"TaRgEt"}), "");
    EXPECT_EQ(find_variable("target"), nullptr);
    EXPECT_EQ(value("inst_removevar", {"never"}), "");
    std::string big(100000, 'v');
    // An odd letter in the middle makes a copy with misplaced or repeated pieces differ, which a
    // run of equal letters would not show.
    big[50000] = 'X';
    value("inst_savevar", {"big", big});
    EXPECT_EQ(value("inst_findvar", {"BIG"}), big) << "results of any length come back whole";
    // Both omitted arguments arrive as null pointers with length 0, so the variable is stored
    // under the empty name.
    value("inst_savevar", {std::nullopt, std::nullopt});
    EXPECT_NE(find_variable(""), nullptr) << "omitted arguments are empty texts";
}

TEST_F(ScriptFunctions, SaveVarReportsAStoreOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer ends the process on a failed allocation instead of returning null";
#else
    // Runs in the child process of EXPECT_EXIT, so neither the memory limit nor the exit touches
    // the other tests.
    auto save_beyond_the_limit = [] {
        // 512u << 20 is 536,870,912 bytes, while the value below claims 0xF0000000, or
        // 4,026,531,840, so its allocation has to fail.
        rlimit limit{512u << 20, 512u << 20};
        setrlimit(RLIMIT_AS, &limit);
        // The interpreter's length of the value is what the store allocates for.
        ScriptArg args[] = {{"huge", 4}, {"x", 0xF0000000u}};
        ScriptResult r;
        // Goes to the table entry directly, since call would take the length from a real string.
        // Only one character stands behind the claimed length, so the store must give up before it
        // copies.
        unsigned long rc = entry("inst_savevar")("inst_savevar", 2, args, &r);
        bool reported = shown_messages().size() == 1 && shown_messages()[0].text.find("\"huge\"") != std::string::npos;
        // Exit code 7 stands for all three conditions together: the call succeeded, one message
        // named the variable, and nothing was stored. _Exit leaves at once, without running
        // destructors or exit handlers.
        std::_Exit(rc == SCRIPT_CALL_OK && reported && !find_variable("huge") ? 7 : 1);
    };
    // The text is matched against what the child writes to standard error.
    EXPECT_EXIT(save_beyond_the_limit(), ::testing::ExitedWithCode(7), "Not enough memory");
#endif
}

TEST_F(ScriptFunctions, MesgShowsTheTextUnchangedUnderTheTitle) {
    // Static, so the pointer put in the global settings stays valid for as long as they hold it.
    static char title[] = "Tool Setup";
    installer_settings.title = title;
    shown_messages().clear();
    // The percent signs would be expanded or lost if the text were used as a format string.
    EXPECT_EQ(value("inst_mesg", {"100% done, %s %d"}), "");
    ASSERT_EQ(shown_messages().size(), 1u);
    EXPECT_EQ(shown_messages()[0].title, "Tool Setup");
    EXPECT_EQ(shown_messages()[0].flags, INSTALLER_MB_INFO);
    EXPECT_EQ(shown_messages()[0].text, "100% done, %s %d");
    // The settings are global and outlast this test, so the title is taken out again.
    installer_settings.title = nullptr;
}

TEST_F(ScriptFunctions, QueryCheckIsOneForEveryStateButUnchecked) {
    HWND page = frame();
    HWND check = tl_checkbox_new("Icons", 3);
    tl_box_pack_start(page, check, 100, 20, 0, 0, 0);
    // A page makes its check box three-state through its style (BS_AUTO3STATE in the
    // primary style bits).
    value("tl_window_set_style", {decimal(check), "6", "15"});
    for (int state : {0, 1, 2}) {
        tl_checkbox_set(check, state);
        // Has to hold first: if the control turned 2 into 1, the check below would pass without
        // testing the third state.
        ASSERT_EQ(tl_checkbox_get(check), state) << "the control keeps the third state";
        EXPECT_EQ(value("inst_querycheck", {decimal(check)}), state ? "1" : "0") << state;
    }
}

TEST_F(ScriptFunctions, QueryTextReadsTheWindowOrItsBuddy) {
    HWND entry = tl_entryfield_new("C:\\APPS", 1);
    EXPECT_EQ(value("inst_querytext", {decimal(entry)}), "C:\\APPS");
    // A group box keeps its text in another window, the buddy, so this takes a different path from
    // the entry field.
    HWND group = tl_groupbox_new(BOXVERT, 0, "Options");
    EXPECT_EQ(value("inst_querytext", {decimal(group)}), "Options");
    HWND empty = tl_text_new("", 2);
    EXPECT_EQ(value("inst_querytext", {decimal(empty)}), "");
    std::string longer(100000, 'q');
    HWND text = tl_text_new(longer.c_str(), 3);
    EXPECT_EQ(value("inst_querytext", {decimal(text)}), longer);
}

TEST_F(ScriptFunctions, BitOrCombinesEveryArgument) {
    struct Case {
        std::vector<Arg> args;
        const char* expected;
    };
    // The cases cover plain bits (1, 2 and 8 give 11), the top bit kept as an unsigned 32-bit
    // number (-1 gives 4294967295), non-numeric and omitted arguments counted as 0, and ten
    // arguments. In the last, nine 3s and a 16 give 19, where adding would give 43.
    const Case cases[] = {
        {{"1", "2", "8"}, "11"},
        {{}, "0"},
        {{"67108866", "1"}, "67108867"},
        {{"-1", "0"}, "4294967295"},
        {{"2147483648", "1"}, "2147483649"},
        {{"abc", std::nullopt, "4"}, "4"},
        {{"3", "3", "3", "3", "3", "3", "3", "3", "3", "16"}, "19"},
    };
    for (const Case& c : cases) EXPECT_EQ(value("inst_bitor", c.args), c.expected);
}

TEST_F(ScriptFunctions, PackagesWithOneInstallablePackageChoosesItWithoutAsking) {
    installer_settings.package_count = 2;
    // Cleared first, so the 1 found afterwards must come from the call.
    package_selected[0] = 0;
    shown_messages().clear();
    int before = windows_alive();
    EXPECT_EQ(value("inst_packages", {}), "1");
    EXPECT_EQ(package_selected[0], 1u);
    EXPECT_EQ(windows_alive(), before) << "no dialog";
    EXPECT_TRUE(shown_messages().empty());
    // Put back because the package count is global and would carry over into later tests.
    installer_settings.package_count = 0;
}

TEST_F(ScriptFunctions, ExitEndsTheInstallerWithZero) {
    // Runs in a child process, since the function ends the process it is called in.
    EXPECT_EXIT(call("inst_exit", {"ignored"}), ::testing::ExitedWithCode(0), "");
}

TEST_F(ScriptFunctions, SetButtonOfZeroConnectsNothingAndReturns) {
    EXPECT_EQ(value("inst_setbutton", {"0", "page2.cmd"}), "");
    // An omitted handle must act like "0": the call returns at once, with no button to wait for.
    EXPECT_EQ(value("inst_setbutton", {std::nullopt, "page2.cmd"}), "");
}

TEST_F(ScriptFunctions, RebootWithoutTheDeviceLetsTheScriptGoOn) {
    Call c = call("inst_reboot", {});
    EXPECT_EQ(c.rc, SCRIPT_CALL_OK);
    EXPECT_EQ(c.result.text, "");
}

TEST_F(ScriptFunctions, RestoreBeforeAnySaveMovesToTheOriginWithNoSize) {
    HWND page = frame();
    EXPECT_EQ(value("inst_restore_pos", {decimal(page)}), "");
    // frame() had put the window at 20,20 with 400x300, so the zeros come from the restore.
    EXPECT_EQ(place_of(page), "0,0 0x0");
}

TEST_F(ScriptFunctions, SavedPositionCarriesToTheNextPage) {
    HWND first = frame("First");
    // Differs from the place frame() gives every window, so the second page can only get these
    // numbers from the saved position.
    tl_window_set_pos_size(first, 70, 80, 420, 310);
    EXPECT_EQ(value("inst_save_pos", {decimal(first)}), "");
    HWND second = frame("Second");
    EXPECT_EQ(value("inst_restore_pos", {decimal(second)}), "");
    EXPECT_EQ(place_of(second), "70,80 420x310");
    EXPECT_TRUE(WinIsWindowVisible(second));
}

std::string current_directory() {
    // Drives count from 1, so 3 becomes 'A' + 3 - 1, which is 'C'.
    ULONG disk = 0, map = 0;
    DosQueryCurrentDisk(&disk, &map);
    BYTE dir[300] = "";
    ULONG size = sizeof dir;
    // Drive 0 means the current one. The directory comes back without drive letter or leading
    // backslash, which is why the return line adds them.
    DosQueryCurrentDir(0, dir, &size);
    return std::string(1, static_cast<char>('A' + disk - 1)) + ":\\" + reinterpret_cast<char*>(dir);
}

TEST_F(ScriptFunctions, ChdirChangesDriveAndDirectory) {
    ASSERT_EQ(DosCreateDir("C:\\WORK", nullptr), NO_ERROR);
    ASSERT_EQ(DosCreateDir("D:\\DATA", nullptr), NO_ERROR);
    ASSERT_EQ(DosCreateDir("D:\\OTHER", nullptr), NO_ERROR);
    EXPECT_EQ(value("inst_chdir", {"c:\\WORK"}), "");
    EXPECT_EQ(current_directory(), "C:\\WORK");
    // Typed in small letters, yet the directory reads back as it was created, "D:\DATA".
    EXPECT_EQ(value("inst_chdir", {"d:\\data"}), "");
    EXPECT_EQ(current_directory(), "D:\\DATA");
    // Without a drive letter only the current drive's directory moves.
    EXPECT_EQ(value("inst_chdir", {"\\OTHER"}), "");
    // \OTHER was created on D: only, so arriving there shows that the current drive was kept.
    EXPECT_EQ(current_directory(), "D:\\OTHER");
    // Failures are ignored and change nothing.
    EXPECT_EQ(value("inst_chdir", {"\\MISSING"}), "");
    EXPECT_EQ(value("inst_chdir", {""}), "");
    EXPECT_EQ(value("inst_chdir", {std::string(100000, 'z')}), "");
    // One check covers the three failed calls above: a missing directory, an empty text and a path
    // of 100,000 characters.
    EXPECT_EQ(current_directory(), "D:\\OTHER");
}

}  // namespace
}  // namespace functions_test
