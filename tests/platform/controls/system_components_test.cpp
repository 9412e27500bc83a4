// Static controls with their pictures and group titles, the colour wheel that loading
// "WPCONFIG" brings, and the file dialog over the drive map.
#include "tests/platform/controls/controls_test_util.h"

#include "tests/support/test_support.h"

#include <cstring>
#include <filesystem>
#include <tuple>

using namespace ctltest;

namespace {

// The tests drive three kinds of control by sending them messages or made-up input and then
// reading back their state. For statics and the colour wheel everything happens in the test body:
// input goes in, then the answers come from the control or from the notifications gathered in
// notes(). The file dialog keeps its caller until it closes, so there a job handed to person
// starts first, waits for the dialog's window, works it and hands back what it saw. FileDialog
// fills its drives in SetUp, before any dialog can list them.
class Statics : public ControlTest {};

TEST_F(Statics, HandlesTextsAndGroupTitles) {
    HWND bmp = make(WC_STATIC, SS_BITMAP, 10, 10, 64, 64, 1, "");
    // A picture static given no name has no picture yet, which makes the later non-zero answers
    // meaningful.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(bmp, SM_QUERYHANDLE, 0, 0)), 0u);
    HPS hps = WinGetPS(bmp);
    HBITMAP hbm = GpiLoadBitmap(hps, 0, 2001, 0, 0);
    // The bitmap is used after the presentation space it was loaded through has gone back, so its
    // handle must not depend on that space.
    WinReleasePS(hps);
    ASSERT_NE(hbm, 0u);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(bmp, SM_SETHANDLE, MPFROMLONG(hbm), 0)));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(bmp, SM_QUERYHANDLE, 0, 0)), hbm);
    // "#id" names a resource picture at creation.
    HWND named = make(WC_STATIC, SS_BITMAP, 100, 10, 64, 64, 2, "#2001");
    EXPECT_NE(LONGFROMMR(WinSendMsg(named, SM_QUERYHANDLE, 0, 0)), 0u);
    HWND icon = make(WC_STATIC, SS_ICON, 200, 10, 40, 40, 3, "#2000");
    EXPECT_NE(LONGFROMMR(WinSendMsg(icon, SM_QUERYHANDLE, 0, 0)), 0u);
    HWND group = make(WC_STATIC, SS_GROUPBOX, 10, 100, 200, 100, 4, "Options");
    WinSetWindowText(group, "Choices");
    EXPECT_EQ(text_of(group), "Choices");
    // A group box lets the pointer through to what lies inside it.
    POINTL inside{100, 40};
    // The point is relative to the box, which is 200 by 100, so (100, 40) lies well inside it.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(group, WM_HITTEST, MPFROM2SHORT(static_cast<USHORT>(inside.x), static_cast<USHORT>(inside.y)), 0)), ULONG{HT_TRANSPARENT});
    HWND text = make(WC_STATIC, SS_TEXT | DT_CENTER | DT_WORDBREAK, 10, 220, 200, 40, 5, "A text");
    EXPECT_EQ(text_of(text), "A text");
    // A null text clears the window text; it reads back as an empty string.
    WinSetWindowText(text, nullptr);
    EXPECT_EQ(text_of(text), "");
}

class ColourWheel : public ControlTest {
protected:
    // Searches from the newest notification back, so each check sees the latest click. The result
    // 0xFFFFFFFF means none was reported: the colours here use only the low 24 bits, so it can't
    // be mistaken for white, 0xFFFFFF.
    static ULONG last_colour() {
        for (auto it = notes().rbegin(); it != notes().rend(); ++it)
            if (it->msg == CSN_RGBCHANGED) return LONGFROMMP(it->mp1);
        return 0xFFFFFFFFu;
    }
};

TEST_F(ColourWheel, ComesWithTheModuleAndReportsTheUsersColour) {
    EXPECT_EQ(make(WC_COLORSELECT, 0, 10, 10, 390, 300, 266), 0u);  // not there before the module
    // The whole name has to match: WPCONFIGX begins with the right letters and is still refused.
    for (const char* name : {"OTHER", "", "WPCONFIGX"}) EXPECT_FALSE(pm_load_builtin_module(name)) << name;
    EXPECT_FALSE(pm_load_builtin_module(nullptr));
    // Loading the module the ordinary way brings the class.
    char failed[16] = {};
    HMODULE mod = 0;
    EXPECT_EQ(DosLoadModule(failed, sizeof failed, "wpconfig", &mod), NO_ERROR);
    EXPECT_NE(mod, 0u);
    HWND w = make(WC_COLORSELECT, 0, 10, 10, 390, 300, 266);
    ASSERT_NE(w, 0u);
    // Letter case, directory and extension make no difference, and asking again for a module
    // already loaded still succeeds.
    for (const char* name : {"wpconfig", "C:\\OS2\\DLL\\WPCONFIG.DLL", "WPCONFIG"}) EXPECT_TRUE(pm_load_builtin_module(name)) << name;
    // A colour set is kept exactly and not reported back.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(w, CSM_SETRGB, MPFROMLONG(0x102030), 0)));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(w, CSM_QUERYRGB, 0, 0)), 0x102030u);
    // The older message changes the same stored colour, so CSM_QUERYRGB sees it too.
    WinSendMsg(w, CSM_SETRGB_OLD, MPFROMLONG(0xFFFFFF), 0);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(w, CSM_QUERYRGB, 0, 0)), 0xFFFFFFu);
    // Anything still queued is delivered first; without this a late notification would escape the
    // check below.
    settle();
    EXPECT_EQ(last_colour(), 0xFFFFFFFFu);
    // The wheel: hue round the centre, saturation outwards; the bar beside it: value.
    LONG d = std::min<LONG>(390 - 24 - 36, 300 - 24), radius = d / 2, cx = 12 + radius, cy = 150;
    struct Case { POINTL at; ULONG want; };
    const Case cases[] = {
        {{cx + radius - 2, cy}, 0xFF0000},   // right of the centre: red
        {{cx, cy}, 0xFFFFFF},                // the centre: no saturation
    };
    for (const Case& c : cases) {
        // White comes second on purpose: if that click reported nothing, last_colour would still
        // give the red of the first and the comparison would fail.
        click(w, &c.at);
        ULONG got = last_colour();
        // Compares blue, green and red separately. The first click is 2 pixels inside the rim, so
        // saturation is about 136/138 and green and blue come out near 4 instead of 0; the limit
        // of 12 leaves room for that.
        for (int shift : {0, 8, 16}) {
            int diff = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((c.want >> shift) & 0xFF);
            EXPECT_LE(std::abs(diff), 12) << std::hex << got << " for " << c.want;
        }
    }
    // This is (312, 12). Window coordinates grow upwards, so the small y is the lower end of the
    // bar.
    POINTL bar_bottom{12 + d + 12 + 12, cy - radius};
    click(w, &bar_bottom);
    EXPECT_EQ(last_colour(), 0u);  // no value: black
    // A click changes the colour the control holds as well as the one it reports.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(w, CSM_QUERYRGB, 0, 0)), 0u);
}

class FileDialog : public ControlTest {
protected:
    // Built with the fixture object, so the host directory for C exists by the time SetUp asks for
    // it.
    trellis_test::TestDrives drives{"CD"};
    void SetUp() override {
        ControlTest::SetUp();
        auto data = drives.host('C') / "DATA";
        std::filesystem::create_directories(data / "SUB");
        // The mixed extensions test the filter: *.TXT must take both a.txt and b.TXT and leave out
        // c.log.
        for (const char* f : {"a.txt", "b.TXT", "c.log"}) trellis_test::write_file(data / f, "x");
        trellis_test::write_file(data / "SUB" / "deep.txt", "y");
    }
    // Reads the list through messages, one item at a time. The buffer size goes along with the
    // index, so an item longer than 63 characters would not arrive whole.
    static std::vector<std::string> items(HWND list) {
        std::vector<std::string> out;
        LONG n = static_cast<LONG>(LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0)));
        for (LONG i = 0; i < n; ++i) {
            char buf[64] = {};
            WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof buf), MPFROMP(buf));
            out.push_back(buf);
        }
        return out;
    }
    // The lists of the open dialog: directories first, then files.
    static std::pair<std::vector<std::string>, std::vector<std::string>> lists(HWND frame) {
        std::vector<HWND> found;
        automation::Query q;
        q.cls = WC_LISTBOX;
        // Combo boxes contain a list box of their own; looking at the parent's class keeps those
        // out.
        for (HWND l : automation::find_windows(q))
            if (WinIsChild(l, frame) && automation::class_name(WinQueryWindow(l, QW_PARENT)) != WC_COMBOBOX) found.push_back(l);
        // The order in which windows are found says nothing about their place, so the screen
        // position decides: the directory list is the left one.
        std::sort(found.begin(), found.end(), [](HWND a, HWND b) { return automation::rect_on_screen(a).xLeft < automation::rect_on_screen(b).xLeft; });
        // Any other number of lists gives two empty ones, so the expectations fail without reading
        // past the end of found.
        if (found.size() != 2) return {};
        return {items(found[0]), items(found[1])};
    }
    // Skips the entry fields inside combo boxes in the same way as lists, and gives 0 when no
    // other is found.
    static HWND name_field(HWND frame) {
        automation::Query q;
        q.cls = WC_ENTRYFIELD;
        for (HWND e : automation::find_windows(q))
            if (WinIsChild(e, frame) && automation::class_name(WinQueryWindow(e, QW_PARENT)) != WC_COMBOBOX) return e;
        return 0;
    }
};

TEST_F(FileDialog, OpensInTheDirectoryWithTheFilterAndReturnsTheChosenName) {
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = FDS_CENTER | FDS_OPEN_DIALOG;
    char title[] = "Pick", ok[] = "Open";
    fd.pszTitle = title;
    fd.pszOKButton = ok;
    // The field works both ways: it brings in the directory and the filter, and holds the full
    // path of the chosen file afterwards.
    std::strcpy(fd.szFullFile, "C:\\DATA\\*.TXT");
    // Must start before WinFileDlg, which doesn't return until this job has closed the dialog.
    auto seen = person([] {
        automation::Query q;
        q.title = "Pick";
        HWND f = automation::wait_for_window(q, 5000);
        automation::wait_idle(2000);
        auto l = lists(f);
        automation::Query okq;
        okq.text = "Open";
        okq.cls = WC_BUTTON;
        bool has_ok = automation::find_window(okq) != 0;
        // The focus is set only once. After SUB is entered the next name is typed straight away,
        // so the dialog has to leave the field ready for a fresh name.
        WinSetFocus(HWND_DESKTOP, name_field(f));
        automation::type_text("SUB");
        automation::press_key("Enter");    // a directory is entered
        automation::wait_idle(2000);
        auto inside = lists(f);
        automation::type_text("deep.txt");
        automation::press_key("Enter");
        return std::make_tuple(l, inside, has_ok);
    });
    HWND shown = WinFileDlg(HWND_DESKTOP, owner, &fd);
    // Collected after the dialog has ended; asked for earlier, the job would be waiting for a
    // window that nothing had opened.
    auto [first, inside, has_ok] = seen.get();
    EXPECT_NE(shown, 0u);
    EXPECT_EQ(fd.lReturn, LONG{DID_OK});
    EXPECT_STREQ(fd.szFullFile, "C:\\DATA\\SUB\\deep.txt");
    EXPECT_EQ(first.first, (std::vector<std::string>{"..", "SUB"}));
    EXPECT_EQ(first.second, (std::vector<std::string>{"a.txt", "b.TXT"}));
    EXPECT_EQ(inside.second, (std::vector<std::string>{"deep.txt"}));
    EXPECT_TRUE(has_ok);
}

TEST_F(FileDialog, CancelAndEscEndWithDidCancel) {
    // Only "Cancel" is compared below; the other entry leads to the key press and labels a
    // failure.
    for (const char* how : {"Cancel", "key:Esc"}) {
        FILEDLG fd{};
        fd.cbSize = sizeof fd;
        fd.fl = FDS_OPEN_DIALOG;
        std::strcpy(fd.szFullFile, "C:\\DATA\\a.txt");
        std::string action = how;
        auto done = person([action] {
            automation::Query q;
            // No title was set in the structure, so the dialog is looked for under "Open", the
            // title it takes by itself for FDS_OPEN_DIALOG.
            q.title = "Open";
            HWND f = automation::wait_for_window(q, 5000);
            automation::wait_idle(2000);
            std::string name = automation::window_text(name_field(f));
            if (action == "Cancel") {
                automation::Query c;
                c.text = "Cancel";
                c.cls = WC_BUTTON;
                automation::click(automation::find_window(c));
            } else {
                automation::press_key("Esc");
            }
            return name;
        });
        // A cancelled dialog still returns non-zero; only lReturn tells cancelling from choosing.
        EXPECT_NE(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd), 0u);
        EXPECT_EQ(done.get(), "a.txt") << how;   // a file name starts in the name field
        EXPECT_EQ(fd.lReturn, LONG{DID_CANCEL}) << how;
    }
    // A wrong structure size or a null pointer is refused at once with 0. Nobody is working a
    // dialog here, so one that opened would hold up the test.
    FILEDLG bad{};
    bad.cbSize = 4;
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &bad), 0u);
    EXPECT_EQ(WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr), 0u);
}

}  // namespace
