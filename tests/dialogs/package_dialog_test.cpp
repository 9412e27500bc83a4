// The package choice through the real dialog: rows, buttons, the kept choice after "Cancel"
// and the message for an empty choice. The choice runs on a script thread, as inst_packages
// does, while the test's thread is the main thread that runs the dialog.
#include <gtest/gtest.h>

#include "tests/dialogs/dialog_fixture.h"
#include "dialogs/package_dialog.h"
#include "installer/settings.h"
#include "toolkit/platform/automation/automation.h"

using namespace dialogs_test;

namespace {

// Each test fills installer_settings, starts choose_packages or select_packages on a ScriptThread,
// finds the dialog by its title, presses its controls, then checks the thread's answer and the
// package_selected flags.
class PackageDialog : public DialogTest {
protected:
    // package_count archives: archive 0 and package_count - 1 installable packages.
    void packages(long package_count) {
        // Archive 0 counts too, so packages(4) gives three rows: row 0 shows description 1 and
        // sets package_selected[0].
        installer_settings.package_count = package_count;
        set(installer_settings.package_descriptions[0], "Installer scripts");
        for (long k = 1; k < package_count; ++k)
            set(installer_settings.package_descriptions[k], "Package " + std::to_string(k) + ", with extras");
    }
    // The flags are stored one place lower than the descriptions: with a package_count of 4, k
    // runs from 1 to 3 and reads package_selected[0] to [2].
    std::vector<int> flags() const {
        std::vector<int> f;
        for (long k = 1; k < installer_settings.package_count; ++k) f.push_back(static_cast<int>(package_selected[k - 1]));
        return f;
    }
    // "#7" is the list box window class. The query is not limited to one dialog, so each match is
    // followed up its parents until `dialog` turns up; 0 means that no list belongs to it.
    HWND list_of(HWND dialog) {
        auto lists = automation::find_windows(automation::Query{.cls = "#7"});
        for (HWND l : lists)
            for (HWND w = l; w; w = WinQueryWindow(w, QW_PARENT))
                if (w == dialog) return l;
        return 0;
    }
    // One dialog: the actions, then the script's answer once the thread has it.
    void act(HWND dialog, const std::string& actions) {
        HWND list = list_of(dialog);
        ASSERT_NE(list, 0u);
        for (std::size_t i = 0; i < actions.size(); ++i) {
            char a = actions[i];
            if (a >= '0' && a <= '9') click_row(list, a - '0');
            else if (a == 'A') tltest::click(button_in(dialog, "Select All"));
            else if (a == 'N') tltest::click(button_in(dialog, "Select None"));
            else if (a == 'O') tltest::click(button_in(dialog, "Ok"));
            else if (a == 'C') tltest::click(button_in(dialog, "Cancel"));
            // Each action is processed before the next is sent, so clicks take effect in order: in
            // "010O" the second click on row 0 undoes the first, and only row 1 is selected when
            // Ok arrives.
            pump();
        }
    }
};

TEST_F(PackageDialog, NoDialogForOneInstallablePackageOrNone) {
    // A count of 2 means one installable package and 1 means none; both must answer 1 and set the
    // first flag without asking.
    for (long count : {2L, 1L}) {
        SCOPED_TRACE(count);
        packages(count);
        package_selected[0] = 0;
        any_package_selected = 0;
        // The script thread writes the answer while this thread pumps, hence the atomic. -1 is
        // neither answer, so a call that never returned one cannot pass.
        std::atomic<int> result{-1};
        ScriptThread t([&] { result = choose_packages(); });
        ASSERT_TRUE(pump_until([&] { return t.done(); }));
        EXPECT_EQ(result, 1);
        EXPECT_EQ(package_selected[0], 1u);
        EXPECT_EQ(any_package_selected, 0u) << "only the dialog's Ok sets it";
        EXPECT_EQ(automation::find_window(automation::Query{.title = "Package Selection"}), 0u);
    }
}

TEST_F(PackageDialog, ShowsOneRowPerInstallablePackageInAWindowOnlyItsButtonsClose) {
    packages(5);
    std::atomic<int> result{-1};
    ScriptThread t([&] { result = choose_packages(); });
    HWND dialog = wait_title("Package Selection");
    ASSERT_NE(dialog, 0u);
    HWND list = list_of(dialog);
    EXPECT_EQ(list_rows(list), (std::vector<std::string>{"Package 1, with extras", "Package 2, with extras",
                                                          "Package 3, with extras", "Package 4, with extras"}));
    EXPECT_EQ(tl_listbox_selected_next(list, LIT_FIRST), -1) << "no row starts selected";
    // Without a system menu the frame has no Close entry, which leaves the buttons as the way out.
    EXPECT_EQ(WinWindowFromID(dialog, FID_SYSMENU), 0u);
    SWP swp{};
    WinQueryWindowPos(dialog, &swp);
    EXPECT_EQ(swp.cx, 450);
    EXPECT_EQ(swp.cy, 350);
    // The buttons stand in a column at the left, in order from the top, the list beside them.
    LONG last_top = -1, left = 0;
    for (const char* label : {"Ok", "Cancel", "Select All", "Select None"}) {
        HWND b = button_in(dialog, label);
        ASSERT_NE(b, 0u) << label;
        // The y here grows downwards, so each button must have a larger one than the button
        // before; last_top starts at -1 so that a first button at 0 would pass too.
        tltest::Rect r = tltest::rect_in(b, dialog);
        EXPECT_GT(r.y, last_top) << label;
        EXPECT_EQ(r.w, 100) << label;
        EXPECT_EQ(r.h, 30) << label;
        last_top = r.y;
        left = r.x + r.w;
    }
    // `left` now holds the right edge of the last button measured, "Select None", and the list
    // must start beyond it.
    EXPECT_GT(tltest::rect_in(list, dialog).x, left);
    tltest::click(button_in(dialog, "Cancel"));
    // Cancel leaves the choice empty here, so choose_packages shows its message, and its thread
    // ends only after that is answered.
    EXPECT_EQ(answer_message("Tool Setup"), "No packages selected for installation!");
    ASSERT_TRUE(pump_until([&] { return t.done(); }));
    EXPECT_FALSE(WinIsWindow(0, dialog));
    EXPECT_EQ(result, 0);
}

// Each case runs one dialog per entry of `dialogs`: digits click rows, A is "Select All",
// N "Select None", O "Ok", C "Cancel". The answers and flags are those after the last.
TEST_F(PackageDialog, ChoicesThroughTheButtons) {
    // `flags` has one entry per row, three for packages(4), while `result` is 1 when at least one
    // of them is set.
    struct Case {
        const char* what;
        std::vector<std::string> dialogs;
        int result;
        std::vector<int> flags;
        bool empty_message;
    };
    // In the case "0O", "12C" the first dialog confirms row 0, giving {1, 0, 0}. The second
    // selects rows 1 and 2 but is cancelled, so the flags stay as they were and the answer is
    // still 1.
    const Case cases[] = {
        {"second and third rows", {"12O"}, 1, {0, 1, 1}, false},
        {"a row clicked again is not chosen", {"010O"}, 1, {0, 1, 0}, false},
        {"Select All", {"AO"}, 1, {1, 1, 1}, false},
        {"Select None after Select All", {"AN1O"}, 1, {0, 1, 0}, false},
        {"Ok with nothing selected", {"O"}, 0, {0, 0, 0}, true},
        {"Select None clears the rows clicked", {"02NO"}, 0, {0, 0, 0}, true},
        {"Cancel keeps the last confirmed choice", {"0O", "12C"}, 1, {1, 0, 0}, false},
        {"a new dialog starts empty and replaces the choice", {"AO", "2O"}, 1, {0, 0, 1}, false},
        {"Cancel after an empty Ok", {"O", "AC"}, 0, {0, 0, 0}, true},
        {"Cancel with no earlier choice", {"AC"}, 0, {0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        packages(4);
        // The flags are cleared once per case, not per dialog, so that a choice confirmed in one
        // dialog is still there when the next is cancelled.
        for (auto& f : package_selected) f = 0;
        any_package_selected = 0;
        int result = -1;
        for (std::size_t d = 0; d < c.dialogs.size(); ++d) {
            std::atomic<int> answer{-1};
            ScriptThread t([&] { answer = choose_packages(); });
            HWND dialog = wait_title("Package Selection");
            ASSERT_NE(dialog, 0u);
            act(dialog, c.dialogs[d]);
            bool last = d + 1 == c.dialogs.size();
            // Every empty choice is reported; only the last dialog's message is the case's.
            pump_until([&] { return t.done() || automation::find_window(automation::Query{.title = "Tool Setup"}); });
            // A thread that is still running is waiting on the message, which must be answered
            // before the wait below can succeed. For "O", "AC" this happens twice, once for each
            // dialog.
            if (!t.done()) {
                std::string text = answer_message("Tool Setup");
                EXPECT_EQ(text, "No packages selected for installation!");
                EXPECT_TRUE(!last || c.empty_message) << "unexpected message";
            } else {
                EXPECT_FALSE(last && c.empty_message) << "no message for the empty choice";
            }
            ASSERT_TRUE(pump_until([&] { return t.done(); }));
            EXPECT_FALSE(WinIsWindow(0, dialog)) << "the dialog is gone";
            result = answer;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(flags(), c.flags);
        EXPECT_EQ(any_package_selected, c.result ? 1u : 0u);
    }
}

// These answers run the other way from choose_packages: 0 is Ok, even with nothing selected, and
// no message has to be answered before the thread ends.
TEST_F(PackageDialog, SelectPackagesAnswersZeroForOkAndOneForCancel) {
    packages(3);
    for (const char* press : {"Ok", "Cancel"}) {
        SCOPED_TRACE(press);
        std::atomic<int> result{-1};
        ScriptThread t([&] { result = select_packages(); });
        HWND dialog = wait_title("Package Selection");
        ASSERT_NE(dialog, 0u);
        tltest::click(button_in(dialog, press));
        ASSERT_TRUE(pump_until([&] { return t.done(); }));
        EXPECT_EQ(result, std::string(press) == "Ok" ? 0 : 1);
    }
}

TEST_F(PackageDialog, MissingDescriptionsGiveEmptyRows) {
    // The count is set directly instead of through packages(), which would fill description 2 as
    // well. The number of rows follows the count, so the package without text still gets its row.
    installer_settings.package_count = 3;
    set(installer_settings.package_descriptions[1], "Only the first");
    std::atomic<int> result{-1};
    ScriptThread t([&] { result = select_packages(); });
    HWND dialog = wait_title("Package Selection");
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(list_rows(list_of(dialog)), (std::vector<std::string>{"Only the first", ""}));
    tltest::click(button_in(dialog, "Cancel"));
    ASSERT_TRUE(pump_until([&] { return t.done(); }));
}

}  // namespace
