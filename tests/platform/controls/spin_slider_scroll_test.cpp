// Spin buttons, sliders and scroll bars: their value messages, the arrows, keys and drags
// that change them, and the notifications and scroll commands they send.
#include "tests/platform/controls/controls_test_util.h"

#include <cmath>

using namespace ctltest;

namespace {

// Checks that spin buttons, sliders and scroll bars hold the right value and tell their owner
// about changes. A test sets limits or a position by message, often clears the recorded notes with
// take, then clicks, types or drags and compares both the value and the notes. Without take, notes
// from the set-up could enter the counts. The scroll bar differs in that a click leaves its
// position alone and sends commands for the owner to act on.
class Values : public ControlTest {
protected:
    // The 0 in place of a buffer size asks for a number instead of text, and SPBQ_UPDATEIFVALID
    // first takes over typed text that is valid. -999 lies outside the limits used here, so it
    // shows up when the query writes nothing.
    LONG spin_value(HWND s) {
        LONG v = -999;
        WinSendMsg(s, SPBM_QUERYVALUE, MPFROMP(&v), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
        return v;
    }
    HWND slider(ULONG style, USHORT increments, LONG cx = 220, LONG cy = 40) {
        SLDCDATA sd{sizeof sd, increments, 0, 0, 0};
        return make(WC_SLIDER, style, 10, 200, cx, cy, 38, "", &sd);
    }
    // Returns the whole result, which suits increments. In pixels the low half is the position and
    // the high half the shaft length, so those queries are split with SHORT1FROMMR and
    // SHORT2FROMMR instead.
    LONG arm(HWND s, USHORT unit) { return lresult(WinSendMsg(s, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, unit), 0)); }
};

TEST_F(Values, SpinButtonLimitsValueArrowsAndKeys) {
    HWND s = make(WC_SPINBUTTON, SPBS_MASTER, 10, 10, 120, 24, 32);
    HWND entry = 0;
    HENUM e = WinBeginEnumWindows(s);
    for (HWND w; (w = WinGetNextWindow(e)) != 0;)
        if (automation::class_name(w) == WC_ENTRYFIELD) entry = w;
    WinEndEnumWindows(e);
    ASSERT_NE(entry, 0u);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(s, SPBM_SETLIMITS, MPFROMLONG(10), MPFROMLONG(static_cast<ULONG>(-5)))));
    // The upper limit comes first, so this asks for a top of 1 and a bottom of 5 and is refused;
    // 10 and -5 stay in force, as the wrap below shows.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(s, SPBM_SETLIMITS, MPFROMLONG(1), MPFROMLONG(5))));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(s, SPBM_SETCURRENTVALUE, MPFROMLONG(9), 0)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(s, SPBM_SETCURRENTVALUE, MPFROMLONG(11), 0)));
    EXPECT_EQ(spin_value(s), 9);
    EXPECT_EQ(text_of(entry), "9");
    take();
    RECTL r;
    WinQueryWindowRect(s, &r);
    // y grows upwards: the up arrow is near the top right corner, the down arrow near the bottom
    // right.
    POINTL up{r.xRight - 4, r.yTop - 4}, down{r.xRight - 4, 3};
    click(s, &up);
    EXPECT_EQ(spin_value(s), 10);
    click(s, &up);      // past the top it wraps to the bottom
    EXPECT_EQ(spin_value(s), -5);
    click(s, &down);
    EXPECT_EQ(spin_value(s), 10);
    EXPECT_EQ(count(WM_CONTROL, SPBN_UPARROW), 2u);
    EXPECT_EQ(count(WM_CONTROL, SPBN_DOWNARROW), 1u);
    EXPECT_EQ(count(WM_CONTROL, SPBN_ENDSPIN), 3u);
    EXPECT_GE(count(WM_CONTROL, SPBN_CHANGE), 3u);
    WinSetFocus(HWND_DESKTOP, entry);
    key("Down");
    key("Down");
    EXPECT_EQ(spin_value(s), 8);
    // Typing a valid number makes it the value; an invalid one is not taken.
    WinSendMsg(entry, EM_SETSEL, MPFROM2SHORT(0, 10), 0);
    type("3");
    EXPECT_EQ(spin_value(s), 3);
    // Selects the whole text so that the next key replaces it.
    WinSendMsg(entry, EM_SETSEL, MPFROM2SHORT(0, 10), 0);
    type("x");
    // The query fails on "x" but still hands back the last valid value, 3.
    LONG v = -1;
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(s, SPBM_QUERYVALUE, MPFROMP(&v), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID))));
    EXPECT_EQ(v, 3);
    // A numeric-only spin button does not take letters at all.
    HWND num = make(WC_SPINBUTTON, SPBS_MASTER | SPBS_NUMERICONLY, 10, 60, 120, 24, 33);
    WinSendMsg(num, SPBM_SETLIMITS, MPFROMLONG(100), MPFROMLONG(0));
    HWND num_entry = WinWindowFromID(num, 1);
    ASSERT_NE(num_entry, 0u);
    WinSetFocus(HWND_DESKTOP, num_entry);
    WinSendMsg(num_entry, EM_SETSEL, MPFROM2SHORT(0, 10), 0);
    type("4x2");
    EXPECT_EQ(text_of(num_entry), "42");
    EXPECT_EQ(spin_value(num), 42);
}

TEST_F(Values, SliderPositionsInIncrementsAndPixels) {
    HWND s = slider(SLS_HORIZONTAL | SLS_SNAPTOINCREMENT, 11);
    LONG shaft = SHORT2FROMMR(WinSendMsg(s, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0));
    ASSERT_GT(shaft, 100);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(s, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(5))));
    EXPECT_EQ(arm(s, SMA_INCREMENTVALUE), 5);
    // With 11 increments the positions run from 0 to 10, so 5 is halfway along pixels 0 to shaft -
    // 1. A shaft of 201 would give 100.
    EXPECT_EQ(static_cast<LONG>(SHORT1FROMMR(WinSendMsg(s, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0))), std::lround((shaft - 1) / 2.0));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(s, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(11))));
    // The refused 11 sends no notification, which leaves the one for 5.
    EXPECT_EQ(count(WM_CONTROL, SLN_CHANGE), 1u);
    // In pixels: the last position is the shaft length less one.
    WinSendMsg(s, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), MPFROMLONG(static_cast<ULONG>(shaft + 50)));
    EXPECT_EQ(static_cast<LONG>(SHORT1FROMMR(WinSendMsg(s, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0))), shaft - 1);
    EXPECT_EQ(arm(s, SMA_INCREMENTVALUE), 10);
    take();
    WinSetFocus(HWND_DESKTOP, s);
    key("Left");
    key("Left");
    EXPECT_EQ(arm(s, SMA_INCREMENTVALUE), 8);
    key("Home");
    EXPECT_EQ(arm(s, SMA_INCREMENTVALUE), 0);
    EXPECT_EQ(count(WM_CONTROL, SLN_CHANGE), 3u);
}

TEST_F(Values, DraggingTheArmTracksAndSnapsOnRelease) {
    HWND s = slider(SLS_HORIZONTAL | SLS_SNAPTOINCREMENT, 5);
    RECTL r = automation::rect_on_screen(s);
    LONG y = (r.yBottom + r.yTop) / 2;
    // The arm starts at home, at the left end.
    pm_input_mouse_move(r.xLeft + 9, y);
    pm_input_mouse_button(1, true, r.xLeft + 9, y);
    for (LONG x = r.xLeft + 20; x < r.xLeft + 120; x += 20) pm_input_mouse_move(x, y);
    pm_input_mouse_button(1, false, r.xLeft + 120, y);
    settle();
    EXPECT_GE(count(WM_CONTROL, SLN_SLIDERTRACK), 1u);  // moves may be merged
    EXPECT_EQ(count(WM_CONTROL, SLN_CHANGE), 1u);
    LONG inc = arm(s, SMA_INCREMENTVALUE);
    // Five increments number 0 to 4, so 2 is the middle. The pixel check below shows that the arm
    // itself snapped there, not just the reported increment.
    EXPECT_EQ(inc, 2);
    LONG shaft = SHORT2FROMMR(WinSendMsg(s, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0));
    EXPECT_EQ(static_cast<LONG>(SHORT1FROMMR(WinSendMsg(s, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0))), std::lround((shaft - 1) / 2.0));
    // A read-only slider does not move for the user.
    HWND ro = make(WC_SLIDER, SLS_READONLY | SLS_RIBBONSTRIP, 10, 300, 220, 30, 39);
    take();
    click(ro);
    WinSetFocus(HWND_DESKTOP, ro);
    key("Right");
    EXPECT_EQ(static_cast<LONG>(SHORT1FROMMR(WinSendMsg(ro, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0))), 0);
    EXPECT_EQ(count(WM_CONTROL, SLN_CHANGE), 0u);
}

TEST_F(Values, ScrollBarReportsCommandsAndKeepsItsRange) {
    HWND sb = make(WC_SCROLLBAR, SBS_VERT | SBS_AUTOTRACK, 700, 100, 18, 300, 8);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(sb, SBM_SETSCROLLBAR, MPFROMSHORT(20), MPFROM2SHORT(0, 90))));
    WinSendMsg(sb, SBM_SETTHUMBSIZE, MPFROM2SHORT(10, 100), 0);
    EXPECT_EQ(lresult(WinSendMsg(sb, SBM_QUERYPOS, 0, 0)), 20);
    MRESULT range = WinSendMsg(sb, SBM_QUERYRANGE, 0, 0);
    EXPECT_EQ(SHORT1FROMMR(range), 0);
    EXPECT_EQ(SHORT2FROMMR(range), 90);
    WinSendMsg(sb, SBM_SETPOS, MPFROMSHORT(500), 0);
    EXPECT_EQ(lresult(WinSendMsg(sb, SBM_QUERYPOS, 0, 0)), 90);  // kept in range
    // Back to 20, so that there is shaft on both sides of the thumb for the page clicks.
    WinSendMsg(sb, SBM_SETPOS, MPFROMSHORT(20), 0);
    take();
    struct Case { POINTL at; USHORT cmd; };
    const Case cases[] = {
        {{9, 295}, SB_LINEUP},
        {{9, 5}, SB_LINEDOWN},
        {{9, 250}, SB_PAGEUP},     // the shaft above the thumb
        {{9, 40}, SB_PAGEDOWN},
    };
    for (const Case& c : cases) {
        click(sb, &c.at);
        std::vector<USHORT> cmds;
        for (const Note& n : notes())
            if (n.msg == WM_VSCROLL) cmds.push_back(SHORT2FROMMP(n.mp2));
        // The command must come first and SB_ENDSCROLL last; repeats between them are allowed.
        ASSERT_GE(cmds.size(), 2u) << c.cmd;
        EXPECT_EQ(cmds.front(), c.cmd);
        EXPECT_EQ(cmds.back(), SB_ENDSCROLL);
        EXPECT_EQ(lresult(WinSendMsg(sb, SBM_QUERYPOS, 0, 0)), 20);  // the owner moves it, not the bar
        take();
    }
    // Dragging the thumb tracks, then reports where it was let go.
    RECTL r = automation::rect_on_screen(sb);
    // The arrows take 18 each and the thumb 26, a tenth of the 264 left between them, so the thumb
    // travels 238. At position 20 of 90 its top is 238 * 20 / 90 = 52 below the upper arrow, and 6
    // more lands inside it.
    LONG thumb_y = r.yTop - 18 - (300 - 36 - 26) * 20 / 90 - 6;
    pm_input_mouse_move(r.xLeft + 9, thumb_y);
    pm_input_mouse_button(1, true, r.xLeft + 9, thumb_y);
    pm_input_mouse_move(r.xLeft + 9, thumb_y - 60);
    pm_input_mouse_button(1, false, r.xLeft + 9, thumb_y - 60);
    settle();
    std::vector<USHORT> cmds;
    // Stays -1, and so fails the bounds, if no SB_SLIDERPOSITION arrives.
    LONG released = -1;
    for (const Note& n : notes())
        if (n.msg == WM_VSCROLL) {
            cmds.push_back(SHORT2FROMMP(n.mp2));
            if (SHORT2FROMMP(n.mp2) == SB_SLIDERPOSITION) released = static_cast<SHORT>(SHORT1FROMMP(n.mp2));
        }
    ASSERT_GE(cmds.size(), 3u);
    EXPECT_EQ(cmds.front(), SB_SLIDERTRACK);
    // 60 pixels down are 60 * 90 / 238, about 22 units, so the thumb should stop near 42; the
    // bounds leave room for rounding.
    EXPECT_GT(released, 35);
    EXPECT_LT(released, 50);
    EXPECT_EQ(cmds.back(), SB_ENDSCROLL);
}

}  // namespace
