// Real REXX pages in the installer program, started as a separate process, headless, driven
// through TRELLIS_DRIVER. Each case's page1.cmd runs the REXX of the case (from the
// environment), says what it received on standard output, and the driver checks the windows.
#include "tests/support/archive_files.h"
#include "installer/payload_writer.h"
#include "tests/support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::crlf_lines;
using trellis_test::ProgramRun;
using trellis_test::ScratchDir;
using trellis_test::write_file;

namespace {

using Files = trellis_test::NamedTexts;

// The first page runs the case's REXX, handed over in FUNCS_PAGE; the others are the
// case's too (FUNCS_A, FUNCS_B), so one installer serves every case.
const Files& scripts() {
    // Built on the first call and kept, so the archive and the file count that installer() writes
    // come from the same list and cannot disagree. In page1.cmd the "Page Done" window is created
    // only after the case's REXX has run through, so it doubles as the sign that no statement
    // stopped the page. interpret runs the case's text inside page1.cmd itself, and the handle of
    // the page arrives in the variable page.
    static const Files files = {
        {"page1.cmd", crlf_lines({"parse arg page", "interpret value('FUNCS_PAGE',, 'ENVIRONMENT')",
                                  "call tl_window_new HWND_DESKTOP, 'Page Done', 0", "return 0"})},
        {"a.cmd", crlf_lines({"parse arg page", "interpret value('FUNCS_A',, 'ENVIRONMENT')", "return 0"})},
        {"b.cmd", crlf_lines({"parse arg page", "interpret value('FUNCS_B',, 'ENVIRONMENT')", "return 0"})},
        {"licence.txt", "Licence line one.\r\nLicence line two: you may use this.\r\n"},
    };
    return files;
}

// Fixture for cases that run the installer as a child process. The executable is written once and
// shared by the cases of one test process, while the scratch directory with the driver file, drive
// C and the window trees is new for each case. What differs between cases travels only in the
// environment and the driver file.
class Pages : public ::testing::Test {
protected:
    // Returns the path of the shared installer, writing it on the first call. The directory is
    // declared before the path because the initialiser writes into it; it is also destroyed after
    // it. A failed write is reported by EXPECT_TRUE, since ASSERT_TRUE cannot be used in a lambda
    // that returns a value, so the case still goes on to start the program.
    static fs::path installer() {
        static ScratchDir dir;
        static const fs::path exe = [] {
            PayloadSettings s;
            s.application = "Funcs";
            s.version = "1.0";
            s.title = "Funcs Setup";
            s.default_path = "C:\\APPS\\FUNCS";
            std::vector<PayloadPackage> packages(1);
            packages[0].description = "Installer";
            // The count has to match the number of entries in the archive, so it is taken from
            // scripts() and follows when a script is added there.
            packages[0].file_count = static_cast<std::uint32_t>(scripts().size());
            packages[0].archive = trellis_test::ace_archive_of(scripts());
            fs::path out = dir.path() / "setup.exe";
            std::string error;
            EXPECT_TRUE(write_installer(TRELLIS_SETUP_PATH, out.string(), s, packages, &error)) << error;
            return out;
        }();
        return exe;
    }

    // Runs the installer with the page REXX and the driver steps; the driver ends the
    // process with exit code 5 once its last step has passed.
    ProgramRun run(const std::string& page, const std::string& driver, const std::string& a = "",
            const std::string& b = "") {
        // The steps go to a file because TRELLIS_DRIVER carries a path, not the steps themselves.
        // A case that writes "tree tree.json" finds the result in this same directory afterwards.
        const fs::path steps = work.path() / "driver.txt";
        write_file(steps, driver);
        // The host folder that plays drive C, which is also the boot drive; being inside the
        // case's own directory, it starts empty each time.
        fs::create_directories(work.path() / "c");
        // FUNCS_A and FUNCS_B are set even when the case gives no script for them, so a.cmd and
        // b.cmd then interpret an empty string, which does nothing.
        return trellis_test::run_program(
            {installer().string()},
            {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + steps.string(),
             "TRELLIS_DRIVES=C=" + (work.path() / "c").string(), "TRELLIS_BOOT_DRIVE=C", "FUNCS_PAGE=" + page,
             "FUNCS_A=" + a, "FUNCS_B=" + b},
            60);
    }

    ScratchDir work;
};

// Lines the page said, joined by "|".
std::string said(const ProgramRun& r) {
    // Each line feed becomes a bar and carriage returns are dropped, so "a start\r\na end\r\n"
    // gives "a start|a end|". The bar after the last line is part of the expected text, and a page
    // that said nothing gives an empty string.
    std::string joined;
    for (char c : r.out) {
        if (c == '\r') continue;
        joined += c == '\n' ? '|' : c;
    }
    return joined;
}

// The driver's step that waits until page1.cmd has run to its end.
const std::string page_done = "wait window title=\"Page Done\" hidden=1\n";

// The page the cases build on: a frame with a vertical box, a text and a button, shown
// once the case has packed what it adds (packing lays out a window when it is shown).
const std::string page_start =
    "w = tl_window_new(HWND_DESKTOP, 'Page One', inst_bitor(TL_FCF_TITLEBAR, TL_FCF_SYSMENU, TL_FCF_SIZEBORDER));"
    "box = tl_box_new(BOXVERT, 5);"
    "call tl_box_pack_start w, box, 0, 0, TRUE, TRUE, 0;"
    "lbl = tl_text_new('Hello', 10);"
    "call tl_box_pack_start box, lbl, 200, 20, TRUE, FALSE, 2;"
    "ok = tl_button_new('Next', 11);"
    "call tl_box_pack_start box, ok, 60, 30, FALSE, FALSE, 2;";
const std::string page_show =
    "call tl_window_set_pos_size w, 50, 50, 400, 300;"
    "call tl_window_show w;"
    "call inst_setwindow w;";

// Puts the case's extra controls between the packing of the basic ones and the showing of the
// page, so that they take part in the layout. The pieces are joined into one line for interpret,
// hence every statement in more must end with a semicolon. The variables w, box, lbl and ok stay
// set for whatever the case appends after the call.
std::string page_with(const std::string& more = "") {
    return page_start + more + page_show;
}

TEST_F(Pages, ThePageIsBuiltAndItsHandlesComeBackToTheScript) {
    // REXX compares numbers with nine digits by default, which would round ten-digit handles and
    // 2147483647 before comparing; numeric digits 12 keeps the comparison exact. The other lines
    // cover the plain results: 0 for destroying a handle that does not exist, -1 for a list with
    // nothing selected, and 1, 2 and 8 combined to 11, with 0 when there is nothing to combine.
    ProgramRun r = run(page_with() +
                    "numeric digits 12;"
                    "say (w > 2147483647) (box > 2147483647);"
                    "say tl_window_destroy(12345);"
                    "say inst_querytext(lbl);"
                    "say tl_listbox_selected(tl_listbox_new(12, 0));"
                    "say tl_screen_width() tl_screen_height();"
                    "say inst_bitor(1, 2, 8) inst_bitor();",
                "wait window title=\"Page One\"\n"
                "expect text=\"Hello\"\n"
                "expect text=\"Next\" class=\"#3\"\n"
                + page_done + "exit 5\n");
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(said(r), "1 1|0|Hello|-1|1024 768|11 0|");
}

TEST_F(Pages, ClosingThePageEndsTheInstallerWithZero) {
    // The steps after close are a trap: if the installer outlived the closing of its page, the
    // driver would reach exit 5 and the code would be 5 instead of 0.
    ProgramRun r = run(page_with(), "wait window title=\"Page One\"\nclose\nsleep 5000\nexit 5\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(Pages, AButtonBoundToExitEndsTheInstaller) {
    // The word 'exit' takes the place of a script name here. As in the closing case, exit 5 is
    // reached only if the click fails to end the program.
    ProgramRun r = run(page_with() + "call inst_setbutton ok, 'exit';",
                "wait window title=\"Page One\"\nclick text=\"Next\"\nsleep 5000\nexit 5\n");
    EXPECT_EQ(r.code, 0) << r.err;
}

// The bound scripts run on threads of their own, one after the other, whichever gets the
// script lock first: their lines never interleave.
TEST_F(Pages, TwoQuicklyClickedButtonsRunTheirScriptsOneAfterTheOther) {
    // The bound scripts do not see the variables of page1.cmd, so the page leaves the two label
    // handles under the names a and b with inst_savevar and each script fetches its own with
    // inst_findvar. The second label starts empty and is there only to be changed by b.cmd.
    const std::string page = page_with("other = tl_button_new('Other', 12);"
                                       "call tl_box_pack_start box, other, 60, 30, FALSE, FALSE, 2;"
                                       "lbl2 = tl_text_new('', 13);"
                                       "call tl_box_pack_start box, lbl2, 200, 20, TRUE, FALSE, 2;") +
                             "call inst_savevar 'a', lbl;"
                             "call inst_savevar 'b', lbl2;"
                             "call inst_setbutton ok, 'a.cmd';"
                             "call inst_setbutton other, 'b.cmd';";
    // The empty loop keeps the script busy between its two lines, so that overlapping scripts
    // would show up as "a start|b start|". The label is changed last, after both lines are said;
    // once the driver sees "a done", the output of this script is complete.
    const std::string a = "say 'a start'; do i = 1 to 300000; end; say 'a end';"
                          "call tl_window_set_text inst_findvar('a'), 'a done';";
    const std::string b = "say 'b start'; do i = 1 to 300000; end; say 'b end';"
                          "call tl_window_set_text inst_findvar('b'), 'b done';";
    ProgramRun r = run(page,
                    "wait window title=\"Page One\"\n"
                    "click text=\"Next\"\n"
                    "click text=\"Other\"\n"
                    "wait text \"a done\" timeout=30000\n"
                    "wait text \"b done\" timeout=30000\n"
                    "exit 5\n",
                    a, b);
    EXPECT_EQ(r.code, 5) << r.err;
    // Either script may come first, but a start must be followed directly by its own end; any
    // other mixture fails.
    EXPECT_THAT(said(r), ::testing::AnyOf("a start|a end|b start|b end|", "b start|b end|a start|a end|"));
}

// A script thread (a clicked button's) has every window made on the main thread.
TEST_F(Pages, EveryCreatingFunctionBuildsItsWindowFromAScriptThread) {
    // The twelve controls are kept in the stem w. so that one loop can pack them, and their ids
    // run from 41 to 52 in the same order as the expectations of the driver. The group box is
    // packed on its own beforehand. Selecting index 1 of the list must read back as 1, and
    // inst_querytext must return the text of an entry field as well as the title of a group box.
    const std::string a =
        "n = tl_window_new(HWND_DESKTOP, 'Page Two', TL_FCF_TITLEBAR);"
        "col = tl_box_new(BOXVERT, 2);"
        "call tl_box_pack_start n, col, 0, 0, TRUE, TRUE, 0;"
        "g = tl_groupbox_new(BOXHORZ, 2, 'Options');"
        "call tl_box_pack_start col, g, 300, 40, TRUE, FALSE, 0;"
        "w.1 = tl_checkbox_new('Icons', 41);"
        "w.2 = tl_radiobutton_new('Mode', 42);"
        "w.3 = tl_entryfield_new('C:\\APPS', 43);"
        "w.4 = tl_entryfield_password_new('pw', 44);"
        "w.5 = tl_combobox_new('Combo', 45);"
        "w.6 = tl_spinbutton_new('7', 46);"
        "w.7 = tl_percent_new(47);"
        "w.8 = tl_bitmap_new(48);"
        "w.9 = tl_container_new(49);"
        "w.10 = tl_mle_new(50);"
        "w.11 = tl_listbox_new(51, 0);"
        "w.12 = tl_text_new('Label', 52);"
        "do i = 1 to 12; call tl_box_pack_start col, w.i, 300, 20, TRUE, FALSE, 1; end;"
        "call tl_listbox_append w.11, 'First';"
        "call tl_listbox_append w.11, 'Second';"
        "call tl_listbox_select w.11, 1, 1;"
        "say tl_listbox_selected(w.11) inst_querytext(w.3) inst_querytext(g);"
        "say 'two';"  // said before the window shows: the driver ends the program after that
        "call tl_window_set_pos_size n, 10, 10, 400, 500;"
        "call tl_window_show n;";
    // Waiting for the page's end before the click matters because inst_setbutton is its last call:
    // the button is already shown by then but might not be bound yet. The driver takes a doubled
    // backslash as one, so its C:\\APPS matches the entry's C:\APPS.
    ProgramRun r = run(page_with() + "call inst_setbutton ok, 'a.cmd';",
                       "wait window title=\"Page One\"\n" + page_done +
                           "click text=\"Next\"\n"
                           "wait window title=\"Page Two\"\n"
                           "expect text=\"Icons\" id=41 class=\"#3\"\n"
                           "expect text=\"Mode\" id=42 class=\"#3\"\n"
                           "expect text=\"C:\\\\APPS\" id=43 class=\"#6\"\n"
                           "expect id=44 class=\"#6\"\n"
                           "expect id=45 class=\"#2\"\n"
                           "expect id=46 class=\"#32\"\n"
                           "expect id=47 class=\"#38\"\n"
                           "expect id=48 class=\"#5\"\n"
                           "expect id=49 class=\"#37\"\n"
                           "expect id=50 class=\"#10\"\n"
                           "expect id=51 class=\"#7\"\n"
                           "expect text=\"Label\" id=52\n"
                           "expect text=\"Options\"\n"
                           "exit 5\n",
                       a);
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(said(r), "1 C:\\APPS Options|two|");
}

// The viewer shows a file of archive 0 and "Ok" closes it; an MLE on the page gets the
// same file through inst_mleview.
TEST_F(Pages, TheViewerShowsAFileFromArchiveZero) {
    // The MLE is passed through page_with so that it is packed before the page is shown. A name
    // that is not in the archive must not stop the script, which still has to reach 'viewer open'.
    // The driver waits for the end of page1.cmd while the viewer is still open and only then
    // clicks "Ok", so inst_viewfile has to return without waiting for the viewer to close.
    ProgramRun r = run(page_with("m = tl_mle_new(60);"
                                 "call tl_box_pack_start box, m, 300, 80, TRUE, TRUE, 2;") +
                           "call inst_mleview 'licence.txt', m;"
                           "call inst_mleview 'missing.txt', m;"
                           "call inst_viewfile 'licence.txt';"
                           "say 'viewer open';",
                       "wait window title=\"licence.txt\"\n"
                       "expect id=100 class=\"#10\"\n"
                       "expect text=\"Ok\" id=1001\n" +
                           page_done +
                           "click text=\"Ok\"\n"
                           "wait gone title=\"licence.txt\"\n"
                           "expect title=\"Page One\"\n"
                           "tree tree.json\n"
                           "exit 5\n");
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(said(r), "viewer open|");
}

// What a script gets wrong ends it with REXX error 40 and the installer with -1.
struct WrongCall {
    // One REXX statement without a closing semicolon; the test adds it when it builds the page.
    const char* rexx;
};

TEST_F(Pages, WrongArgumentCountsAreRexxErrorFortyInThePage) {
    // Both directions are covered: tl_box_new with one argument instead of two, tl_box_pack_start
    // with six instead of seven and inst_chdir with none are too few, while inst_querytext with
    // two is one too many. The last case makes the call as a function, inside an expression, where
    // the count must be checked just the same.
    const WrongCall cases[] = {
        {"call tl_box_new 1"},
        {"call inst_setdir 'C:\\A', 'C:\\B'"},
        {"call inst_chdir"},
        {"call inst_querytext 1, 2"},
        {"call tl_box_pack_start 1, 2, 3, 4, 5, 6"},
        {"say tl_window_set_pos_size(1, 2, 3, 4)"},
    };
    for (const WrongCall& c : cases) {
        SCOPED_TRACE(c.rexx);
        // 'before' shows that the page had started and the absence of 'after' that REXX stopped at
        // the wrong call. The error number is shown in hexadecimal and decimal, 0x28 being 40.
        ProgramRun r = run(std::string("say 'before';") + c.rexx + "; say 'after'",
                    "wait window title=\"Installer\"\n"
                    "expect contains=\"Script error 0x28 (40) executing REXX script \\\"page1.cmd\\\"\"\n"
                    "click text=\"OK\"\n"
                    "sleep 5000\nexit 5\n");
        // The exit status of a process keeps only the low eight bits, so the installer's -1
        // arrives as 255.
        EXPECT_EQ(r.code, 255) << r.err;
        EXPECT_EQ(said(r), "before|");
    }
}

TEST_F(Pages, OmittedEmptyNonNumericAndStaleArgumentsAreSurvived) {
    // Bad values count as 0 instead of raising an error, so inst_bitor(, 'x', 4) is 0, 0 and 4
    // combined, which is 4. The button destroyed first stands for a stale handle: its text reads
    // as empty, its check state as 0 and a second destroy returns 0. Omitting the text for the
    // label clears it, and the surplus third argument is ignored, unlike the wrong counts that end
    // a script.
    ProgramRun r = run(page_with() +
                    "say tl_box_new(, 5) > 0;"                       // omitted: 0
                    "say tl_box_new('abc', '') > 0;"                 // non-numeric and empty: 0
                    "say tl_window_show(5) tl_window_hide(65535);"   // below 0x10000: menu item ids
                    "gone = tl_button_new('Gone', 20);"
                    "call tl_window_destroy gone;"
                    "call tl_window_set_text gone, 'x';"
                    "say '['inst_querytext(gone)']' tl_checkbox_get(gone) tl_window_destroy(gone);"
                    "call tl_window_set_text lbl, , 'surplus';"
                    "say '['inst_querytext(lbl)']';"
                    "say inst_bitor(, 'x', 4);",
                "wait window title=\"Page One\"\n" + page_done + "exit 5\n");
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(said(r), "1|1|0 0|[] 0 0|[]|4|");
}

TEST_F(Pages, HundredThousandCharacterTextsGoThereAndBack) {
    // Ten characters copied 10000 times make 100000, and the strict comparison == also notices
    // lost or added blanks. The variable is saved as 'Long' and found as 'LONG', so names are
    // matched without regard to case. With 'C:\' in front the path has 100003 characters;
    // inst_updateentry answers that with a message, and the script must go on after it.
    ProgramRun r = run(page_with() +
                    "t = copies('abcdefghij', 10000);"
                    "call tl_window_set_text lbl, t;"
                    "back = inst_querytext(lbl);"
                    "say length(back) (back == t);"
                    "call inst_savevar 'Long', t;"
                    "v = inst_findvar('LONG');"
                    "say length(v) (v == t);"
                    "call inst_updateentry 'C:\\' || t;"
                    "say 'still here';",
                "wait window title=\"Page One\"\n"
                "wait window title=\"Funcs Setup\"\n"
                "expect contains=\"too long\"\n"
                "click text=\"OK\"\n"
                + page_done + "exit 5\n");
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(said(r), "100000 1|100000 1|still here|");
}

TEST_F(Pages, QueryCheckInTheThirdStateIsOne) {
    // The state 2 comes back unchanged from tl_checkbox_get, while inst_querycheck reduces it to
    // 1, so a script that only asks whether the box is checked gets a plain yes or no.
    ProgramRun r = run(page_with("c = tl_checkbox_new('Icons', 30);"
                              "call tl_box_pack_start box, c, 100, 20, FALSE, FALSE, 2;") +
                    "say inst_querycheck(c) tl_checkbox_get(c);"
                    "call tl_window_set_style c, 6, 15;"
                    "call tl_checkbox_set c, 2;"
                    "say inst_querycheck(c) tl_checkbox_get(c);",
                "wait window title=\"Page One\"\n" + page_done + "exit 5\n");
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(said(r), "0 0|1 2|");
}

TEST_F(Pages, RestoreBeforeAnySaveMovesThePageToTheOriginWithNoSize) {
    // The tree is written only after page1.cmd has ended, so it shows the page as inst_restore_pos
    // left it, not the 400 by 300 it was shown with.
    ProgramRun r = run(page_with() + "call inst_restore_pos w;",
                std::string() + page_done + "tree tree.json\nexit 5\n");
    EXPECT_EQ(r.code, 5) << r.err;
    std::string tree = read_file(work.path() / "tree.json");
    std::size_t at = tree.find("\"text\": \"Page One\"");
    // Stops here when the page is missing, because the searches below start from its position in
    // the tree.
    ASSERT_NE(at, std::string::npos) << tree;
    std::size_t rect = tree.find("\"rect\"", at);
    // The 17 characters are exactly the length of the expected text, closing brace included, so a
    // size that merely begins with 0 could not pass.
    EXPECT_EQ(tree.substr(tree.find("\"cx\"", rect), 17), "\"cx\": 0, \"cy\": 0}");
}

TEST_F(Pages, VariablesAndPositionsCarryFromPageToPage) {
    // The position is changed after the page is shown, so that 420 by 310 differs from the size
    // page_show sets and can only reach the second page through inst_save_pos.
    const std::string page = page_with() +
                             "call tl_window_set_pos_size w, 70, 80, 420, 310;"
                             "call inst_save_pos w;"
                             "call inst_savevar 'Target', 'C:\\TOOLS';"
                             "call inst_setbutton ok, 'a.cmd';";
    // The handle of the first page arrives as the script's argument, in page. The new window is
    // registered with inst_setwindow before the old one is destroyed. 'TARGET' finds what was
    // saved as 'Target', and a name never saved gives an empty string, seen as "[]".
    const std::string a = "say inst_findvar('TARGET') '['inst_findvar('never')']';"
                          "n = tl_window_new(HWND_DESKTOP, 'Page Two', TL_FCF_TITLEBAR);"
                          "say 'two';"
                          "call inst_setwindow n;"
                          "call tl_window_destroy page;"
                          "call inst_restore_pos n;";
    ProgramRun r = run(page,
                "wait window title=\"Page One\"\n"
                "click text=\"Next\"\n"
                "wait window title=\"Page Two\"\n"
                "wait gone title=\"Page One\"\n"
                "tree tree.json\n"
                "exit 5\n",
                a);
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(said(r), "C:\\TOOLS []|two|");
    std::string tree = read_file(work.path() / "tree.json");
    std::size_t at = tree.find("\"text\": \"Page Two\"");
    ASSERT_NE(at, std::string::npos) << tree;
    // Searched from the entry of Page Two onwards. The script gives that window no size of its
    // own, so these numbers must be the restored ones.
    EXPECT_NE(tree.find("\"cx\": 420, \"cy\": 310", at), std::string::npos) << tree.substr(at, 200);
}

TEST_F(Pages, YesNoAndMessagesAnsweredThroughTheDriver) {
    // The percent signs check that texts are shown as they are and not used as format strings:
    // "100% now" and "Done: %s" must appear unchanged. tl_yesno has to wait for the click, since
    // its result, 1 for Yes, is what the script says next. inst_mesg appears under the title from
    // the installer's settings.
    ProgramRun r = run(page_with() +
                    "say tl_yesno('Question', 'Install 100% now?');"
                    "call inst_mesg 'Done: %s';"
                    "say 'after';",
                "wait window title=\"Question\"\n"
                "expect contains=\"Install 100% now?\"\n"
                "click text=\"Yes\"\n"
                "wait window title=\"Funcs Setup\"\n"
                "expect contains=\"Done: %s\"\n"
                "click text=\"OK\"\n"
                "wait window title=\"Page One\"\n"
                + page_done + "exit 5\n");
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(said(r), "1|after|");
}

}  // namespace
