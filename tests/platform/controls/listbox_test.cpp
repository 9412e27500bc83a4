// List boxes: every list message with PM's special indexes, single and multiple selection
// by mouse and keys, LN_SELECT and LN_ENTER, scrolling, and refused bad input.
#include "tests/platform/controls/controls_test_util.h"

using namespace ctltest;

namespace {

// Fills list boxes by message, works them by message, mouse and keys, and checks the replies, the
// selection and the notes left with the owner. The helpers turn PM's packed 16-bit replies into
// plain numbers and find the point to click for a row. Steps within a test build on one another:
// the indexes, cursor and counts expected later depend on the calls before them.
class ListBoxes : public ControlTest {
protected:
    HWND list(ULONG style = LS_NOADJUSTPOS, int items = 0) {
        HWND l = make(WC_LISTBOX, style, 10, 10, 200, 200, 7);
        for (int i = 0; i < items; ++i) insert(l, LIT_END, ("item " + std::to_string(i)).c_str());
        return l;
    }
    // The special indexes are negative, so the cast to USHORT carries their bit pattern through
    // the message parameter.
    LONG insert(HWND l, SHORT where, const char* text) { return lresult(WinSendMsg(l, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(where)), MPFROMP(text))); }
    // Going through SHORT restores the sign: a low half of 0xFFFF becomes -1, which is LIT_NONE.
    // Given an item index, the search starts behind that item, which lets callers walk a multiple
    // selection.
    LONG selection(HWND l, SHORT from) { return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(l, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(from)), 0))); }
    std::string item(HWND l, LONG i) {
        // Zeroed, so the result is an empty string even if the query writes nothing.
        char buf[64] = {};
        WinSendMsg(l, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof buf), MPFROMP(buf));
        return buf;
    }
    // The item row i on the screen, in the list's coordinates.
    POINTL row(HWND l, LONG i) {
        HPS hps = WinGetPS(l);
        FONTMETRICS fm{};
        GpiQueryFontMetrics(hps, sizeof fm, &fm);
        WinReleasePS(hps);
        RECTL r;
        WinQueryWindowRect(l, &r);
        // Must match the row height the control draws with, and holds only while item 0 is the top
        // row. Window y grows upward, so rows are counted down from yTop, past a 2 pixel edge.
        // With a 200 high list and h = 18, the middle of row 3 is 200 - 2 - 54 - 9 = 135.
        LONG h = fm.lMaxBaselineExt + 2;
        return POINTL{40, r.yTop - 2 - h * i - h / 2};
    }
};

TEST_F(ListBoxes, InsertAtSpecialAndPlainIndexes) {
    HWND l = list();
    struct Case { SHORT where; const char* text; LONG want; };
    // The cases share one list, so their order matters: b, then b d, a b d, a b c d. Sorting then
    // puts "bb" at 2, and index 9 lies past the five items and is refused.
    const Case cases[] = {
        {LIT_END, "b", 0}, {LIT_END, "d", 1}, {0, "a", 0}, {2, "c", 2},
        {LIT_SORTASCENDING, "bb", 2}, {9, "far", LIT_ERROR},
    };
    for (const Case& c : cases) EXPECT_EQ(insert(l, c.where, c.text), c.want) << c.text;
    // A null text is refused too, and the five items read back below show that it added nothing.
    EXPECT_EQ(lresult(WinSendMsg(l, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), 0)), LIT_ERROR);
    std::vector<std::string> got;
    for (LONG i = 0; i < lresult(WinSendMsg(l, LM_QUERYITEMCOUNT, 0, 0)); ++i) got.push_back(item(l, i));
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "bb", "c", "d"}));
}

TEST_F(ListBoxes, TextQueriesCutToTheBufferAndRefuseBadIndexes) {
    HWND l = list(LS_NOADJUSTPOS, 3);
    char buf[5] = "zzzz";
    // The size of 5 includes the terminator, so "item 1" is cut to four letters and the reply
    // counts just those.
    EXPECT_EQ(lresult(WinSendMsg(l, LM_QUERYITEMTEXT, MPFROM2SHORT(1, 5), MPFROMP(buf))), 4);
    EXPECT_STREQ(buf, "item");
    // A bad index still empties the buffer, so the old "item" does not linger.
    EXPECT_EQ(lresult(WinSendMsg(l, LM_QUERYITEMTEXT, MPFROM2SHORT(7, 5), MPFROMP(buf))), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(lresult(WinSendMsg(l, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(2), 0)), 6);
    EXPECT_EQ(lresult(WinSendMsg(l, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(3), 0)), LIT_ERROR);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(l, LM_SETITEMTEXT, MPFROMSHORT(2), MPFROMP("two"))));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(l, LM_SETITEMTEXT, MPFROMSHORT(5), MPFROMP("x"))));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(l, LM_SETITEMTEXT, MPFROMSHORT(1), 0)));
    EXPECT_EQ(item(l, 2), "two");
    // The reply is the number of items left: still 3 after a bad index, 2 after a real deletion,
    // when the later items move up.
    EXPECT_EQ(lresult(WinSendMsg(l, LM_DELETEITEM, MPFROMSHORT(9), 0)), 3);
    EXPECT_EQ(lresult(WinSendMsg(l, LM_DELETEITEM, MPFROMSHORT(0), 0)), 2);
    EXPECT_EQ(item(l, 0), "item 1");
    WinSendMsg(l, LM_SETITEMHANDLE, MPFROMSHORT(1), MPFROMLONG(0xABCD));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(l, LM_QUERYITEMHANDLE, MPFROMSHORT(1), 0)), 0xABCDu);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(l, LM_DELETEALL, 0, 0)));
    EXPECT_EQ(lresult(WinSendMsg(l, LM_QUERYITEMCOUNT, 0, 0)), 0);
    EXPECT_EQ(selection(l, LIT_CURSOR), LIT_NONE);
}

TEST_F(ListBoxes, SingleSelectionMovesAndNotifies) {
    HWND l = list(LS_NOADJUSTPOS, 5);
    EXPECT_EQ(selection(l, LIT_CURSOR), LIT_NONE);
    EXPECT_EQ(selection(l, LIT_FIRST), LIT_NONE);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(l, LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE))));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(l, LM_SELECTITEM, MPFROMSHORT(8), MPFROMLONG(TRUE))));
    // Selecting by message notifies as well; the refused index 8 does not, so there is one note.
    EXPECT_EQ(count(WM_CONTROL, LN_SELECT), 1u);
    take();
    POINTL at = row(l, 3);
    click(l, &at);
    EXPECT_EQ(selection(l, LIT_FIRST), 3);
    EXPECT_EQ(selection(l, LIT_CURSOR), 3);
    EXPECT_EQ(selection(l, 3), LIT_NONE);  // one selected item only
    key("Down");
    EXPECT_EQ(selection(l, LIT_CURSOR), 4);
    key("Home");
    EXPECT_EQ(selection(l, LIT_FIRST), 0);
    // One each for the click on 3, Down to 4 and Home to 0, since the earlier note was taken.
    EXPECT_EQ(count(WM_CONTROL, LN_SELECT), 3u);
    key("Enter");
    EXPECT_EQ(count(WM_CONTROL, LN_ENTER), 1u);
    take();
    POINTL again = row(l, 2);
    automation::double_click(l, &again);
    settle();
    EXPECT_EQ(count(WM_CONTROL, LN_ENTER), 1u);
    // LIT_NONE as the index clears the selection without naming an item.
    WinSendMsg(l, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_NONE)), MPFROMLONG(FALSE));
    EXPECT_EQ(selection(l, LIT_FIRST), LIT_NONE);
}

TEST_F(ListBoxes, MultipleSelectionTogglesAndWalksTheSelectedItems) {
    HWND l = list(LS_NOADJUSTPOS | LS_MULTIPLESEL, 6);
    // With LS_MULTIPLESEL a plain click adds its item and leaves the others selected.
    for (LONG i : {1, 4}) {
        POINTL at = row(l, i);
        click(l, &at);
    }
    WinSendMsg(l, LM_SELECTITEM, MPFROMSHORT(5), MPFROMLONG(TRUE));
    std::vector<LONG> walked;
    // Each index found is the start of the next search, until LIT_NONE ends the walk.
    for (LONG i = selection(l, LIT_FIRST); i != LIT_NONE; i = selection(l, static_cast<SHORT>(i))) walked.push_back(i);
    EXPECT_EQ(walked, (std::vector<LONG>{1, 4, 5}));
    POINTL again = row(l, 4);
    // Later than a double click: a second click deselects.
    std::this_thread::sleep_for(std::chrono::milliseconds(WinQuerySysValue(HWND_DESKTOP, SV_DBLCLKTIME) + 50));
    click(l, &again);
    // The click left the cursor on 4, now deselected. Up moves it to 3 without selecting, so Space
    // is needed to add 3.
    key("Up");
    key("Space");      // the cursor item joins the selection
    walked.clear();
    for (LONG i = selection(l, LIT_FIRST); i != LIT_NONE; i = selection(l, static_cast<SHORT>(i))) walked.push_back(i);
    EXPECT_EQ(walked, (std::vector<LONG>{1, 3, 5}));
}

TEST_F(ListBoxes, TopIndexScrollsByMessageKeysAndWheel) {
    HWND l = list(LS_NOADJUSTPOS, 40);
    EXPECT_EQ(lresult(WinSendMsg(l, LM_QUERYTOPINDEX, 0, 0)), 0);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(l, LM_SETTOPINDEX, MPFROMSHORT(10), 0)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(l, LM_SETTOPINDEX, MPFROMSHORT(99), 0)));
    EXPECT_EQ(lresult(WinSendMsg(l, LM_QUERYTOPINDEX, 0, 0)), 10);
    RECTL r = automation::rect_on_screen(l);
    // The point must lie over the list. Two notches down take the top item from 10 to 12.
    pm_input_wheel(r.xLeft + 20, r.yBottom + 20, -2);
    settle();
    EXPECT_EQ(lresult(WinSendMsg(l, LM_QUERYTOPINDEX, 0, 0)), 12);
    WinSetFocus(HWND_DESKTOP, l);
    key("End");
    EXPECT_EQ(selection(l, LIT_CURSOR), 39);
    LONG top = lresult(WinSendMsg(l, LM_QUERYTOPINDEX, 0, 0));
    // Only a range is checked, as the number of rows that fit depends on the font.
    EXPECT_GT(top, 12);
    EXPECT_LE(top, 39);
    EXPECT_GE(count(WM_CONTROL, LN_SCROLL), 1u);
}

TEST_F(ListBoxes, SearchFindsByPrefixSubstringAndCase) {
    HWND l = list();
    for (const char* t : {"Apple", "banana", "Cherry", "apricot"}) insert(l, LIT_END, t);
    struct Case { USHORT flags; SHORT start; const char* what; LONG want; };
    // A search starts behind the given index: "ap" finds Apple at 0 from LIT_FIRST, but apricot at
    // 3 from 0. Without LSS_CASESENSITIVE case is ignored, so "ERR" finds Cherry. Flags of 0 ask
    // for the whole text, so "ban" does not find banana.
    const Case cases[] = {
        {LSS_PREFIX, LIT_FIRST, "ap", 0}, {LSS_PREFIX, 0, "ap", 3}, {LSS_PREFIX | LSS_CASESENSITIVE, LIT_FIRST, "ap", 3},
        {LSS_SUBSTRING, LIT_FIRST, "ERR", 2}, {0, LIT_FIRST, "banana", 1}, {0, LIT_FIRST, "ban", LIT_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lresult(WinSendMsg(l, LM_SEARCHSTRING, MPFROM2SHORT(c.flags, static_cast<USHORT>(c.start)), MPFROMP(c.what))), c.want) << c.what;
    // Typing a letter goes to the next item that starts with it.
    WinSetFocus(HWND_DESKTOP, l);
    type("c");
    EXPECT_EQ(selection(l, LIT_FIRST), 2);
}

}  // namespace
