// Real REXX pages in the installer program, started as a separate process, headless, driven
// through TRELLIS_DRIVER. Each case's page1.cmd runs the REXX of the case (from the
// environment), says what it received on standard output, and the driver checks the windows.
#include "archive_files.h"
#include "installer/payload_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::ScratchDir;
using trellis_test::write_file;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// The first page runs the case's REXX, handed over in FUNCS_PAGE; the others are the
// case's too (FUNCS_A, FUNCS_B), so one installer serves every case.
const Files& scripts() {
    static const Files files = {
        {"page1.cmd", crlf({"parse arg page", "interpret value('FUNCS_PAGE',, 'ENVIRONMENT')",
                            "call tl_window_new HWND_DESKTOP, 'Page Done', 0", "return 0"})},
        {"a.cmd", crlf({"parse arg page", "interpret value('FUNCS_A',, 'ENVIRONMENT')", "return 0"})},
        {"b.cmd", crlf({"parse arg page", "interpret value('FUNCS_B',, 'ENVIRONMENT')", "return 0"})},
        {"licence.txt", "Licence line one.\r\nLicence line two: you may use this.\r\n"},
    };
    return files;
}

using trellis_test::ace_archive_of;

struct PageRun {
    int exit_code;  // -1 when it had to be killed
    std::string out;
    std::string err;
};

class Pages : public ::testing::Test {
protected:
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
            packages[0].file_count = static_cast<std::uint32_t>(scripts().size());
            packages[0].archive = ace_archive_of(scripts());
            fs::path out = dir.path() / "setup.exe";
            std::string error;
            EXPECT_TRUE(write_installer(TRELLIS_SETUP_PATH, out.string(), s, packages, &error)) << error;
            return out;
        }();
        return exe;
    }

    // Runs the installer with the page REXX and the driver steps; the driver ends the
    // process with exit code 5 once its last step has passed.
    PageRun run(const std::string& page, const std::string& driver, const std::string& a = "",
            const std::string& b = "") {
        const fs::path steps = work.path() / "driver.txt";
        write_file(steps, driver);
        const fs::path out = work.path() / "out.txt", err = work.path() / "err.txt";
        fs::create_directories(work.path() / "c");
        std::vector<std::string> env = {
            "TRELLIS_DISPLAY=headless",  "TRELLIS_DRIVER=" + steps.string(),
            "TRELLIS_DRIVES=C=" + (work.path() / "c").string(), "TRELLIS_BOOT_DRIVE=C",
            "FUNCS_PAGE=" + page, "FUNCS_A=" + a, "FUNCS_B=" + b,
        };
        pid_t pid = fork();
        if (pid == 0) {
            for (std::string& e : env) putenv(e.data());
            if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
            std::string exe = installer().string();
            char* argv[] = {exe.data(), nullptr};
            execv(argv[0], argv);
            _exit(127);
        }
        PageRun r{-1, "", ""};
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        r.out = read_file(out);
        r.err = read_file(err);
        return r;
    }

    ScratchDir work;
};

// Lines the page said, joined by "|".
std::string said(const PageRun& r) {
    std::string joined;
    for (char c : r.out) {
        if (c == '\r') continue;
        joined += c == '\n' ? '|' : c;
    }
    return joined;
}

// The driver's step that waits until page1.cmd has run to its end.
const std::string page_done = "wait window title=\"Page Done\" hidden=1\n";

// The page the cases build on: a frame with a vertical box, a text and two buttons.
const std::string page_base =
    "w = tl_window_new(HWND_DESKTOP, 'Page One', inst_bitor(TL_FCF_TITLEBAR, TL_FCF_SYSMENU, TL_FCF_SIZEBORDER));"
    "box = tl_box_new(BOXVERT, 5);"
    "call tl_box_pack_start w, box, 0, 0, TRUE, TRUE, 0;"
    "lbl = tl_text_new('Hello', 10);"
    "call tl_box_pack_start box, lbl, 200, 20, TRUE, FALSE, 2;"
    "ok = tl_button_new('Next', 11);"
    "call tl_box_pack_start box, ok, 60, 30, FALSE, FALSE, 2;"
    "call tl_window_set_pos_size w, 50, 50, 400, 300;"
    "call tl_window_show w;"
    "call inst_setwindow w;";

TEST_F(Pages, ThePageIsBuiltAndItsHandlesComeBackToTheScript) {
    PageRun r = run(page_base +
                    "say w > 2147483647 box > 2147483647;"
                    "say tl_window_destroy(12345);"
                    "say inst_querytext(lbl);"
                    "say tl_listbox_selected(tl_listbox_new(12, 0));"
                    "say tl_screen_width() tl_screen_height();"
                    "say inst_bitor(1, 2, 8) inst_bitor();",
                "wait window title=\"Page One\"\n"
                "expect text=\"Hello\"\n"
                "expect text=\"Next\" class=\"#3\"\n"
                + page_done + "exit 5\n");
    EXPECT_EQ(r.exit_code, 5) << r.err;
    EXPECT_EQ(said(r), "1 1|0|Hello|-1|1024 768|11 0|");
}

TEST_F(Pages, ClosingThePageEndsTheInstallerWithZero) {
    PageRun r = run(page_base, "wait window title=\"Page One\"\nclose\nsleep 5000\nexit 5\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST_F(Pages, AButtonBoundToExitEndsTheInstaller) {
    PageRun r = run(page_base + "call inst_setbutton ok, 'exit';",
                "wait window title=\"Page One\"\nclick text=\"Next\"\nsleep 5000\nexit 5\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

// The bound scripts run on threads of their own, one after the other: b waits for a.
TEST_F(Pages, TwoQuicklyClickedButtonsRunTheirScriptsOneAfterTheOther) {
    const std::string page = page_base +
                             "other = tl_button_new('Other', 12);"
                             "call tl_box_pack_start box, other, 60, 30, FALSE, FALSE, 2;"
                             "call inst_savevar 'label', lbl;"
                             "call inst_setbutton ok, 'a.cmd';"
                             "call inst_setbutton other, 'b.cmd';";
    const std::string a = "say 'a start'; do i = 1 to 300000; end; say 'a end';"
                          "call tl_window_set_text inst_findvar('label'), 'a done';";
    const std::string b = "say 'b start'; say 'b end';"
                          "call tl_window_set_text inst_findvar('label'), inst_querytext(inst_findvar('label')) 'b done';";
    PageRun r = run(page,
                "wait window title=\"Page One\"\n"
                "click text=\"Next\"\n"
                "click text=\"Other\"\n"
                "wait text \"b done\" timeout=30000\n"
                "exit 5\n",
                a, b);
    EXPECT_EQ(r.exit_code, 5) << r.err;
    EXPECT_EQ(said(r), "a start|a end|b start|b end|");
}

// What a script gets wrong ends it with REXX error 40 and the installer with -1.
struct WrongCall {
    const char* rexx;
};

TEST_F(Pages, WrongArgumentCountsAreRexxErrorFortyInThePage) {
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
        PageRun r = run(std::string("say 'before';") + c.rexx + "; say 'after'",
                    "wait window title=\"Installer\"\n"
                    "expect contains=\"Script error 0x28 (40) executing REXX script \\\"page1.cmd\\\"\"\n"
                    "click text=\"OK\"\n"
                    "sleep 5000\nexit 5\n");
        EXPECT_EQ(r.exit_code, 255) << r.err;
        EXPECT_EQ(said(r), "before|");
    }
}

TEST_F(Pages, OmittedEmptyNonNumericAndStaleArgumentsAreSurvived) {
    PageRun r = run(page_base +
                    "say tl_box_new(, 5) > 0;"                       // omitted: 0
                    "say tl_box_new('abc', '') > 0;"                 // non-numeric and empty: 0
                    "say tl_window_show(5) tl_window_hide(65535);"   // below 0x10000: menu item ids
                    "gone = tl_button_new('Gone', 20);"
                    "call tl_window_destroy gone;"
                    "call tl_window_set_text gone, 'x';"
                    "say '['inst_querytext(gone)']' tl_checkbox_get(gone) tl_window_destroy(gone);"
                    "call tl_window_set_text lbl, ;"
                    "say '['inst_querytext(lbl)']';"
                    "say inst_bitor(, 'x', 4);",
                "wait window title=\"Page One\"\n" + page_done + "exit 5\n");
    EXPECT_EQ(r.exit_code, 5) << r.err;
    EXPECT_EQ(said(r), "1|1|0 0|[] 0 0|[]|4|");
}

TEST_F(Pages, HundredThousandCharacterTextsGoThereAndBack) {
    PageRun r = run(page_base +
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
    EXPECT_EQ(r.exit_code, 5) << r.err;
    EXPECT_EQ(said(r), "100000 1|100000 1|still here|");
}

TEST_F(Pages, QueryCheckInTheThirdStateIsOne) {
    PageRun r = run(page_base +
                    "c = tl_checkbox_new('Icons', 30);"
                    "call tl_box_pack_start box, c, 100, 20, FALSE, FALSE, 2;"
                    "say inst_querycheck(c) tl_checkbox_get(c);"
                    "call tl_window_set_style c, 6, 15;"
                    "call tl_checkbox_set c, 2;"
                    "say inst_querycheck(c) tl_checkbox_get(c);",
                "wait window title=\"Page One\"\n" + page_done + "exit 5\n");
    EXPECT_EQ(r.exit_code, 5) << r.err;
    EXPECT_EQ(said(r), "0 0|1 2|");
}

TEST_F(Pages, RestoreBeforeAnySaveMovesThePageToTheOriginWithNoSize) {
    PageRun r = run(page_base + "call inst_restore_pos w;",
                std::string() + page_done + "tree tree.json\nexit 5\n");
    EXPECT_EQ(r.exit_code, 5) << r.err;
    std::string tree = read_file(work.path() / "tree.json");
    std::size_t at = tree.find("\"text\": \"Page One\"");
    ASSERT_NE(at, std::string::npos) << tree;
    std::size_t rect = tree.find("\"rect\"", at);
    EXPECT_EQ(tree.substr(tree.find("\"cx\"", rect), 17), "\"cx\": 0, \"cy\": 0}");
}

TEST_F(Pages, VariablesAndPositionsCarryFromPageToPage) {
    const std::string page = page_base +
                             "call tl_window_set_pos_size w, 70, 80, 420, 310;"
                             "call inst_save_pos w;"
                             "call inst_savevar 'Target', 'C:\\TOOLS';"
                             "call inst_setbutton ok, 'a.cmd';";
    const std::string a = "say inst_findvar('TARGET') '['inst_findvar('never')']';"
                          "n = tl_window_new(HWND_DESKTOP, 'Page Two', TL_FCF_TITLEBAR);"
                          "call tl_window_destroy page;"
                          "call inst_restore_pos n;"
                          "call inst_setwindow n;"
                          "say 'two';";
    PageRun r = run(page,
                "wait window title=\"Page One\"\n"
                "click text=\"Next\"\n"
                "wait window title=\"Page Two\"\n"
                "wait gone title=\"Page One\"\n"
                "tree tree.json\n"
                "exit 5\n",
                a);
    EXPECT_EQ(r.exit_code, 5) << r.err;
    EXPECT_EQ(said(r), "C:\\TOOLS []|two|");
    std::string tree = read_file(work.path() / "tree.json");
    std::size_t at = tree.find("\"text\": \"Page Two\"");
    ASSERT_NE(at, std::string::npos) << tree;
    EXPECT_NE(tree.find("\"cx\": 420, \"cy\": 310", at), std::string::npos) << tree.substr(at, 200);
}

TEST_F(Pages, YesNoAndMessagesAnsweredThroughTheDriver) {
    PageRun r = run(page_base +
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
    EXPECT_EQ(r.exit_code, 5) << r.err;
    EXPECT_EQ(said(r), "1|after|");
}

}  // namespace
