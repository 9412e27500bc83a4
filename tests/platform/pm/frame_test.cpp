// Frame windows: the controls the flags ask for, formatting when sized, what the frame hands
// to its client, closing, the task list and user tracking.
#include "tests/platform/pm/pm_test_util.h"

#include <cstring>

using namespace pmtest;

namespace {

// Builds real frame windows and checks what becomes of them in their child windows, positions,
// style bits, task list entries and messages. Each test makes its own frame with
// WinCreateStdWindow and a client of class "recorder", whose messages take_log() hands back. Tests
// that look at messages empty the log once the frame is set up, so that creation traffic does not
// count. Mouse input goes in through the pm_input calls in desktop coordinates and takes effect
// when this thread pumps its queue, so a pump stands between a click and its checks.
class Frames : public PmTest {};

// Each row names child ids that must exist and ids that must not. FCF_CLOSEBUTTON without
// FCF_MINMAX still brings an FID_MINMAX child, and flags of 0 still give a client.
TEST_F(Frames, FlagsDecideTheFrameControls) {
    struct Case {
        ULONG fl;
        std::vector<ULONG> present, absent;
    } cases[] = {
        {FCF_TITLEBAR, {FID_TITLEBAR, FID_CLIENT}, {FID_SYSMENU, FID_MINMAX}},
        {FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX, {FID_TITLEBAR, FID_SYSMENU, FID_MINMAX}, {}},
        {FCF_SYSMENU | FCF_CLOSEBUTTON, {FID_SYSMENU, FID_MINMAX}, {FID_TITLEBAR}},
        {0, {FID_CLIENT}, {FID_TITLEBAR, FID_SYSMENU, FID_MINMAX}},
    };
    for (const Case& k : cases) {
        ULONG fl = k.fl;
        HWND client = 0;
        HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "recorder", "Title", 0, 0, 0, &client);
        ASSERT_NE(frame, 0u);
        EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
        for (ULONG id : k.present) EXPECT_NE(WinWindowFromID(frame, id), 0u) << std::hex << k.fl << " " << id;
        for (ULONG id : k.absent) EXPECT_EQ(WinWindowFromID(frame, id), 0u) << std::hex << k.fl << " " << id;
        char name[16];
        // System classes read back as # and their number: #1 is the frame class, #9 the title bar.
        WinQueryClassName(frame, sizeof name, name);
        EXPECT_STREQ(name, "#1");
        if (HWND tb = WinWindowFromID(frame, FID_TITLEBAR)) {
            WinQueryClassName(tb, sizeof name, name);
            EXPECT_STREQ(name, "#9");
        }
        WinDestroyWindow(frame);
        EXPECT_FALSE(WinIsWindow(hab, client));
    }
}

TEST_F(Frames, SizingTheFrameFormatsTitleBarAndClient) {
    ULONG fl = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_SYSMENU | FCF_MINMAX;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "recorder", "T", 0, 0, 0, &client);
    take_log();
    ASSERT_TRUE(WinSetWindowPos(frame, 0, 10, 10, 400, 300, SWP_MOVE | SWP_SIZE));
    // The layout is worked out from the system values, so it holds for whatever they are. With a
    // border of 4 and a title bar of 20, the client would be 392 by 272 at (4, 4), and the title
    // bar would start at 300 - 4 - 20 = 276, as y counts upwards.
    LONG b = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER), th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    SWP c, t;
    WinQueryWindowPos(client, &c);
    WinQueryWindowPos(WinWindowFromID(frame, FID_TITLEBAR), &t);
    EXPECT_EQ(c.x, b);
    EXPECT_EQ(c.y, b);
    EXPECT_EQ(c.cx, 400 - 2 * b);
    EXPECT_EQ(c.cy, 300 - 2 * b - th);
    EXPECT_EQ(t.y, 300 - b - th);
    EXPECT_EQ(t.cy, th);
    EXPECT_GT(t.x, b);  // the system menu sits left of it
    // The client got the new size.
    bool sized = false;
    // Each WM_SIZE to the client overwrites the verdict, so the last one counts; the low half of
    // its mp2 is the new width.
    for (const Seen& s : take_log())
        if (s.hwnd == client && s.msg == WM_SIZE) sized = SHORT1FROMMP(s.mp2) == 400 - 2 * b;
    EXPECT_TRUE(sized);
    RECTL r{0, 0, 400, 300};
    ASSERT_TRUE(WinCalcFrameRect(frame, &r, TRUE));
    EXPECT_EQ(r.xRight - r.xLeft, c.cx);
    EXPECT_EQ(r.yTop - r.yBottom, c.cy);
    // A title bar taken away (reparented) gives its room to the client.
    WinSetParent(WinWindowFromID(frame, FID_TITLEBAR), HWND_OBJECT, FALSE);
    WinDestroyWindow(WinWindowFromID(frame, FID_SYSMENU));
    WinDestroyWindow(WinWindowFromID(frame, FID_MINMAX));
    // Sent rather than posted, so the frame has been formatted again before the client is
    // measured. The client must gain exactly th in height.
    WinSendMsg(frame, WM_UPDATEFRAME, 0, 0);
    WinQueryWindowPos(client, &c);
    EXPECT_EQ(c.cy, 300 - 2 * b);
}

TEST_F(Frames, FrameHandsUserMessagesCommandsAndCloseToItsClient) {
    ULONG fl = FCF_TITLEBAR;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "recorder", "T", 0, 0, 0, &client);
    take_log();
    WinSendMsg(frame, WM_USER, 11, 12);
    WinSendMsg(frame, WM_COMMAND, 5, 0);
    WinSendMsg(frame, WM_CLOSE, 0, 0);
    // Window and order both count: the three messages must arrive once each, at the client, as
    // sent. The parameters 11 and 12 are not compared.
    auto got = only(take_log(), {WM_USER, WM_COMMAND, WM_CLOSE});
    std::vector<std::pair<HWND, ULONG>> want{{client, WM_USER}, {client, WM_COMMAND}, {client, WM_CLOSE}};
    EXPECT_EQ(got, want);
    // The client's default answer to WM_CLOSE ends the loop.
    QMSG q;
    // WinGetMsg returns FALSE for WM_QUIT alone. Were none posted, this call would block instead
    // of failing.
    EXPECT_FALSE(WinGetMsg(hab, &q, 0, 0, 0));
    EXPECT_EQ(q.msg, ULONG(WM_QUIT));
    // Text set on the frame shows in its title bar.
    WinSetWindowText(frame, "New title");
    char t[32];
    WinQueryWindowText(WinWindowFromID(frame, FID_TITLEBAR), sizeof t, t);
    EXPECT_STREQ(t, "New title");
}

TEST_F(Frames, CloseFromTheSystemMenuAndTheHostCloseButtonReachTheClient) {
    ULONG fl = FCF_TITLEBAR | FCF_SYSMENU;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "recorder", "T", 0, 0, 0, &client);
    WinSetWindowPos(frame, 0, 0, 0, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    pump(hab);
    take_log();
    // A double click on the system-menu button.
    HWND sys = WinWindowFromID(frame, FID_SYSMENU);
    POINTL p{3, 3};
    WinMapWindowPoints(sys, HWND_DESKTOP, &p, 1);
    // There is no pause between the rounds, so the second press counts as a double click. One
    // WM_CLOSE is expected, not one per click.
    for (int i = 0; i < 2; ++i) {
        pm_input_mouse_button(1, true, p.x, p.y);
        pm_input_mouse_button(1, false, p.x, p.y);
    }
    // The client's answer to WM_CLOSE queues WM_QUIT. The loop below takes it off and stops there,
    // so that the second half does not start with it still waiting.
    QMSG q;
    while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE) && q.msg != WM_QUIT) WinDispatchMsg(hab, &q);
    EXPECT_EQ(only(take_log(), {WM_CLOSE}), (std::vector<std::pair<HWND, ULONG>>{{client, WM_CLOSE}}));
    pm_input_close_frontmost();
    while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE) && q.msg != WM_QUIT) WinDispatchMsg(hab, &q);
    EXPECT_EQ(only(take_log(), {WM_CLOSE}), (std::vector<std::pair<HWND, ULONG>>{{client, WM_CLOSE}}));
}

TEST_F(Frames, OneClickOnTheSystemMenuButtonOpensTheWindowMenu) {
    ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "recorder", "T", 0, 0, 0, &client);
    WinSetWindowPos(frame, 0, 0, 0, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    pump(hab);
    HWND sys = WinWindowFromID(frame, FID_SYSMENU);
    POINTL p{3, 3};
    WinMapWindowPoints(sys, HWND_DESKTOP, &p, 1);
    pm_input_mouse_button(1, true, p.x, p.y);
    pm_input_mouse_button(1, false, p.x, p.y);
    // Finds the popup among the desktop's children by its class, #4 for menus, and by its owner,
    // which ties it to this frame's button. Gives 0 while there is none. The loop runs to the end
    // so that the enumeration is closed on every path.
    auto menu_of = [&]() -> HWND {
        HENUM e = WinBeginEnumWindows(HWND_DESKTOP);
        HWND found = 0;
        while (HWND h = WinGetNextWindow(e)) {
            char cls[8];
            WinQueryClassName(h, sizeof cls, cls);
            if (std::strcmp(cls, "#4") == 0 && WinQueryWindow(h, QW_OWNER) == sys) found = h;
        }
        WinEndEnumWindows(e);
        return found;
    };
    ASSERT_TRUE(pump_until(hab, [&] { return menu_of() != 0; }));
    HWND menu = menu_of();
    EXPECT_EQ(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0), 7u);
    // Its choices become the frame's system commands: Close reaches the client as WM_CLOSE.
    take_log();
    WinSendMsg(sys, WM_COMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    QMSG q;
    while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE) && q.msg != WM_QUIT) WinDispatchMsg(hab, &q);
    EXPECT_EQ(only(take_log(), {WM_CLOSE}), (std::vector<std::pair<HWND, ULONG>>{{client, WM_CLOSE}}));
}

TEST_F(Frames, MinMaxButtonsMinimiseAndRestore) {
    ULONG fl = FCF_TITLEBAR | FCF_MINMAX | FCF_SIZEBORDER;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "recorder", "T", 0, 0, 0, &client);
    WinSetWindowPos(frame, 0, 100, 100, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    pump(hab);
    HWND mm = WinWindowFromID(frame, FID_MINMAX);
    SWP m;
    WinQueryWindowPos(mm, &m);
    // Clicks at x inside the min/max control, halfway up. It reads m by reference, so m has to be
    // queried again after the frame changes size, or the click lands by the old measurements.
    auto click = [&](LONG x) {
        POINTL p{x, m.cy / 2};
        WinMapWindowPoints(mm, HWND_DESKTOP, &p, 1);
        pm_input_mouse_button(1, true, p.x, p.y);
        pm_input_mouse_button(1, false, p.x, p.y);
        pump(hab);
    };
    click(m.cx - 2);  // the right-hand button: maximise
    EXPECT_TRUE(WinQueryWindowULong(frame, QWL_STYLE) & WS_MAXIMIZED);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // not a double click
    WinQueryWindowPos(mm, &m);
    click(m.cx - 2);  // now it restores
    EXPECT_EQ(WinQueryWindowULong(frame, QWL_STYLE) & WS_MAXIMIZED, 0u);
    SWP f;
    WinQueryWindowPos(frame, &f);
    EXPECT_EQ(f.cx, 300);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    WinQueryWindowPos(mm, &m);
    click(2);  // the left one: minimise
    EXPECT_TRUE(WinQueryWindowULong(frame, QWL_STYLE) & WS_MINIMIZED);
}

TEST_F(Frames, DraggingTheTitleBarMovesTheFrameAndTheBorderSizesIt) {
    ULONG fl = FCF_TITLEBAR | FCF_SIZEBORDER;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "recorder", "T", 0, 0, 0, &client);
    WinSetWindowPos(frame, 0, 100, 100, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    pump(hab);
    // The drag runs inside this thread's dispatch of the press; the rest of the gesture
    // comes from another thread once the drag has had ample time to begin.
    auto gesture = [&](POINTL from, POINTL to) {
        std::thread mouse([=] {
            pm_input_mouse_move(from.x, from.y);
            pm_input_mouse_button(1, true, from.x, from.y);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            pm_input_mouse_move(to.x, to.y);
            pm_input_mouse_button(1, false, to.x, to.y);
        });
        SWP before;
        WinQueryWindowPos(frame, &before);
        // The wait watches x and width, so a gesture has to change one of them; a purely vertical
        // drag would not end it.
        pump_until(hab, [&] {
            SWP now;
            WinQueryWindowPos(frame, &now);
            return now.x != before.x || now.cx != before.cx;
        });
        // The change can show before the release has been sent, so the thread is joined first and
        // what it left is pumped afterwards.
        mouse.join();
        pump(hab);
    };
    // The frame spans 100 to 400 across and 100 to 300 up, so y 290 is 10 below its top edge. A
    // drag by (30, -40) takes its corner from (100, 100) to (130, 60).
    gesture({200, 290}, {230, 250});  // on the title bar
    SWP p;
    WinQueryWindowPos(frame, &p);
    EXPECT_EQ(p.x, 130);
    EXPECT_EQ(p.y, 60);
    EXPECT_EQ(p.cx, 300);
    // The frame now spans x 130 to 430, which makes 429 its last column. Pulling that by 50 gives
    // a width of 350 and leaves the left edge at 130.
    gesture({429, 150}, {479, 150});  // the right border of the moved frame
    WinQueryWindowPos(frame, &p);
    EXPECT_EQ(p.x, 130);
    EXPECT_EQ(p.cx, 350);
}

TEST_F(Frames, TaskListEntriesFollowVisibilityAndGoWithTheWindow) {
    ULONG fl = FCF_TITLEBAR | FCF_TASKLIST;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "recorder", "In the list", 0, 0, 0, &client);
    HSWITCH sw = WinQuerySwitchHandle(frame, 0);
    ASSERT_NE(sw, 0u);
    SWCNTRL c;
    ASSERT_EQ(WinQuerySwitchEntry(sw, &c), 0u);
    EXPECT_STREQ(c.szSwtitle, "In the list");
    // The entry exists before the frame is first shown; showing it changes the visibility under
    // the same handle.
    EXPECT_EQ(c.uchVisibility, SWL_INVISIBLE);
    WinShowWindow(frame, TRUE);
    WinQuerySwitchEntry(sw, &c);
    EXPECT_EQ(c.uchVisibility, SWL_VISIBLE);
    std::strcpy(c.szSwtitle, "Renamed");
    EXPECT_EQ(WinChangeSwitchEntry(sw, &c), 0u);
    // Without a buffer the call just returns the number of entries. A count of 1 shows that the
    // change added no second entry, and it relies on no other entry being in the list.
    EXPECT_EQ(WinQuerySwitchList(hab, nullptr, 0), 1u);
    WinDestroyWindow(frame);
    EXPECT_EQ(WinQuerySwitchHandle(frame, 0), 0u);
    EXPECT_NE(WinQuerySwitchEntry(sw, &c), 0u);
}

}  // namespace
