// Focus, activation, enabled state and capture, and real input turned into messages:
// mouse to the window under the pointer or the capture, double clicks, enter and leave,
// context menus, the wheel, and keys to the focus window.
#include "tests/platform/pm/pm_test_util.h"

using namespace pmtest;

namespace {

// Base for the input tests. Input calls only queue mouse and key events, so a test feeds them,
// calls settle() to have them dispatched, and compares the recorded messages. Calling settle() or
// take_log() and ignoring the result discards what was recorded during setup.
class FocusInput : public PmTest {
protected:
    // Feeds input and lets the queue deliver it.
    std::vector<Seen> settle() {
        pump(hab);
        return take_log();
    }
};

TEST_F(FocusInput, SetFocusSendsLoseThenGainAndActivatesTopLevelFrames) {
    ULONG fl = FCF_TITLEBAR;
    HWND c1 = 0, c2 = 0;
    HWND f1 = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "recorder", "one", 0, 0, 0, &c1);
    HWND f2 = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "recorder", "two", 0, 0, 0, &c2);
    // in2 is a child of the second frame's client, so giving it the focus must also find and
    // activate f2, the top-level frame above it.
    HWND in2 = child(c2, 0, 0, 5, 5);
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, c1));
    // Drops the messages from creation and the first focus change, leaving only the switch from c1
    // to in2.
    take_log();
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, in2));
    auto seen = take_log();
    std::vector<std::tuple<HWND, ULONG, MPARAM, MPARAM>> got;
    // Both message types go into one list with their parameters, so the comparison checks the
    // order between them as well. WM_SETFOCUS carries the other window and whether focus is
    // gained; WM_ACTIVATE carries the new state and the frame.
    for (const Seen& s : seen)
        if (s.msg == WM_SETFOCUS || s.msg == WM_ACTIVATE) got.emplace_back(s.hwnd, s.msg, s.mp1, s.mp2);
    // Lose focus, the old client hears of deactivation (through its frame), the new one of
    // activation, then the gain.
    std::vector<std::tuple<HWND, ULONG, MPARAM, MPARAM>> want{
        {c1, WM_SETFOCUS, in2, FALSE},
        {c1, WM_ACTIVATE, FALSE, f1},
        {c2, WM_ACTIVATE, TRUE, f2},
        {in2, WM_SETFOCUS, c1, TRUE},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), in2);
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), f2);
    EXPECT_EQ(WinQueryWindow(HWND_DESKTOP, QW_TOP), f2);  // the active frame comes to the front
    // Focus inside the same frame moves without activation messages.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, c2));
    EXPECT_TRUE(only(take_log(), {WM_ACTIVATE}).empty());
    // Activating the first frame again brings the focus back to where it was there.
    ASSERT_TRUE(WinSetActiveWindow(HWND_DESKTOP, f1));
    // Only the frame was named, yet c1 gets the focus because it last had it inside f1.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), c1);
    // Destroying the focus window leaves the focus on its parent.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, in2));
    // The parent c2 takes over, so the focus never names a destroyed window.
    WinDestroyWindow(in2);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), c2);
}

TEST_F(FocusInput, EnableWindowSendsWmEnableOnChangeOnly) {
    HWND w = child(HWND_OBJECT, 0, 0, 1, 1);
    take_log();
    EXPECT_TRUE(WinIsWindowEnabled(w));
    WinEnableWindow(w, FALSE);
    // The window is already disabled, so this call sends nothing. Three calls make two changes and
    // two WM_ENABLE messages.
    WinEnableWindow(w, FALSE);
    EXPECT_FALSE(WinIsWindowEnabled(w));
    WinEnableWindow(w, TRUE);
    EXPECT_EQ(only(take_log(), {WM_ENABLE}).size(), 2u);
    EXPECT_EQ(WinQueryWindowULong(w, QWL_STYLE) & WS_DISABLED, 0u);
}

TEST_F(FocusInput, MouseGoesToTheWindowUnderThePointerOrTheCapture) {
    // The parent covers 100 to 300 both ways, with a as its left half and b as its right half. The
    // disabled window lies over the lower left corner of a.
    HWND top = child(HWND_DESKTOP, 100, 100, 200, 200);
    HWND a = child(top, 0, 0, 100, 200);
    HWND b = child(top, 100, 0, 100, 200);
    HWND off = child(top, 0, 0, 50, 50, 0, WS_VISIBLE | WS_DISABLED);
    settle();
    // Input comes in desktop coordinates, messages carry window ones: (150, 180) less a's origin
    // (100, 100) is (50, 80).
    pm_input_mouse_button(1, true, 150, 180);   // inside a, at (50, 80)
    pm_input_mouse_button(1, false, 150, 180);
    pm_input_mouse_move(250, 150);              // inside b, at (50, 50)
    // The point is inside a as well, but the disabled window on top swallows the press instead of
    // letting it through to a.
    pm_input_mouse_button(1, true, 120, 120);   // on the disabled window: dropped
    auto seen = settle();
    auto moves = only(seen, {WM_BUTTON1DOWN, WM_BUTTON1UP, WM_MOUSEMOVE});
    std::vector<std::pair<HWND, ULONG>> want{{a, WM_BUTTON1DOWN}, {a, WM_BUTTON1UP}, {b, WM_MOUSEMOVE}};
    EXPECT_EQ(moves, want);
    for (const Seen& s : seen)
        if (s.msg == WM_BUTTON1DOWN) {
            EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMP(s.mp1)), 50);
            EXPECT_EQ(static_cast<SHORT>(SHORT2FROMMP(s.mp1)), 80);
        }
    // Releases the button whose press was dropped, so that it does not count as held during the
    // capture part.
    pm_input_mouse_button(1, false, 120, 120);
    // With the capture, a gets everything, in its own coordinates even outside it.
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, a));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), a);
    // The point lies left of and below a, so subtracting its origin (100, 100) gives (-50, -40).
    pm_input_mouse_move(50, 60);
    seen = settle();
    ASSERT_EQ(only(seen, {WM_MOUSEMOVE}), (std::vector<std::pair<HWND, ULONG>>{{a, WM_MOUSEMOVE}}));
    for (const Seen& s : seen)
        if (s.msg == WM_MOUSEMOVE) {
            // SHORT1FROMMP yields an unsigned value, in which -50 reads as 65486. The cast to
            // SHORT brings the sign back.
            EXPECT_EQ(static_cast<SHORT>(SHORT1FROMMP(s.mp1)), -50);
            EXPECT_EQ(static_cast<SHORT>(SHORT2FROMMP(s.mp1)), -40);
        }
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, 0));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    (void)off;
}

TEST_F(FocusInput, SecondQuickPressIsADoubleClickAndButtonTwoBringsAContextMenu) {
    HWND w = child(HWND_DESKTOP, 0, 0, 100, 100);
    settle();
    struct Case {
        int button;
        ULONG down, dbl, up;
    } cases[] = {{1, WM_BUTTON1DOWN, WM_BUTTON1DBLCLK, WM_BUTTON1UP},
                 {3, WM_BUTTON3DOWN, WM_BUTTON3DBLCLK, WM_BUTTON3UP}};
    for (const Case& k : cases) {
        // Three presses at one point show that a double click uses up the pair: the third press is
        // not joined to the second and arrives as a plain down.
        for (int i = 0; i < 3; ++i) {
            pm_input_mouse_button(k.button, true, 10, 10);
            pm_input_mouse_button(k.button, false, 10, 10);
        }
        auto got = only(settle(), {k.down, k.dbl, k.up});
        // A third press starts over: down, up, double, up, down, up.
        std::vector<std::pair<HWND, ULONG>> want{{w, k.down}, {w, k.up}, {w, k.dbl}, {w, k.up}, {w, k.down}, {w, k.up}};
        EXPECT_EQ(got, want) << k.button;
    }
    // Far apart, two presses stay single presses.
    pm_input_mouse_button(1, true, 10, 10);
    pm_input_mouse_button(1, false, 10, 10);
    // The second press comes just as quickly as a double click would, but 50 pixels away both
    // ways, so the distance alone keeps it single.
    pm_input_mouse_button(1, true, 60, 60);
    pm_input_mouse_button(1, false, 60, 60);
    EXPECT_EQ(only(settle(), {WM_BUTTON1DBLCLK}).size(), 0u);
    pm_input_mouse_button(2, true, 20, 30);
    pm_input_mouse_button(2, false, 20, 30);
    auto seen = settle();
    // The context menu message follows the release of button 2, not its press.
    ASSERT_EQ(only(seen, {WM_BUTTON2UP, WM_CONTEXTMENU}),
              (std::vector<std::pair<HWND, ULONG>>{{w, WM_BUTTON2UP}, {w, WM_CONTEXTMENU}}));
    for (const Seen& s : seen)
        if (s.msg == WM_CONTEXTMENU) {
            // The first parameter holds the pointer position, with x in the low word. In the
            // second, the low word is TRUE because the pointer, not the keyboard, asked for the
            // menu.
            EXPECT_EQ(SHORT1FROMMP(s.mp1), 20);
            EXPECT_EQ(SHORT2FROMMP(s.mp2), 0);
            EXPECT_EQ(SHORT1FROMMP(s.mp2), TRUE);
        }
}

TEST_F(FocusInput, EnterAndLeaveFollowThePointer) {
    HWND a = child(HWND_DESKTOP, 0, 0, 50, 50);
    HWND b = child(HWND_DESKTOP, 50, 0, 50, 50);
    settle();
    pm_input_mouse_move(10, 10);
    pm_input_mouse_move(20, 10);   // still in a: nothing new
    // Crossing from a into b yields two messages, and a must hear of the leave before b hears of
    // the enter.
    pm_input_mouse_move(60, 10);
    // The desktop adds no entry of its own to the log, so only b's leave is seen.
    pm_input_mouse_move(500, 500); // over the desktop
    auto got = only(settle(), {WM_MOUSEENTER, WM_MOUSELEAVE});
    std::vector<std::pair<HWND, ULONG>> want{{a, WM_MOUSEENTER}, {a, WM_MOUSELEAVE}, {b, WM_MOUSEENTER}, {b, WM_MOUSELEAVE}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(WM_MOUSEENTER, 0x041Eu);
    EXPECT_EQ(WM_MOUSELEAVE, 0x041Fu);
}

TEST_F(FocusInput, KeysGoToTheFocusWindowAndSetKeyState) {
    HWND a = child(HWND_DESKTOP, 0, 0, 50, 50);
    HWND b = child(HWND_DESKTOP, 50, 0, 50, 50);
    WinSetFocus(HWND_DESKTOP, b);
    settle();
    pm_input_char(KC_CHAR | KC_SHIFT, 1, 0x1E, 'A', 0);
    pm_input_char(KC_VIRTUALKEY, 1, 0, 0, VK_TAB);
    // The key state changes with the input call itself. It is read here before settle() has
    // delivered any WM_CHAR.
    EXPECT_EQ(WinGetKeyState(HWND_DESKTOP, VK_TAB) & 0x8000, 0x8000);
    pm_input_char(KC_VIRTUALKEY | KC_KEYUP, 1, 0, 0, VK_TAB);
    EXPECT_EQ(WinGetKeyState(HWND_DESKTOP, VK_TAB) & 0x8000, 0);
    auto seen = settle();
    std::vector<Seen> chars;
    for (const Seen& s : seen)
        if (s.msg == WM_CHAR) chars.push_back(s);
    // One character, one key press and one key release make three messages, kept in the order they
    // were fed.
    ASSERT_EQ(chars.size(), 3u);
    for (const Seen& s : chars) EXPECT_EQ(s.hwnd, b);
    EXPECT_EQ(SHORT1FROMMP(chars[0].mp1), KC_CHAR | KC_SHIFT);
    // The first parameter packs the flags in its low word, the repeat count in the next byte and
    // the scan code in the top byte.
    EXPECT_EQ((chars[0].mp1 >> 24) & 0xFF, 0x1Eu);
    EXPECT_EQ(SHORT1FROMMP(chars[0].mp2), 'A');
    // The second parameter holds the character in its low word and the virtual key in its high
    // word.
    EXPECT_EQ(SHORT2FROMMP(chars[1].mp2), VK_TAB);
    EXPECT_TRUE(SHORT1FROMMP(chars[2].mp1) & KC_KEYUP);
    pm_input_mouse_button(1, true, 10, 10);
    EXPECT_EQ(WinGetKeyState(HWND_DESKTOP, VK_BUTTON1) & 0x8000, 0x8000);
    pm_input_mouse_button(1, false, 10, 10);
    EXPECT_EQ(WinGetKeyState(HWND_DESKTOP, VK_BUTTON1) & 0x8000, 0);
    POINTL p;
    ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &p));
    // Button input carries a position too, so the pointer is at x = 10 without any separate move.
    EXPECT_EQ(p.x, 10);
    (void)a;
}

TEST_F(FocusInput, UnhandledKeysClimbTheOwnerChain) {
    HWND owner = child(HWND_OBJECT, 0, 0, 1, 1);
    // The owner sits under HWND_OBJECT while the parent is the desktop, so a key that reaches the
    // owner can only have come by the owner link, not the parent link.
    HWND w = WinCreateWindow(HWND_DESKTOP, "recorder", "", WS_VISIBLE, 0, 0, 10, 10, owner, HWND_TOP, 0, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, w);
    settle();
    pm_input_char(KC_CHAR, 1, 0, 'x', 0);
    EXPECT_EQ(only(settle(), {WM_CHAR}), (std::vector<std::pair<HWND, ULONG>>{{w, WM_CHAR}, {owner, WM_CHAR}}));
}

TEST_F(FocusInput, WheelScrollsTheWindowUnderThePointer) {
    HWND w = child(HWND_DESKTOP, 0, 0, 50, 50);
    settle();
    // A negative count scrolls down: -2 gives two SB_LINEDOWN commands and one closing
    // SB_ENDSCROLL.
    pm_input_wheel(10, 10, -2);
    auto seen = settle();
    std::vector<USHORT> cmds;
    // The scroll command is in the high word of the second parameter.
    for (const Seen& s : seen)
        if (s.msg == WM_VSCROLL && s.hwnd == w) cmds.push_back(SHORT2FROMMP(s.mp2));
    EXPECT_EQ(cmds, (std::vector<USHORT>{SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(FocusInput, PressActivatesTheFrameItLandsIn) {
    ULONG fl = FCF_TITLEBAR;
    HWND c1 = 0, c2 = 0;
    HWND f1 = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "recorder", "one", 0, 0, 0, &c1);
    HWND f2 = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "recorder", "two", 0, 0, 0, &c2);
    // The frames are created hidden and shown only once placed, f1 over x = 0 to 200 and f2 over
    // 300 to 500, so the press at (100, 50) can only hit f1.
    WinSetWindowPos(f1, 0, 0, 0, 200, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    WinSetWindowPos(f2, 0, 300, 0, 200, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    // f2 must be active first, otherwise the press would change nothing and no WM_ACTIVATE would
    // be seen.
    WinSetActiveWindow(HWND_DESKTOP, f2);
    settle();
    pm_input_mouse_button(1, true, 100, 50);
    pm_input_mouse_button(1, false, 100, 50);
    auto seen = settle();
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), f1);
    auto order = only(seen, {WM_ACTIVATE, WM_BUTTON1DOWN});
    ASSERT_GE(order.size(), 2u);
    // There is one press in the log, so with at least two entries and the press last, activation
    // messages came before it. The client can thus rely on its frame being active when it handles
    // the button.
    EXPECT_EQ(order.back(), std::make_pair(c1, ULONG(WM_BUTTON1DOWN)));  // activation first
}

}  // namespace
