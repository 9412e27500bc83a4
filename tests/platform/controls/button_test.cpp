// Buttons: clicks by mouse, space and Enter reach the owner as PM sends them; check boxes
// cycle their states; radio buttons keep one checked per group; default emphasis.
#include "tests/platform/controls/controls_test_util.h"

using namespace ctltest;

namespace {

class Buttons : public ControlTest {};

// Compares the three ways to press a button: each posts one WM_COMMAND, and the second half of mp2
// tells the pointer (1) from the keyboard (0).
TEST_F(Buttons, PushButtonPostsCommandOnMouseSpaceAndEnter) {
    HWND b = make(WC_BUTTON, BS_PUSHBUTTON, 10, 10, 100, 30, 42, "Press");
    click(b);
    auto got = notes();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msg, ULONG{WM_COMMAND});
    EXPECT_EQ(got[0].id, 42);
    EXPECT_EQ(SHORT1FROMMP(got[0].mp2), CMDSRC_PUSHBUTTON);
    EXPECT_EQ(SHORT2FROMMP(got[0].mp2), 1);  // by the pointer
    // Empties the record, so that the next check for exactly one notification counts only its own.
    take();
    // The click also gave the button the focus, which the keys below need to reach it.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), b);
    for (const char* k : {"Space", "Enter"}) {
        key(k);
        auto cmds = notes();
        ASSERT_EQ(cmds.size(), 1u) << k;
        EXPECT_EQ(cmds[0].msg, ULONG{WM_COMMAND}) << k;
        EXPECT_EQ(SHORT2FROMMP(cmds[0].mp2), 0) << k;
        take();
    }
}

// A press counts as a click only if the release comes over the button too, so press and release
// are sent separately here.
TEST_F(Buttons, PressReleasedOutsideDoesNotClickAndDisabledIgnoresInput) {
    HWND b = make(WC_BUTTON, BS_PUSHBUTTON, 10, 10, 100, 30, 7, "Press");
    RECTL r = automation::rect_on_screen(b);
    // Mouse input is in screen coordinates: 5 units inside the lower left corner for the press, 50
    // beyond the upper right one for the release.
    pm_input_mouse_move(r.xLeft + 5, r.yBottom + 5);
    pm_input_mouse_button(1, true, r.xLeft + 5, r.yBottom + 5);
    settle();
    // While the button is held down it shows its highlight; the release outside takes that away
    // without a notification.
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(b, BM_QUERYHILITE, 0, 0)));
    pm_input_mouse_move(r.xRight + 50, r.yTop + 50);
    pm_input_mouse_button(1, false, r.xRight + 50, r.yTop + 50);
    settle();
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(b, BM_QUERYHILITE, 0, 0)));
    EXPECT_TRUE(take().empty());
    WinEnableWindow(b, FALSE);
    settle();
    click(b);
    EXPECT_TRUE(take().empty());
}

TEST_F(Buttons, CheckBoxesCycleTheirStatesAndNotify) {
    // The state expected after each of three clicks, starting from unchecked.
    struct Case { ULONG style; std::vector<ULONG> states; };
    const Case cases[] = {
        {BS_AUTOCHECKBOX, {1, 0, 1}},
        {BS_AUTO3STATE, {1, 2, 0}},
        {BS_CHECKBOX, {0, 0, 0}},   // not automatic: only the owner changes it
    };
    USHORT id = 200;
    for (const Case& c : cases) {
        // The id also places the box: ids 200, 230 and 260 give y = 50, 80 and 110, so the boxes
        // don't overlap.
        HWND b = make(WC_BUTTON, c.style, 10, 50 + id - 200, 150, 20, id, "Option");
        for (ULONG want : c.states) {
            click(b);
            EXPECT_EQ(LONGFROMMR(WinSendMsg(b, BM_QUERYCHECK, 0, 0)), want) << "style " << c.style;
        }
        // Three clicks make three notifications for each style, even for BS_CHECKBOX, whose state
        // stays 0 until its owner changes it.
        EXPECT_EQ(count(WM_CONTROL, BN_CLICKED), c.states.size()) << "style " << c.style;
        take();
        WinDestroyWindow(b);
        id += 30;
    }
}

TEST_F(Buttons, SetCheckAnswersThePreviousStateAndKeepsTheThirdForThreeStateOnly) {
    HWND two = make(WC_BUTTON, BS_AUTOCHECKBOX, 10, 10, 100, 20, 1, "a");
    HWND three = make(WC_BUTTON, BS_AUTO3STATE, 10, 40, 100, 20, 2, "b");
    EXPECT_EQ(LONGFROMMR(WinSendMsg(two, BM_SETCHECK, MPFROMSHORT(1), 0)), 0u);
    // The answer is the state before the call, here 1. A two-state box doesn't take the value 2,
    // so the query that follows still gives 1.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(two, BM_SETCHECK, MPFROMSHORT(2), 0)), 1u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(two, BM_QUERYCHECK, 0, 0)), 1u);
    WinSendMsg(three, BM_SETCHECK, MPFROMSHORT(2), 0);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(three, BM_QUERYCHECK, 0, 0)), 2u);
    EXPECT_TRUE(take().empty());  // setting by message notifies nobody
}

TEST_F(Buttons, RadioButtonsKeepOneCheckedInTheirGroup) {
    // WS_GROUP starts a group that runs up to the next button with that style: A, B and C form
    // one, D the other.
    HWND g1a = make(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 100, 20, 1, "A");
    HWND g1b = make(WC_BUTTON, BS_AUTORADIOBUTTON, 10, 40, 100, 20, 2, "B");
    HWND g1c = make(WC_BUTTON, BS_AUTORADIOBUTTON, 10, 70, 100, 20, 3, "C");
    HWND g2a = make(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 200, 10, 100, 20, 4, "D");
    // D is checked first, so the later clicks in the other group would show if they cleared it.
    click(g2a);
    click(g1a);
    click(g1c);
    auto checked = [&](HWND h) { return LONGFROMMR(WinSendMsg(h, BM_QUERYCHECK, 0, 0)); };
    EXPECT_EQ(checked(g1a), 0u);
    EXPECT_EQ(checked(g1b), 0u);
    EXPECT_EQ(checked(g1c), 1u);
    EXPECT_EQ(checked(g2a), 1u);  // another group is left alone
    // The index counts from 0 within the group, so C is 2, even when A is the one asked.
    EXPECT_EQ(lresult(WinSendMsg(g1a, BM_QUERYCHECKINDEX, 0, 0)), 2);
    // Arrows move the check through the group.
    key("Up");
    // Up goes from C to B and takes the focus along with the check.
    EXPECT_EQ(checked(g1b), 1u);
    EXPECT_EQ(checked(g1c), 0u);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), g1b);
}

TEST_F(Buttons, DefaultHiliteAndTextMessages) {
    HWND b = make(WC_BUTTON, BS_PUSHBUTTON, 10, 10, 100, 30, 9, "Old");
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(b, BM_QUERYDEFAULT, 0, 0)));
    WinSendMsg(b, BM_SETDEFAULT, MPFROMSHORT(TRUE), 0);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(b, BM_QUERYDEFAULT, 0, 0)));
    // BM_SETHILITE answers the highlight before the change: off at first, then on.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(b, BM_SETHILITE, MPFROMSHORT(TRUE), 0)));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(b, BM_SETHILITE, MPFROMSHORT(FALSE), 0)));
    WinSetWindowText(b, "New");
    EXPECT_EQ(text_of(b), "New");
    // BM_CLICK presses the button by message, without mouse or keyboard, and its owner still gets
    // one WM_COMMAND.
    WinSendMsg(b, BM_CLICK, 0, 0);
    settle();
    EXPECT_EQ(count(WM_COMMAND, CMDSRC_PUSHBUTTON), 1u);
}

}  // namespace
