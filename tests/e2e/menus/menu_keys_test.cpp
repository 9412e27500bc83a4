// Menus from the keyboard, as a person uses them: real keys through the driver into a toolkit
// frame with a menu bar (the fixture), headless. Every command the fixture runs is added to
// its status line, so each case ends by comparing that line with what the keys should have
// done, and by checking that no menu is left open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using trellis_test::run_program;
using trellis_test::write_file;

namespace {

const std::string kFixture = MENU_FIXTURE;

// Steps: "key NAME" for keys, other driver lines as they are. Each key is followed by a wait
// for idle queues, so that the next key meets what the last one did.
struct Case {
    const char* what;
    std::vector<std::string> steps;
    const char* status;  // the whole status line afterwards
};

std::string script_for(const Case& c) {
    std::string s = "wait window title=\"Menu keys\"\nwait idle\n";
    for (const std::string& step : c.steps) {
        s += step.rfind("key ", 0) == 0 || step.rfind("type ", 0) == 0 ? step + "\nwait idle\n" : step + "\n";
    }
    s += "expect text=\"" + std::string(c.status) + "\"\n";
    s += "wait gone id=201 timeout=2000\nwait gone id=202 timeout=2000\nexit 0\n";
    return s;
}

void run_cases(const std::vector<Case>& cases) {
    trellis_test::ScratchDir dir;
    for (const Case& c : cases) {
        fs::path script = dir.path() / "keys.txt";
        write_file(script, script_for(c));
        auto run = run_program({kFixture}, {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + script.string()}, 30);
        EXPECT_EQ(run.code, 0) << c.what << "\n" << run.err;
    }
}

TEST(MenuKeys, MnemonicsOpenTheBarAndArrowsAndEnterPick) {
    run_cases({
        {"Alt+F opens File with its first item selected", {"key Alt+F", "wait window id=201", "key Enter"}, "ran: new"},
        {"the mnemonic in lower case", {"key Alt+f", "key Down", "key Enter"}, "ran: open"},
        {"Down skips the disabled item and the separator", {"key Alt+F", "key Down", "key Down", "key Enter"}, "ran: save"},
        {"Up goes round to the last item", {"key Alt+F", "key Up", "key Enter"}, "ran: save"},
        {"Right goes on to the next submenu", {"key Alt+F", "key Right", "wait window id=202", "key Enter"}, "ran: find"},
        {"Left comes back", {"key Alt+F", "key Right", "key Left", "key Enter"}, "ran: new"},
        {"Alt+E opens Edit", {"key Alt+E", "key Down", "key Enter"}, "ran: replace"},
        {"a letter in the open menu picks its item", {"key Alt+F", "key s"}, "ran: save"},
        {"a disabled item's letter picks nothing", {"key Alt+F", "key l", "key Esc", "key Esc"}, "ran:"},
        {"Alt+letter of a bar item without a submenu runs it", {"key Alt+H"}, "ran: help"},
        {"Esc closes one level: the bar stays selected", {"key Alt+F", "key Esc", "wait gone id=201", "key e", "key Enter"}, "ran: find"},
        {"Esc twice leaves the menus: typing reaches the entry field",
         {"key Alt+F", "key Esc", "key Esc", "type \"z\"", "expect class=\"#6\" contains=\"z\""}, "ran:"},
        {"Alt+X matches no mnemonic and changes nothing", {"key Alt+X", "type \"q\"", "expect class=\"#6\" contains=\"q\""}, "ran:"},
    });
}

TEST(MenuKeys, F10AndAltAloneSelectTheBarAndLeaveIt) {
    run_cases({
        {"F10 selects File without opening it; Down opens it",
         {"key F10", "wait gone id=201", "key Down", "wait window id=201", "key Enter"}, "ran: new"},
        {"F10, Right moves along the bar, Enter opens", {"key F10", "key Right", "wait gone id=202", "key Enter", "wait window id=202", "key Enter"}, "ran: find"},
        {"Alt alone selects the bar", {"key Alt", "wait gone id=201", "key Down", "wait window id=201", "key Down", "key Enter"}, "ran: open"},
        {"F10 again leaves", {"key F10", "key F10", "type \"z\"", "expect class=\"#6\" contains=\"z\""}, "ran:"},
        {"Alt again leaves", {"key Alt", "key Alt", "type \"z\"", "expect class=\"#6\" contains=\"z\""}, "ran:"},
        {"Esc leaves the selected bar", {"key F10", "key Esc", "type \"z\"", "expect class=\"#6\" contains=\"z\""}, "ran:"},
        {"Alt alone leaves an open submenu too", {"key Alt+F", "key Alt", "type \"z\"", "expect class=\"#6\" contains=\"z\""}, "ran:"},
    });
}

TEST(MenuKeys, AcceleratorsShownInItemsRunTheirCommandsFromTheEntryField) {
    run_cases({
        {"Ctrl+O, the entry field keeps its text", {"key Ctrl+O", "expect class=\"#6\" text=\"abc\""}, "ran: open"},
        {"a function key", {"key F2"}, "ran: save"},
        {"an item appended after its menu hung in the bar", {"key Ctrl+F"}, "ran: find"},
        {"two modifiers", {"key Shift+Ctrl+R"}, "ran: replace"},
        {"the chord without its Shift is not it", {"key Ctrl+R", "key Ctrl+O"}, "ran: open"},
        {"a disabled item's key does nothing", {"key Ctrl+L", "key Ctrl+O"}, "ran: open"},
        {"the focus on a button instead", {"click text=\"Press\"", "key Ctrl+O"}, "ran: press open"},
    });
}

// A program of the window manager's own gives its frame a table for the keys it shows.
TEST(MenuKeys, TheGallerysCtrlOOpensItsFileDialog) {
    trellis_test::ScratchDir dir;
    fs::path script = dir.path() / "open.txt";
    write_file(script,
               "wait window title=\"Trellis Control Gallery\"\nwait idle\n"
               "key Ctrl+O\nwait window title=\"Open a file\" timeout=5000\nexit 0\n");
    auto run = run_program({GALLERY}, {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + script.string()}, 30);
    EXPECT_EQ(run.code, 0) << run.err;
}

}  // namespace
