// The desktop's tray: found through the initiate, icons shown in the bottom-right corner
// and taken away again, clicks on an icon handed back to the window that put it there.
#include "tests/platform/pm/pm_test_util.h"

#include <cstdlib>

#include "toolkit/platform/display/screen.h"
#include "tests/support/tray_pixels.h"
#include "toolkit/platform/gpi/gpi.h"

using namespace pmtest;

namespace {

constexpr ULONG kAdd = WM_USER + 1, kRemove = WM_USER + 2;

class Tray : public PmTest {
protected:
    void SetUp() override {
        unsetenv("TRELLIS_TRAY");
        PmTest::SetUp();
        client = child(HWND_OBJECT, 0, 0, 1, 1);
        icon = WinLoadPointer(HWND_DESKTOP, 0, 2000);
        ASSERT_NE(icon, 0u);
    }
    // The window that answered the initiate, or 0.
    HWND server() {
        take_log();
        WinDdeInitiate(client, "SystrayServer", "TRAY", nullptr);
        for (const Seen& s : take_log())
            if (s.msg == WM_DDE_INITIATEACK && s.hwnd == client) return static_cast<HWND>(s.mp1);
        return 0;
    }
    // Until every queue, ours too, has nothing left to do: the tray has painted.
    void settle() {
        for (int i = 0; i < 200; ++i) {
            pump(hab);
            // What the others posted us while we waited is ours to handle still.
            if (pm_wait_idle(20) && pump(hab) == 0) return;
        }
        ADD_FAILURE() << "the queues did not settle";
    }
    static RECTL rect_of(HWND h) {
        SWP swp{};
        WinQueryWindowPos(h, &swp);
        return RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
    }
    // (window, message, desktop x, desktop y) of the tray's clicks that reached our windows.
    struct Event {
        HWND hwnd;
        ULONG msg;
        SHORT x, y;
        bool operator==(const Event& o) const { return hwnd == o.hwnd && msg == o.msg && x == o.x && y == o.y; }
    };
    static std::vector<Event> tray_events(const std::vector<Seen>& seen) {
        std::vector<Event> out;
        for (const Seen& s : seen)
            if (s.msg & 0x2000)
                out.push_back(Event{s.hwnd, s.msg, static_cast<SHORT>(SHORT1FROMMP(s.mp1)), static_cast<SHORT>(SHORT2FROMMP(s.mp1))});
        return out;
    }
    HWND client = 0;
    HPOINTER icon = 0;
};

TEST_F(Tray, ShowsIconsInTheCornerHandsClicksBackAndTakesThemAway) {
    HWND tray = server();
    ASSERT_NE(tray, 0u) << "no tray answered the initiate";
    EXPECT_EQ(WinQueryWindow(tray, QW_PARENT), HWND_DESKTOP);
    EXPECT_FALSE(WinIsWindowVisible(tray)) << "an empty tray shows nothing";
    LONG sw = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    const auto desktop = static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_DARKCYAN));

    HWND other = child(HWND_OBJECT, 0, 0, 1, 1);
    ASSERT_TRUE(WinPostMsg(tray, kAdd, MPFROMHWND(client), MPFROMLONG(icon)));
    settle();
    ASSERT_TRUE(WinIsWindowVisible(tray));
    RECTL one = rect_of(tray);
    EXPECT_EQ(one.xRight, sw);
    EXPECT_EQ(one.yBottom, 0);
    EXPECT_GT(trellis_test::tray_icon_pixels(one), 30) << "the icon is not drawn";

    // A second window's icon goes beside it; the first window showing another replaces its own.
    WinPostMsg(tray, kAdd, MPFROMHWND(other), MPFROMLONG(icon));
    WinPostMsg(tray, kAdd, MPFROMHWND(client), MPFROMLONG(WinLoadPointer(HWND_DESKTOP, 0, 3800)));
    settle();
    RECTL two = rect_of(tray);
    EXPECT_EQ(two.xRight, sw);
    EXPECT_EQ(two.xRight - two.xLeft - (one.xRight - one.xLeft), one.yTop - one.yBottom - 6) << "one cell more";
    LONG cell = two.xRight - two.xLeft - (one.xRight - one.xLeft);

    // Real clicks on each icon reach its own window, as the button messages with 0x2000 added.
    struct Click {
        int button;
        int icon;
    };
    const Click clicks[] = {{1, 0}, {2, 1}, {3, 0}};
    std::vector<Event> want;
    for (const Click& c : clicks) {
        LONG x = two.xLeft + 3 + c.icon * cell + cell / 2, y = two.yBottom + 3 + cell / 2;
        pm_input_mouse_button(c.button, true, x, y);
        pm_input_mouse_button(c.button, false, x, y);
        ULONG down = c.button == 1 ? WM_BUTTON1DOWN : c.button == 2 ? WM_BUTTON2DOWN : WM_BUTTON3DOWN;
        HWND to = c.icon == 0 ? client : other;
        want.push_back(Event{to, down | 0x2000, static_cast<SHORT>(x), static_cast<SHORT>(y)});
        want.push_back(Event{to, (down + 1) | 0x2000, static_cast<SHORT>(x), static_cast<SHORT>(y)});
    }
    settle();
    EXPECT_EQ(tray_events(take_log()), want);

    // Taken away one by one, and once more: the strip shrinks, then the desktop shows again.
    WinPostMsg(tray, kRemove, MPFROMHWND(client), 0);
    settle();
    EXPECT_EQ(rect_of(tray).xRight - rect_of(tray).xLeft, one.xRight - one.xLeft);
    for (int i = 0; i < 2; ++i) {
        WinPostMsg(tray, kRemove, MPFROMHWND(other), 0);
        WinPostMsg(tray, kRemove, MPFROMHWND(client), 0);
        settle();
        EXPECT_FALSE(WinIsWindowVisible(tray));
        for (LONG x = two.xLeft; x < two.xRight; x += 5)
            for (LONG y = two.yBottom; y < two.yTop; y += 5) ASSERT_EQ(screen_pixel(x, y) & 0xFFFFFF, desktop) << x << "," << y;
    }
    // A click where the icons were reaches the desktop, not the windows that had them.
    pm_input_mouse_button(1, true, two.xLeft + 10, 10);
    pm_input_mouse_button(1, false, two.xLeft + 10, 10);
    settle();
    EXPECT_TRUE(tray_events(take_log()).empty());
}

TEST_F(Tray, AnIconWhoseWindowIsGoneIsDroppedNotClicked) {
    HWND tray = server();
    ASSERT_NE(tray, 0u);
    HWND gone = child(HWND_OBJECT, 0, 0, 1, 1);
    WinPostMsg(tray, kAdd, MPFROMHWND(client), MPFROMLONG(icon));
    WinPostMsg(tray, kAdd, MPFROMHWND(gone), MPFROMLONG(icon));
    settle();
    RECTL both = rect_of(tray);
    WinDestroyWindow(gone);
    // The second icon's place gets the click; its window is no more, so nobody hears of it.
    LONG x = both.xRight - 6, y = both.yBottom + 10;
    pm_input_mouse_button(1, true, x, y);
    pm_input_mouse_button(1, false, x, y);
    settle();
    EXPECT_TRUE(tray_events(take_log()).empty());
    EXPECT_LT(rect_of(tray).xRight - rect_of(tray).xLeft, both.xRight - both.xLeft) << "the orphan stays shown";
    // Nor does a window that is not one get an icon.
    WinPostMsg(tray, kRemove, MPFROMHWND(client), 0);
    WinPostMsg(tray, kAdd, MPFROMHWND(0x80FFFFF0u), MPFROMLONG(icon));
    settle();
    EXPECT_FALSE(WinIsWindowVisible(tray));
}

class NoTray : public PmTest {
protected:
    void SetUp() override {
        setenv("TRELLIS_TRAY", "0", 1);
        PmTest::SetUp();
    }
    void TearDown() override {
        PmTest::TearDown();
        unsetenv("TRELLIS_TRAY");
    }
};

TEST_F(NoTray, TrellisTrayZeroLeavesTheDesktopWithoutOne) {
    HWND client = child(HWND_OBJECT, 0, 0, 1, 1);
    take_log();
    ASSERT_TRUE(WinDdeInitiate(client, "SystrayServer", "TRAY", nullptr));
    EXPECT_TRUE(only(take_log(), {WM_DDE_INITIATEACK}).empty());
}

}  // namespace
