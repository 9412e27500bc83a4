// Entry fields: typing within the limit, cursor and selection by keys and mouse, hidden
// text, the clipboard, and EN_CHANGE for every change of the text.
#include "tests/platform/controls/controls_test_util.h"

using namespace ctltest;

namespace {

// Drives entry fields by messages, keys and mouse, then reads back their text, their selection and
// what the owner recorded. The key, typing and click helpers settle the queue before they return,
// and a sent message answers at once, so a check can follow either directly. Recorded notes stay
// until the fixture clears them, so a count covers everything since the test began.
class EntryFields : public ControlTest {
protected:
    HWND field(ULONG style = ES_MARGIN | ES_AUTOSCROLL, const char* text = "") { return make(WC_ENTRYFIELD, style, 10, 10, 300, 26, 5, text); }
    // The reply packs both ends into one value, the start in the low half and the end in the high
    // half. Equal ends mean a bare cursor.
    std::pair<USHORT, USHORT> sel(HWND e) {
        MRESULT r = WinSendMsg(e, EM_QUERYSEL, 0, 0);
        return {SHORT1FROMMR(r), SHORT2FROMMR(r)};
    }
};

TEST_F(EntryFields, TypingStopsAtTheDefaultLimitUntilItIsRaised) {
    HWND e = field();
    click(e);
    type(std::string(40, 'x'));
    // Of the 40 letters 32 fit. The eight refused ones add no EN_CHANGE, which is why both counts
    // are 32.
    EXPECT_EQ(text_of(e).size(), 32u);
    EXPECT_EQ(count(WM_CONTROL, EN_CHANGE), 32u);
    EXPECT_GE(count(WM_CONTROL, EN_OVERFLOW), 1u);
    // The text already holds 32, so a limit of 34 leaves room for two more letters and the third y
    // is dropped.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(e, EM_SETTEXTLIMIT, MPFROMSHORT(34), 0)));
    type("yyy");
    EXPECT_EQ(text_of(e), std::string(32, 'x') + "yy");
    // A shorter limit cuts the text.
    WinSendMsg(e, EM_SETTEXTLIMIT, MPFROMSHORT(3), 0);
    EXPECT_EQ(text_of(e), "xxx");
}

TEST_F(EntryFields, ProgramTextIsKeptWholeAndNotifies) {
    HWND e = field();
    // At 51 characters this is longer than the 32 that typing may reach, so it shows that the
    // limit does not cut text set by the program.
    std::string path = "C:\\Program Files\\A Rather Long Application Name\\bin";
    WinSetWindowText(e, path.c_str());
    settle();
    EXPECT_EQ(text_of(e), path);
    EXPECT_EQ(count(WM_CONTROL, EN_CHANGE), 1u);
}

TEST_F(EntryFields, KeysMoveTheCursorAndEditAroundIt) {
    struct Case { std::vector<std::string> keys; std::string typed; std::string want; };
    const Case cases[] = {
        {{"Home"}, "<", "<hello world"},
        {{"End", "Backspace"}, "", "hello worl"},
        {{"Home", "Delete", "Delete"}, "", "llo world"},
        {{"Home", "Right", "Right", "Shift+Right", "Shift+Right"}, "LL", "heLLo world"},
        {{"Ctrl+Left"}, "big ", "hello big world"},
        {{"End", "Shift+Home"}, "bye", "bye"},
    };
    for (const Case& c : cases) {
        HWND e = field(ES_MARGIN | ES_AUTOSCROLL, "hello world");
        WinSetFocus(HWND_DESKTOP, e);
        // Puts a bare cursor behind all 11 letters, so every case starts from the same place. In
        // the fourth, Home and two Rights reach 2, the shifted ones select 2 to 4, and "LL"
        // replaces that "ll".
        WinSendMsg(e, EM_SETSEL, MPFROM2SHORT(11, 11), 0);
        for (const auto& k : c.keys) key(k);
        type(c.typed);
        EXPECT_EQ(text_of(e), c.want) << c.keys.front() << " " << c.typed;
        WinDestroyWindow(e);
    }
}

TEST_F(EntryFields, SelectionMessagesClampAndReadOnlyRefusesTyping) {
    HWND e = field(ES_MARGIN, "abcdef");
    // Ends given in reverse come back in rising order; below, 0xFFFF is cut to the text length, 6.
    WinSendMsg(e, EM_SETSEL, MPFROM2SHORT(4, 1), 0);
    EXPECT_EQ(sel(e), std::make_pair(USHORT{1}, USHORT{4}));
    WinSendMsg(e, EM_SETSEL, MPFROM2SHORT(2, 0xFFFF), 0);
    EXPECT_EQ(sel(e), std::make_pair(USHORT{2}, USHORT{6}));
    WinSendMsg(e, EM_SETREADONLY, MPFROMSHORT(TRUE), 0);
    WinSetFocus(HWND_DESKTOP, e);
    // Letters 2 to 6 are still selected, so a field that took either key would lose them.
    type("zz");
    key("Backspace");
    EXPECT_EQ(text_of(e), "abcdef");
}

TEST_F(EntryFields, MouseSetsTheCursorAndDragSelects) {
    HWND e = field(ES_MARGIN, "abcdefghij");
    click(e, &(const POINTL&)POINTL{2, 13});
    EXPECT_EQ(sel(e), std::make_pair(USHORT{0}, USHORT{0}));
    RECTL r = automation::rect_on_screen(e);
    // Injected mouse input takes desktop coordinates, hence the offsets from the screen rectangle.
    pm_input_mouse_move(r.xLeft + 3, r.yBottom + 13);
    pm_input_mouse_button(1, true, r.xLeft + 3, r.yBottom + 13);
    pm_input_mouse_move(r.xRight - 3, r.yBottom + 13);
    pm_input_mouse_button(1, false, r.xRight - 3, r.yBottom + 13);
    settle();
    EXPECT_EQ(sel(e), std::make_pair(USHORT{0}, USHORT{10}));
}

TEST_F(EntryFields, CutCopyPasteGoThroughTheClipboard) {
    HWND a = field(ES_MARGIN, "copy me");
    HWND b = make(WC_ENTRYFIELD, ES_MARGIN, 10, 50, 300, 26, 6, "");
    WinSendMsg(a, EM_SETSEL, MPFROM2SHORT(0, 4), 0);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(a, EM_COPY, 0, 0)));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(b, EM_PASTE, 0, 0)));
    EXPECT_EQ(text_of(b), "copy");
    // Takes the space along with "me", so that pasting behind "copy" gives "copy me".
    WinSendMsg(a, EM_SETSEL, MPFROM2SHORT(4, 7), 0);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(a, EM_CUT, 0, 0)));
    EXPECT_EQ(text_of(a), "copy");
    // Keys reach the clipboard too.
    WinSetFocus(HWND_DESKTOP, b);
    key("End");
    key("Shift+Insert");
    EXPECT_EQ(text_of(b), "copy me");
    // Hidden text is not copied.
    HWND secret = make(WC_ENTRYFIELD, ES_MARGIN | ES_UNREADABLE, 10, 90, 300, 26, 7, "password");
    // Everything is selected, so the refused copy cannot be blamed on an empty selection.
    WinSendMsg(secret, EM_SETSEL, MPFROM2SHORT(0, 8), 0);
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(secret, EM_COPY, 0, 0)));
    EXPECT_EQ(text_of(secret), "password");
}

TEST_F(EntryFields, QueryChangedReportsOnceAndBadInputIsHarmless) {
    HWND e = field();
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(e, EM_QUERYCHANGED, 0, 0)));
    WinSetFocus(HWND_DESKTOP, e);
    type("a");
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(e, EM_QUERYCHANGED, 0, 0)));
    // The query itself resets the flag, so a second one without an edit in between says no.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(e, EM_QUERYCHANGED, 0, 0)));
    WinSetWindowText(e, nullptr);
    EXPECT_EQ(text_of(e), "");
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(e, EM_SETFIRSTCHAR, MPFROMSHORT(99), 0)));
    type("ok");
    EXPECT_EQ(text_of(e), "ok");
}

}  // namespace
