// The desktop as a person sees it: one colour wherever no window is, from the start and after
// every move, menu and resize, and no desktop showing through a window.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/platform.h"
#include "toolkit/platform/pm/input.h"

namespace {

// A framed white window is moved, covered by a menu, resized and hidden, and after each step the
// whole screen is compared with the rectangles of the visible windows. white_proc fills whatever
// area it is asked to paint, so a pixel of the desktop's colour inside a window means a repaint
// was missed. Every comparison goes through settle first, because painting happens only when this
// thread's queue is run. The steps build on each other: each starts from the position and size the
// one before it left.
MRESULT white_proc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_PAINT) {
        RECTL r;
        HPS hps = WinBeginPaint(h, 0, &r);
        WinFillRect(hps, &r, CLR_WHITE);
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(h, m, a, b);
}

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, 0u);
        ASSERT_TRUE(WinRegisterClass(hab, "white", white_proc, CS_SIZEREDRAW, 0));
        ULONG fl = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "white", "Desktop", 0, 0, 0, &client);
        ASSERT_NE(frame, 0u);
        // The frame is created without being shown, then placed, sized and shown in one call, so
        // the test starts from a known rectangle.
        WinSetWindowPos(frame, HWND_TOP, 100, 100, 320, 240, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
        settle();
    }
    void TearDown() override { pm_reset_for_tests(); }

    // Runs this thread's queue until every queue is idle and nothing waits to be painted.
    void settle() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        QMSG q;
        for (;;) {
            bool any = false;
            while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) {
                WinDispatchMsg(hab, &q);
                any = true;
            }
            // Dispatching a message may post others, so only a pass that found nothing, with the
            // other queues idle too, counts as settled.
            if (!any && pm_wait_idle(0)) return;
            if (std::chrono::steady_clock::now() > end) FAIL() << "the desktop never settled";
            // Sleeps only when there was nothing to do, which gives other threads time to finish.
            if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Every pixel outside the visible top-level windows has the desktop's colour, and none
    // inside them does (a window that was not repainted would show the desktop through it).
    void expect_clean_desktop(const std::string& after) {
        settle();
        std::vector<RECTL> windows;
        for (HWND h = WinQueryWindow(HWND_DESKTOP, QW_TOP); h; h = WinQueryWindow(h, QW_NEXT)) {
            if (!WinIsWindowVisible(h)) continue;
            SWP swp{};
            WinQueryWindowPos(h, &swp);
            // Right and top are exclusive: the frame at (100, 100) sized 320 by 240 becomes 100,
            // 100, 420, 340.
            windows.push_back(RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy});
        }
        SIZEL s = screen_size();
        LONG w = 0, h = 0;
        std::vector<std::uint32_t> px = screen_read(RECTL{0, 0, s.cx, s.cy}, &w, &h);
        ASSERT_EQ(w, s.cx);
        long stray = 0, holes = 0;
        std::string first;
        for (LONG y = 0; y < h; ++y) {
            for (LONG x = 0; x < w; ++x) {
                // The pixels are stored top row first while y grows upwards, so y = 0 is the last
                // row, h - 1. The mask drops the top byte, which is no part of the colour.
                std::uint32_t c = px[static_cast<size_t>(h - 1 - y) * w + x] & 0xFFFFFF;
                bool covered = false;
                for (const RECTL& r : windows) covered = covered || (x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop);
                bool desktop = c == kDesktopColour;
                // Equal means wrong both ways: covered and desktop-coloured is a hole, uncovered
                // and of another colour is a stray pixel.
                if (covered == desktop) {
                    (covered ? holes : stray)++;
                    // Only the first bad pixel is described; the counts tell how many there are.
                    if (first.empty()) {
                        char buf[96];
                        std::snprintf(buf, sizeof buf, "first at (%ld, %ld): 0x%06x", static_cast<long>(x), static_cast<long>(y), c);
                        first = buf;
                    }
                }
            }
        }
        EXPECT_EQ(stray, 0) << "after " << after << ": desktop pixels of another colour; " << first;
        EXPECT_EQ(holes, 0) << "after " << after << ": the desktop shows through a window; " << first;
    }

    HAB hab = 0;
    HMQ hmq = 0;
    HWND frame = 0, client = 0;
};

TEST_F(Desktop, KeepsOneColourThroughMovesMenusAndResizes) {
    expect_clean_desktop("the start");

    // Only SWP_MOVE is given, so the zero size is ignored and the frame now spans x 420 to 740 and
    // y 260 to 500.
    WinSetWindowPos(frame, 0, 420, 260, 0, 0, SWP_MOVE);
    expect_clean_desktop("a move");

    // Created under HWND_OBJECT, the menu stays off the screen until it is popped up. It is asked
    // for at x = 360, 60 pixels left of the frame's edge.
    HWND menu = WinCreateWindow(HWND_OBJECT, WC_MENU, "", 0, 0, 0, 0, 0, client, HWND_TOP, 77, nullptr, nullptr);
    ASSERT_NE(menu, 0u);
    const char* items[] = {"First item", "Second item", "A rather longer third item"};
    for (USHORT i = 0; i < 3; ++i) {
        MENUITEM mi{};
        mi.iPosition = MIT_END;
        mi.afStyle = MIS_TEXT;
        mi.id = static_cast<USHORT>(100 + i);
        WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(items[i]));
    }
    // Half over the frame, half over the desktop.
    ASSERT_TRUE(WinPopupMenu(HWND_DESKTOP, client, menu, 360, 420, 0, 0));
    expect_clean_desktop("a menu opening");
    pm_input_char(KC_VIRTUALKEY, 1, 0, 0, VK_ESC);
    pm_input_char(KC_VIRTUALKEY | KC_KEYUP, 1, 0, 0, VK_ESC);
    settle();
    // Checked before the pixels, since a menu still open could count as one more visible window
    // and pass the comparison.
    ASSERT_FALSE(WinIsWindowVisible(menu)) << "Esc did not close the menu";
    expect_clean_desktop("a menu closing");

    // Shrinking uncovers desktop that must be repainted; growing, further down, adds window area
    // that must be filled.
    WinSetWindowPos(frame, 0, 0, 0, 180, 140, SWP_SIZE);
    expect_clean_desktop("a resize smaller");
    WinSetWindowPos(frame, 0, 0, 0, 500, 400, SWP_SIZE);
    expect_clean_desktop("a resize larger");

    WinShowWindow(frame, FALSE);
    expect_clean_desktop("hiding the window");
}

}  // namespace
