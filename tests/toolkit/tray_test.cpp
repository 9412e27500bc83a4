// A toolkit window's icon in the desktop's tray: shown, clicked with the real mouse, taken
// away (also twice), and refused when the desktop runs no tray.
#include "tests/toolkit/fixture.h"

#include <cstdlib>

#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/display/screen.h"
#include "tests/support/tray_pixels.h"

using namespace tltest;

namespace {

// Puts a frame's icon in the desktop's tray, sends mouse input to it and checks both the signals
// that arrive and the pixels on the screen. The two handlers append to global lists, which SetUp
// empties, and the test pumps messages until the expected number is there. The tray's appearance
// and removal are followed by looking up its window by class. The two fixtures differ in
// TRELLIS_TRAY, which has to be settled before the base SetUp runs.
struct Press {
    HWND window;
    int x, y, button;
};
std::vector<Press> g_presses, g_releases;

int on_press(HWND w, int x, int y, int button, void*) {
    g_presses.push_back(Press{w, x, y, button});
    return 1;
}
int on_release(HWND w, int x, int y, int button, void*) {
    g_releases.push_back(Press{w, x, y, button});
    return 1;
}

HWND tray_window(bool visible) {
    automation::Query q;
    q.cls = "TrellisTray";
    // Asked for a visible tray, 0 means hidden or gone; with hidden windows included, 0 means that
    // no such window exists at all.
    q.include_hidden = !visible;
    return automation::find_window(q);
}


class TrayIcon : public Toolkit {
protected:
    void SetUp() override {
        unsetenv("TRELLIS_TRAY");
        g_presses.clear();
        g_releases.clear();
        Toolkit::SetUp();
    }
    // Short idle waits are repeated from within the pump, so this thread's own messages are
    // handled between them.
    bool settled() { return pump_until([] { return automation::wait_idle(20); }); }
};

TEST_F(TrayIcon, ShownClickedAndRemoved) {
    ASSERT_NE(tl::g.tray_server.load(), 0u) << "the desktop's tray did not answer at start-up";
    HWND frame = window(200, 100);
    tl_signal_connect(frame, "button_press_event", TL_SIGNAL_FUNC(on_press), nullptr);
    tl_signal_connect(frame, "button_release_event", TL_SIGNAL_FUNC(on_release), nullptr);
    HPOINTER icon = tl_icon_load(0, 2000);
    ASSERT_NE(icon, 0u);
    const LONG sw = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    // The bare desktop's colour, against which the tray's area is compared after removal.
    const auto desktop = static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_DARKCYAN));

    ASSERT_NE(tl_tray_icon_add(frame, icon), 0);
    ASSERT_TRUE(pump_until([] { return tray_window(true) != 0; })) << "no tray shown";
    ASSERT_TRUE(settled());
    HWND tray = tray_window(true);
    RECTL r = automation::rect_on_screen(tray);
    EXPECT_EQ(r.xRight, sw);
    // Desktop y grows upwards, so 0 is the bottom edge and the tray sits in the lower right
    // corner.
    EXPECT_EQ(r.yBottom, 0);
    EXPECT_GT(trellis_test::tray_icon_pixels(r), 30) << "the icon is not on the desktop";
    // The toolkit's hidden window carries the icon; the test without a tray checks that it stays
    // unset there.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(tl::g.hidden, WM_QUERYICON, 0, 0)), icon);

    // A person's clicks on the icon, left and then right, reach the window's handlers.
    POINTL at{(r.xRight - r.xLeft) / 2, (r.yTop - r.yBottom) / 2};
    ASSERT_TRUE(automation::click(tray, 1, &at));
    ASSERT_TRUE(automation::click(tray, 2, &at));
    // Waits for releases, since each follows its press; the presses must then be complete as well.
    ASSERT_TRUE(pump_until([] { return g_releases.size() == 2; }));
    ASSERT_EQ(g_presses.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g_presses[i].window, frame);
        // Entry 0 is the left click with button 1, entry 1 the right click with button 2.
        EXPECT_EQ(g_presses[i].button, i + 1);
        // The click point is relative to the tray, the handler's x to the desktop: with the tray's
        // left edge at 1000 and at.x 12, 1012 is expected.
        EXPECT_EQ(g_presses[i].x, r.xLeft + at.x) << "the pointer's desktop x";
        EXPECT_EQ(g_releases[i].button, i + 1);
    }

    // Removed: the desktop shows where the icon was. Removed again: nothing happens, and a
    // click there reaches nobody's handler.
    for (int round = 0; round < 2; ++round) {
        // The second round finds no icon and must still answer non-zero.
        EXPECT_NE(tl_tray_icon_remove(), 0);
        ASSERT_TRUE(pump_until([] { return tray_window(true) == 0; }));
        ASSERT_TRUE(settled());
        // Samples every third pixel each way over the tray's former rectangle, comparing only the
        // low 24 bits.
        for (LONG x = r.xLeft; x < r.xRight; x += 3)
            for (LONG y = r.yBottom; y < r.yTop; y += 3) ASSERT_EQ(screen_pixel(x, y) & 0xFFFFFF, desktop) << x << "," << y;
    }
    // With no visible tray window to aim at, the press and release go in at desktop coordinates,
    // hence the added offsets.
    pm_input_mouse_button(1, true, r.xLeft + at.x, r.yBottom + at.y);
    pm_input_mouse_button(1, false, r.xLeft + at.x, r.yBottom + at.y);
    ASSERT_TRUE(settled());
    EXPECT_EQ(g_presses.size(), 2u);

    // Shown again afterwards, the icon works as before.
    ASSERT_NE(tl_tray_icon_add(frame, icon), 0);
    ASSERT_TRUE(pump_until([] { return tray_window(true) != 0; }));
    ASSERT_TRUE(settled());
    // The tray is looked up afresh instead of reusing the handle from before the removal.
    ASSERT_TRUE(automation::click(tray_window(true), 1, &at));
    ASSERT_TRUE(pump_until([] { return g_presses.size() == 3; }));
    EXPECT_EQ(tl_tray_icon_remove(), 1);
}

class NoTrayIcon : public Toolkit {
protected:
    void SetUp() override {
        setenv("TRELLIS_TRAY", "0", 1);
        Toolkit::SetUp();
    }
    void TearDown() override {
        // The base teardown runs while the variable is still set; it is cleared afterwards so that
        // later tests do not inherit it.
        Toolkit::TearDown();
        unsetenv("TRELLIS_TRAY");
    }
};

TEST_F(NoTrayIcon, WithoutATrayAddAndRemoveAnswerZeroAndChangeNothing) {
    EXPECT_EQ(tl::g.tray_server.load(), 0u);
    HWND frame = window(200, 100);
    HPOINTER icon = tl_icon_load(0, 2000);
    EXPECT_EQ(tl_tray_icon_add(frame, icon), 0);
    EXPECT_EQ(tl::tray_receiver.load(), 0u);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(tl::g.hidden, WM_QUERYICON, 0, 0)), 0u) << "the hidden window's icon changed";
    EXPECT_EQ(tl_tray_icon_remove(), 0);
    // Hidden windows are included, so a tray that merely stayed out of sight would fail this too.
    EXPECT_EQ(tray_window(false), 0u);
}

}  // namespace
