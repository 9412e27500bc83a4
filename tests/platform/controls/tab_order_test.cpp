// The keyboard order of a frame's controls (WinEnumDlgItem): which windows are stops, in
// what order, and how the walk wraps.
#include "tests/platform/controls/controls_test_util.h"

using namespace ctltest;

namespace {

// One owner window is filled with controls that each stand for a rule, and WinEnumDlgItem is then
// asked for the neighbour of various starting windows. The controls' creation order is the
// expected order, so moving a make call changes the answers. The table of cases runs against one
// fixed state; the checks after it change that state step by step.
class TabOrder : public ControlTest {};

TEST_F(TabOrder, StopsAreTheControlsThatTakeKeysInCreationOrder) {
    HWND a = make(WC_ENTRYFIELD, ES_MARGIN, 10, 560, 100, 24, 1, "a");
    make(WC_STATIC, SS_TEXT, 10, 530, 100, 20, 2, "a text is no stop");
    HWND list = make(WC_LISTBOX, 0, 10, 420, 100, 100, 3);
    WinEnableWindow(list, FALSE);  // nor its scroll bar while it is disabled
    make(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 120, 560, 100, 20, 4, "one");
    // The three buttons form one group, opened by WS_GROUP on the first. With the second checked,
    // it alone stands for the group.
    HWND two = make(WC_BUTTON, BS_AUTORADIOBUTTON, 120, 540, 100, 20, 5, "two");
    make(WC_BUTTON, BS_AUTORADIOBUTTON, 120, 520, 100, 20, 6, "three");
    WinSendMsg(two, BM_SETCHECK, MPFROMSHORT(1), 0);
    HWND hidden = make(WC_BUTTON, BS_PUSHBUTTON, 120, 480, 100, 30, 7, "hidden");
    WinShowWindow(hidden, FALSE);
    SLDCDATA sd{sizeof sd, 5, 0, 0, 0};
    make(WC_SLIDER, SLS_READONLY, 120, 440, 100, 30, 8, "", &sd);
    HWND spin = make(WC_SPINBUTTON, SPBS_MASTER | SPBS_NUMERICONLY, 230, 560, 100, 24, 9);
    HWND group = WinCreateWindow(owner, WC_STATIC, "", WS_VISIBLE | SS_GROUPBOX, 230, 400, 200, 120, owner, HWND_TOP, 10, nullptr, nullptr);
    // Its parent is the group box and not the owner, so the walk finds it only by going down into
    // children.
    HWND inner = WinCreateWindow(group, WC_ENTRYFIELD, "inside", WS_VISIBLE | ES_MARGIN, 10, 10, 100, 24, owner, HWND_TOP, 11, nullptr, nullptr);
    HWND marked = make(WC_STATIC, SS_TEXT | WS_TABSTOP, 10, 380, 100, 20, 12, "marked as a stop");
    settle();
    HWND spin_entry = WinWindowFromID(spin, 1);
    ASSERT_NE(spin_entry, 0u) << "the spin button's entry field";

    struct Case { HWND from; ULONG code; HWND to; const char* what; };
    const Case cases[] = {
        {a, EDI_NEXTTABITEM, two, "past the text, the disabled list and the unchecked radio button"},
        {two, EDI_NEXTTABITEM, spin, "past the hidden button and the read-only slider"},
        {spin_entry, EDI_NEXTTABITEM, inner, "from inside the spin button, into the group box"},
        {inner, EDI_NEXTTABITEM, marked, "a window with WS_TABSTOP is a stop whatever its class"},
        {marked, EDI_NEXTTABITEM, a, "wraps to the first"},
        {a, EDI_PREVTABITEM, marked, "wraps back to the last"},
        {spin, EDI_PREVTABITEM, two, "back"},
        {owner, EDI_NEXTTABITEM, a, "from outside the stops Tab starts at the first"},
        {owner, EDI_PREVTABITEM, marked, "and Shift+Tab at the last"},
        {0, EDI_FIRSTTABITEM, a, "the first"},
        {0, EDI_LASTTABITEM, marked, "the last"},
    };
    for (const Case& c : cases) EXPECT_EQ(WinEnumDlgItem(owner, c.from, c.code), c.to) << c.what;

    // With nothing checked, the walk from a meets the button with id 4 first, as the list is still
    // disabled.
    WinSendMsg(two, BM_SETCHECK, 0, 0);
    EXPECT_EQ(WinEnumDlgItem(owner, a, EDI_NEXTTABITEM), WinWindowFromID(owner, 4)) << "no radio button checked: each is a stop";
    // The list was created before the radio buttons, so once enabled it comes ahead of them.
    WinEnableWindow(list, TRUE);
    EXPECT_EQ(WinEnumDlgItem(owner, a, EDI_NEXTTABITEM), list) << "enabled again, the list is a stop";
}

}  // namespace
