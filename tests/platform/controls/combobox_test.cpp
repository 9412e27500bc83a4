// Combo boxes: the entry and list children, list messages answered through the combo box,
// dropping the list by mouse and keys, CBN_EFCHANGE for typing and for a list choice.
#include "tests/platform/controls/controls_test_util.h"

using namespace ctltest;

namespace {

class ComboBoxes : public ControlTest {
protected:
    HWND combo(ULONG style = CBS_DROPDOWN) {
        HWND c = make(WC_COMBOBOX, style, 10, 300, 200, 150, 33, "start");
        for (const char* t : {"Red", "Green", "Blue"}) WinSendMsg(c, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(t));
        settle();
        return c;
    }
    bool showing(HWND c) { return LONGFROMMR(WinSendMsg(c, CBM_ISLISTSHOWING, 0, 0)) != 0; }
};

TEST_F(ComboBoxes, ChildrenAndListMessages) {
    HWND c = combo();
    HWND entry = WinWindowFromID(c, CBID_EDIT), list = WinWindowFromID(c, CBID_LIST);
    ASSERT_NE(entry, 0u);
    ASSERT_NE(list, 0u);
    EXPECT_EQ(automation::class_name(entry), WC_ENTRYFIELD);
    EXPECT_EQ(automation::class_name(list), WC_LISTBOX);
    EXPECT_EQ(text_of(c), "start");
    EXPECT_EQ(text_of(entry), "start");
    EXPECT_EQ(lresult(WinSendMsg(c, LM_QUERYITEMCOUNT, 0, 0)), 3);
    EXPECT_EQ(lresult(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0)), 3);
    WinSetWindowText(c, "typed");
    EXPECT_EQ(text_of(entry), "typed");
    EXPECT_FALSE(showing(c));
}

TEST_F(ComboBoxes, ListChoiceSetsTheTextAndNotifies) {
    HWND c = combo();
    take();
    WinSendMsg(c, LM_SELECTITEM, MPFROMSHORT(2), MPFROMLONG(TRUE));
    settle();
    EXPECT_EQ(text_of(c), "Blue");
    EXPECT_EQ(count(WM_CONTROL, CBN_EFCHANGE), 1u);
    EXPECT_EQ(count(WM_CONTROL, CBN_LBSELECT), 1u);
    // The notification's window is the combo box.
    for (const Note& n : notes()) {
        if (n.code == CBN_EFCHANGE) {
            EXPECT_EQ(HWNDFROMMP(n.mp2), c);
        }
    }
    take();
    // Typing changes the text and notifies once a character.
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(c, CBID_EDIT));
    key("End");
    type("ish");
    EXPECT_EQ(text_of(c), "Blueish");
    EXPECT_EQ(count(WM_CONTROL, CBN_EFCHANGE), 3u);
    take();
    // Up and Down walk the list even while it is closed.
    key("Up");
    EXPECT_EQ(text_of(c), "Green");
    EXPECT_FALSE(showing(c));
}

TEST_F(ComboBoxes, TheListDropsDownByButtonAndAltDownAndAClickChooses) {
    HWND c = combo();
    RECTL r;
    WinQueryWindowRect(c, &r);
    POINTL button{r.xRight - 5, r.yTop - 5};
    click(c, &button);
    EXPECT_TRUE(showing(c));
    HWND list = WinWindowFromID(c, CBID_LIST);
    EXPECT_TRUE(WinIsWindowVisible(list));
    // Click the second item of the dropped list.
    HPS hps = WinGetPS(list);
    FONTMETRICS fm{};
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    RECTL lr;
    WinQueryWindowRect(list, &lr);
    LONG h = fm.lMaxBaselineExt + 2;
    POINTL second{30, lr.yTop - 2 - h - h / 2};
    click(list, &second);
    EXPECT_FALSE(showing(c));
    EXPECT_EQ(text_of(c), "Green");
    take();
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(c, CBID_EDIT));
    key("Alt+Down");
    EXPECT_TRUE(showing(c));
    key("Esc");
    EXPECT_FALSE(showing(c));
    // A simple combo box always shows its list.
    HWND simple = make(WC_COMBOBOX, CBS_SIMPLE, 300, 300, 150, 150, 34, "");
    EXPECT_TRUE(showing(simple));
    EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(simple, CBID_LIST)));
}

}  // namespace
