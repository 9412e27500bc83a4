// The choosers answered the way a person answers them: a helper thread finds the dialog,
// clicks and types, while the test's thread waits in the chooser call.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>
#include "tests/toolkit/fixture.h"
#include "tests/support/person.h"
#include "tests/support/test_support.h"
#include "toolkit/platform/automation/automation.h"

using namespace tltest;

namespace {

using trellis_test::person;

// Waits up to 5 seconds for the window, since the helper may run before the chooser has made it,
// and then for idle, so that the dialog has its controls when they are looked up.
HWND wait_titled(const std::string& title) {
    automation::Query q;
    q.title = title;
    HWND w = automation::wait_for_window(q, 5000);
    automation::wait_idle(2000);
    return w;
}

// The first visible window of class `cls` inside `frame` whose text is `text` (any text
// when empty), or 0.
HWND child(HWND frame, const char* cls, const std::string& text = "") { return child_window(frame, cls, text); }

void click_button(HWND frame, const std::string& text) { automation::click(child(frame, WC_BUTTON, text)); }

// Takes ownership of a chooser's answer and frees it. A null answer turns into "(none)", which
// keeps a cancelled dialog apart from an empty string.
std::string std_string(char* s) {
    std::string out = s ? s : "(none)";
    std::free(s);
    return out;
}

class Choosers : public Toolkit {
protected:
    // A member, so the drive letters are mapped before SetUp makes its first toolkit call.
    trellis_test::TestDrives drives{"CD"};
    void SetUp() override {
        Toolkit::SetUp();
        // C: gets the folders APPS and DATA (with SUB inside), three files in DATA and x.txt in
        // the root; D: gets GAMES. The file in the root is there to show that folder mode leaves
        // files out.
        auto c = drives.host('C');
        std::filesystem::create_directories(c / "DATA" / "SUB");
        std::filesystem::create_directories(c / "APPS");
        for (const char* f : {"a.txt", "b.TXT", "c.log"}) trellis_test::write_file(c / "DATA" / f, "x");
        trellis_test::write_file(c / "x.txt", "not a folder");
        std::filesystem::create_directories(drives.host('D') / "GAMES");
    }
    void TearDown() override {
        // The hook is global; left set, it would hold back the scan of a later test's dialog.
        tl::folder_scan_hook = nullptr;
        Toolkit::TearDown();
    }
};

// ---- Files ----

std::vector<std::string> list_items(HWND list) {
    std::vector<std::string> out;
    LONG n = (LONG)LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
    for (LONG i = 0; i < n; ++i) {
        char buf[300] = {};
        // The first parameter packs the item's index with the buffer size, so a longer text is cut
        // rather than written past buf.
        WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT((USHORT)i, sizeof buf), MPFROMP(buf));
        out.push_back(buf);
    }
    return out;
}

// The file list of the dialog: the right one of its two list boxes.
std::vector<std::string> files_shown(HWND frame) {
    // The list boxes inside combo boxes are skipped, as they belong to the drop-downs. With two
    // left, the one further right on the screen holds the files; with any other number the answer
    // is empty and the test's comparison fails.
    std::vector<HWND> lists;
    automation::Query q;
    q.cls = WC_LISTBOX;
    for (HWND l : automation::find_windows(q))
        if (WinIsChild(l, frame) && automation::class_name(WinQueryWindow(l, QW_PARENT)) != WC_COMBOBOX) lists.push_back(l);
    if (lists.size() != 2) return {};
    std::sort(lists.begin(), lists.end(), [](HWND a, HWND b) { return automation::rect_on_screen(a).xLeft < automation::rect_on_screen(b).xLeft; });
    return list_items(lists[1]);
}

// The first entry field of the dialog that is not the edit part of a combo box.
HWND name_field(HWND frame) {
    automation::Query q;
    q.cls = WC_ENTRYFIELD;
    for (HWND e : automation::find_windows(q))
        if (WinIsChild(e, frame) && automation::class_name(WinQueryWindow(e, QW_PARENT)) != WC_COMBOBOX) return e;
    return 0;
}

// What the dialog showed before it was answered; the windows are gone once the chooser returns.
struct Seen {
    std::vector<std::string> files;
    std::string name;    // the name field
    std::string filter;  // the filter the dialog shows
    bool ok_button = false;
};

// "Filter: " has 8 characters, so "Filter: *.txt" gives "*.txt".
std::string filter_shown(HWND frame) {
    automation::Query q;
    q.cls = WC_STATIC;
    q.contains = "Filter: ";
    for (HWND w : automation::find_windows(q))
        if (WinIsChild(w, frame)) return automation::window_text(w).substr(8);
    return "";
}

// Looks at the dialog titled `title`, then either types `typed` and Enter, or presses Esc
// (typed "Esc") or clicks Cancel (typed "Cancel").
std::future<Seen> answer_file_dialog(const std::string& title, const std::string& ok_text, const std::string& typed) {
    // Must be called before the chooser, which blocks the test's thread until the dialog is
    // answered. The lambda copies its strings, so they stay valid on the helper thread. Everything
    // is read first, because each of the answers closes the dialog.
    return person([=] {
        Seen seen;
        HWND f = wait_titled(title);
        seen.files = files_shown(f);
        seen.name = automation::window_text(name_field(f));
        seen.filter = filter_shown(f);
        seen.ok_button = child(f, WC_BUTTON, ok_text) != 0;
        if (typed == "Cancel") {
            click_button(f, "Cancel");
        } else if (typed == "Esc") {
            automation::press_key("Esc");
        } else {
            automation::click(name_field(f));
            automation::wait_idle(2000);
            // Home and Shift+End select the offered name, so that the typed one replaces it. Empty
            // `typed` leaves the field alone, and Enter then accepts the name the dialog came up
            // with.
            if (!typed.empty()) {
                automation::press_key("Home");
                automation::press_key("Shift+End");
                automation::type_text(typed);
            }
            automation::press_key("Enter");
        }
        return seen;
    });
}

TEST_F(Choosers, FileModeOpensInTheDirectoryWithTheExtensionsFilter) {
    auto seen = answer_file_dialog("Pick", "Open", "b.TXT");
    std::string chosen = std_string(tl_file_browse("Pick", "C:\\DATA", "txt", 0));
    // Collected after the chooser has returned: waiting for the helper earlier would block both
    // threads, as it needs the dialog to be open.
    Seen s = seen.get();
    // b.TXT passes the filter "*.txt", so case does not count; c.log does not pass.
    EXPECT_EQ(s.files, (std::vector<std::string>{"a.txt", "b.TXT"}));
    EXPECT_EQ(s.filter, "*.txt");
    EXPECT_EQ(s.name, "");
    EXPECT_TRUE(s.ok_button);
    EXPECT_EQ(chosen, "C:\\DATA\\b.TXT");
}

TEST_F(Choosers, FileModeAnswersTheChosenPathOrNoneOnCancel) {
    struct Case {
        const char* path;
        const char* extension;
        int flags;
        const char* ok_text;
        const char* typed;
        const char* expect;
        const char* name_shown;
        const char* filter;
    };
    // Flag 0 makes an Open dialog and 1 a Save dialog. A path that names a file fills the name
    // field, while a folder leaves it empty, with or without the final backslash. No extension
    // means the filter "*". new.txt does not exist: a Save dialog accepts it all the same.
    const Case cases[] = {
        {"C:\\DATA\\c.log", nullptr, 0, "Open", "", "C:\\DATA\\c.log", "c.log", "*"},
        {"C:\\DATA\\", "txt", 1, "Save", "a.txt", "C:\\DATA\\a.txt", "", "*.txt"},
        {"C:\\DATA", nullptr, 1, "Save", "new.txt", "C:\\DATA\\new.txt", "", "*"},
        {"C:\\DATA\\c.log", nullptr, 0, "Open", "Esc", "(none)", "c.log", "*"},
        {"C:\\DATA", "txt", 1, "Save", "Cancel", "(none)", "", "*.txt"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A title for each round, so the helper cannot take the previous round's dialog for its
        // own.
        std::string title = "Files " + std::to_string(++n);
        auto seen = answer_file_dialog(title, c.ok_text, c.typed);
        std::string chosen = std_string(tl_file_browse(title.c_str(), c.path, c.extension, c.flags));
        Seen s = seen.get();
        EXPECT_EQ(chosen, c.expect) << title;
        EXPECT_TRUE(s.ok_button) << title << ": the OK button reads " << c.ok_text;
        EXPECT_EQ(s.name, c.name_shown) << title;
        EXPECT_EQ(s.filter, c.filter) << title;
    }
}

TEST_F(Choosers, FileModeFilterThatDoesNotFitIsLeftOff) {
    // A directory whose name nearly fills the name buffer, and a long extension: the
    // filter would not fit, so the dialog opens on the directory showing everything.
    std::string dir = "C:\\";
    std::filesystem::path host = drives.host('C');
    // Each round adds 14 characters to the 3 of "C:\\": after 17 rounds the name has 241. With
    // "*." and the extension of 100 it would have 343.
    while (dir.size() < 230) {
        dir += "DIRECTORYNAME\\";
        host /= "DIRECTORYNAME";
    }
    std::filesystem::create_directories(host);
    trellis_test::write_file(host / "inside.log", "x");
    std::string extension(100, 'e');
    auto seen = answer_file_dialog("Long", "Open", "Esc");
    EXPECT_EQ(std_string(tl_file_browse("Long", dir.c_str(), extension.c_str(), 0)), "(none)");
    // inside.log does not match the long extension, so seeing it proves that the filter was
    // dropped and the directory kept.
    EXPECT_EQ(seen.get().files, (std::vector<std::string>{"inside.log"}));
    // A path that cannot fit at all starts the dialog without a name.
    std::string huge = "C:\\" + std::string(400, 'x');
    auto none = answer_file_dialog("Huge", "Open", "Esc");
    EXPECT_EQ(std_string(tl_file_browse("Huge", huge.c_str(), "txt", 0)), "(none)");
    // Looks for a piece of the name only, so that a cut-off remainder of the long path would be
    // found as well.
    EXPECT_EQ(none.get().name.find("xxx"), std::string::npos);
}

// ---- Directories ----

RECORDCORE* item(HWND tree, RECORDCORE* r, USHORT how) {
    // Asks the container for the record that stands in the relation `how` to r, in item order. A
    // null result ends the loops that walk the tree.
    return static_cast<RECORDCORE*>(PVOIDFROMMR(WinSendMsg(tree, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(how, CMA_ITEMORDER))));
}

// Lists one level only: the drives when `parent` is null, otherwise the direct children of that
// record.
std::vector<std::string> titles_under(HWND tree, RECORDCORE* parent) {
    std::vector<std::string> out;
    for (RECORDCORE* r = parent ? item(tree, parent, CMA_FIRSTCHILD) : item(tree, nullptr, CMA_FIRST); r; r = item(tree, r, CMA_NEXT)) {
        const char* t = tl_tree_item_get_title(tree, r);
        out.push_back(t ? t : "(null)");
    }
    return out;
}

struct TreeSeen {
    std::vector<std::string> drives;
    std::vector<bool> openable;
    std::vector<std::string> c_folders;
};

// Waits for the drive scan, then works the tree with keys and presses `button`.
std::future<TreeSeen> answer_folder_dialog(std::vector<std::string> keys, const std::string& button) {
    return person([=] {
        TreeSeen seen;
        HWND f = wait_titled("Folders");
        HWND tree = child(f, WC_CONTAINER);
        // The drives come from a scan that may still be running when the dialog is up. The loop
        // gives it 400 rounds of 5 ms, about 2 seconds, to show both drives of the fixture, and
        // goes on regardless after that.
        for (int i = 0; i < 400 && titles_under(tree, nullptr).size() < 2; ++i) DosSleep(5);
        automation::wait_idle(2000);
        seen.drives = titles_under(tree, nullptr);
        // A drive counts as openable when it has a child record already before any key is pressed.
        for (RECORDCORE* r = item(tree, nullptr, CMA_FIRST); r; r = item(tree, r, CMA_NEXT))
            seen.openable.push_back(item(tree, r, CMA_FIRSTCHILD) != nullptr);
        if (!keys.empty()) {
            automation::click(tree);
            automation::wait_idle(2000);
            // Each key waits for idle, since opening a folder changes which item the next Down
            // reaches.
            for (const std::string& k : keys) {
                automation::press_key(k);
                automation::wait_idle(2000);
            }
        }
        // Read after the keys, which may have opened C:, and before the button takes the tree
        // away.
        seen.c_folders = titles_under(tree, item(tree, nullptr, CMA_FIRST));
        if (button == "close")
            automation::close_frontmost();
        else
            click_button(f, button);
        return seen;
    });
}

TEST_F(Choosers, FolderModeShowsTheDrivesAndListsFoldersWhenOpened) {
    // Home selects the first drive and + opens it. The selection stays on C:, so the answer is its
    // root.
    auto seen = answer_folder_dialog({"Home", "+"}, "Ok");
    std::string chosen = std_string(tl_file_browse("Folders", nullptr, nullptr, 2));
    TreeSeen s = seen.get();
    EXPECT_EQ(s.drives, (std::vector<std::string>{"Drive C:", "Drive D:"}));
    EXPECT_EQ(s.openable, (std::vector<bool>{true, true})) << "each drive can be opened";
    EXPECT_EQ(s.c_folders, (std::vector<std::string>{"APPS", "DATA"})) << "folders only, no files";
    EXPECT_EQ(chosen, "C:\\");
}

TEST_F(Choosers, FolderModeAnswersTheSelectedPath) {
    struct Case {
        std::vector<std::string> keys;
        const char* button;
        const char* expect;
    };
    // With C: open, the items run C:, APPS, DATA, so two Downs reach DATA; + and one more Down
    // reach SUB. End goes to the last item, D:, as nothing is open. Folder answers end in a
    // backslash. Ok with nothing selected answers null, as Cancel and closing do.
    const Case cases[] = {
        {{}, "Ok", "(none)"},                                   // nothing ever selected
        {{"Home", "+", "Down", "Down"}, "Ok", "C:\\DATA\\"},
        {{"Home", "+", "Down", "Down", "+", "Down"}, "Ok", "C:\\DATA\\SUB\\"},
        {{"End"}, "Ok", "D:\\"},
        {{"Home", "+", "Down"}, "Cancel", "(none)"},
        {{"Home"}, "close", "(none)"},
    };
    for (const Case& c : cases) {
        auto seen = answer_folder_dialog(c.keys, c.button);
        EXPECT_EQ(std_string(tl_file_browse("Folders", nullptr, nullptr, 2)), c.expect) << c.button << " after " << c.keys.size() << " keys";
        seen.get();
    }
}

// The scan is held back before it takes the dialog's mutex while the person ends the
// dialog: the dialog must wait for the scan to take the mutex and let it go, so that the
// scan never works on a closed mutex and a destroyed tree.
std::atomic<bool> scan_released{false}, scan_done{false};
// Runs at two points of the scan: stage 0 blocks until the test lets the scan go, and a later
// stage records that it got there. The flags are atomic because the scan, the helper and the
// test's thread share them.
void hold_scan(int stage) {
    if (stage == 0)
        while (!scan_released) DosSleep(1);
    else
        scan_done = true;
}

TEST_F(Choosers, FolderDialogEndsOnlyAfterItsDriveScan) {
    for (const char* how : {"Cancel", "Ok", "close"}) {
        // Both flags are reset before the hook is set and the dialog opens; a true left from the
        // previous round would let the scan through at once and make the check below pass for
        // nothing.
        scan_released = false;
        scan_done = false;
        tl::folder_scan_hook = hold_scan;
        std::string action = how;
        auto done = person([action] {
            HWND f = wait_titled("Folders");
            if (action == "close")
                automation::close_frontmost();
            else
                click_button(f, action);
            automation::wait_idle(2000);  // the dialog has seen the click
            scan_released = true;
            // person() stores the lambda's result in a variable, so it needs some value to return.
            return 0;
        });
        // With the scan held back there is nothing to select, so Ok answers null too.
        EXPECT_EQ(std_string(tl_file_browse("Folders", nullptr, nullptr, 2)), "(none)") << how;
        // Checked straight after the chooser returns and before the helper is joined, so that
        // nothing else gives a late scan time to finish.
        EXPECT_TRUE(scan_done) << how << ": the dialog ended while its scan was still to come";
        done.get();
    }
}

// ---- Colours ----

struct ColourSeen {
    // In screen order from left to right, which is red, green, blue.
    std::vector<long> spins;
    ULONG wheel = 0;
};

std::vector<HWND> spin_buttons(HWND frame) {
    std::vector<HWND> out;
    automation::Query q;
    q.cls = WC_SPINBUTTON;
    for (HWND s : automation::find_windows(q))
        if (WinIsChild(s, frame)) out.push_back(s);
    // The order in which windows are found says nothing about their place, so they are sorted by
    // their left edge to tell the channels apart.
    std::sort(out.begin(), out.end(), [](HWND a, HWND b) { return automation::rect_on_screen(a).xLeft < automation::rect_on_screen(b).xLeft; });
    return out;
}

// Reads the spin buttons, does `act` and presses `button`.
template <class Act>
std::future<ColourSeen> answer_colour(Act act, const std::string& button) {
    return person([=] {
        ColourSeen seen;
        HWND f = wait_titled("Choose Color");
        // The spin buttons are read before `act` and the wheel after it: spins holds the colour
        // the dialog opened with, wheel the colour it ends with.
        for (HWND s : spin_buttons(f)) seen.spins.push_back(tl_spinbutton_get_pos(s));
        act(f);
        automation::wait_idle(2000);
        seen.wheel = LONGFROMMR(WinSendMsg(child(f, WC_COLORSELECT), CSM_QUERYRGB, 0, 0));
        if (button == "close")
            automation::close_frontmost();
        else
            click_button(f, button);
        return seen;
    });
}

TEST_F(Choosers, ColourChooserShowsTheChannelsAndAnswersTheChosenColour) {
    const ULONG initial = TL_RGB(16, 32, 48);
    // TL_RGB keeps red in the lowest byte, under a top byte of F0: 16, 32, 48 are 0x10, 0x20, 0x30
    // and give 0xF0302010. The wheel has red highest and no top byte, so the same colour reads
    // 0x102030 there.
    ASSERT_EQ(initial, 0xF0302010u);
    auto nothing = [](HWND) {};
    for (const char* button : {"Ok", "Cancel", "close"}) {
        auto seen = answer_colour(nothing, button);
        ULONG chosen = tl_color_choose(initial);
        ColourSeen s = seen.get();
        EXPECT_EQ(s.spins, (std::vector<long>{16, 32, 48})) << button;
        EXPECT_EQ(s.wheel, 0x102030u) << "the wheel shows the same colour";
        // The colour was not touched, so each way out answers the initial one, top byte included.
        EXPECT_EQ(chosen, 0xF0302010u) << button;
    }
}

TEST_F(Choosers, SpinButtonsAndWheelKeepInStep) {
    // Up in the red spin button moves the wheel; Ok answers the new colour.
    auto up = answer_colour([](HWND f) {
        // at() throws when there is no spin button, and the future passes the exception on to the
        // test.
        HWND red = spin_buttons(f).at(0);
        automation::click(red);
        automation::wait_idle(2000);
        automation::press_key("Up");
    }, "Ok");
    ULONG chosen = tl_color_choose(TL_RGB(16, 32, 48));
    ColourSeen s = up.get();
    EXPECT_EQ(chosen, TL_RGB(17, 32, 48));
    // Red went from 16 to 17, 0x11 in the wheel's highest byte.
    EXPECT_EQ(s.wheel, 0x112030u);
    // A click on the wheel sets the spin buttons to the colour it picked.
    std::vector<long> after;
    // `after` is captured by reference and filled on the helper thread; wheel.get() below must
    // come before the test reads it. The positions are read here because seen.spins dates from
    // before the click.
    auto wheel = answer_colour([&after](HWND f) {
        HWND w = child(f, WC_COLORSELECT);
        POINTL p{60, 150};
        automation::click(w, 1, &p);
        automation::wait_idle(2000);
        for (HWND sp : spin_buttons(f)) after.push_back(tl_spinbutton_get_pos(sp));
    }, "Ok");
    // Starts from a grey, whose three channels are equal. The picked colour is not known
    // beforehand, so the test compares the spin buttons, the wheel and the answer with one
    // another.
    chosen = tl_color_choose(TL_RGB(200, 200, 200));
    s = wheel.get();
    // Stops the test here when a spin button is missing, as the lines below index all three.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(s.wheel, ((ULONG)after[0] << 16) | ((ULONG)after[1] << 8) | (ULONG)after[2]);
    EXPECT_NE(s.wheel, 0u) << "the click picked a colour";
    EXPECT_EQ(chosen, TL_RGB(after[0], after[1], after[2]));
}

}  // namespace
