// Presentation spaces on the screen: origin, clip region and the screen's row order.
#include <gtest/gtest.h>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/gpi/gpi.h"

namespace {

TEST(WindowPS, DrawsThroughTheClipAtTheOrigin) {
    // Clip: two pieces of a 40 x 20 window at (100, 200), the middle excluded.
    Region clip(RECTL{100, 200, 140, 220});
    clip.subtract(RECTL{110, 200, 130, 220});
    HPS hps = gpi_create_window_ps(0x80000001u, POINTL{100, 200}, clip);
    ASSERT_NE(hps, 0u);
    {
        std::lock_guard<std::mutex> g(screen_lock());
        for (auto& p : screen_buffer().pixels) p = 0x111111;
    }
    screen_take_damage();
    RECTL all{0, 0, 40, 20};
    ASSERT_TRUE(WinFillRect(hps, &all, CLR_RED));
    struct P { LONG x, y; ULONG rgb; };
    const P pts[] = {{100, 200, 0xFF0000}, {109, 219, 0xFF0000}, {110, 200, 0x111111}, {129, 210, 0x111111},
                     {130, 210, 0xFF0000}, {139, 219, 0xFF0000}, {140, 210, 0x111111}, {99, 200, 0x111111},
                     {120, 220, 0x111111}};
    for (const P& p : pts) EXPECT_EQ(screen_pixel(p.x, p.y), p.rgb) << p.x << "," << p.y;
    // Row order: desktop y counts from the bottom, rows are stored top first.
    ScreenBuffer& sb = screen_buffer();
    EXPECT_EQ(sb.pixels[static_cast<size_t>(sb.height - 1 - 200) * sb.width + 100], 0xFF0000u);
    // What was painted is damage for the back end, and nothing more than the window.
    Region dmg = screen_take_damage();
    EXPECT_TRUE(dmg.contains(100, 200));
    EXPECT_FALSE(dmg.contains(99, 200));
    EXPECT_FALSE(dmg.contains(141, 219));
    // A new clip moves the drawing.
    gpi_set_window_ps_clip(hps, POINTL{0, 0}, Region(RECTL{0, 0, 5, 5}));
    RECTL one{0, 0, 1, 1};
    WinFillRect(hps, &one, CLR_BLUE);
    EXPECT_EQ(screen_pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(GpiQueryDevice(hps), WinOpenWindowDC(0x80000001u));
    LONG caps[2];
    ASSERT_TRUE(DevQueryCaps(GpiQueryDevice(hps), CAPS_COLOR_PLANES, 2, caps));
    EXPECT_EQ(caps[0], 1);
    EXPECT_EQ(caps[1], 24);
    gpi_destroy_window_ps(hps);
    EXPECT_FALSE(WinFillRect(hps, &one, CLR_BLUE)) << "the handle is gone";
}

TEST(WindowPS, BorderAndScreenToScreenBlit) {
    HPS hps = gpi_create_window_ps(0x80000002u, POINTL{0, 0}, Region(RECTL{0, 0, 50, 50}));
    RECTL r{0, 0, 10, 10};
    WinFillRect(hps, &r, CLR_WHITE);
    ASSERT_TRUE(WinDrawBorder(hps, &r, 2, 1, CLR_BLACK, CLR_YELLOW, DB_STANDARD | DB_INTERIOR));
    EXPECT_EQ(screen_pixel(0, 0), 0u);
    EXPECT_EQ(screen_pixel(1, 5), 0u);
    EXPECT_EQ(screen_pixel(2, 5), 0xFFFF00u);
    EXPECT_EQ(screen_pixel(5, 9), 0u);
    EXPECT_EQ(screen_pixel(5, 8), 0xFFFF00u);
    EXPECT_EQ(screen_pixel(8, 5), 0u);
    // Copying within the screen must not deadlock on its own lock.
    POINTL pts[3] = {{20, 20}, {30, 30}, {0, 0}};
    ASSERT_EQ(GpiBitBlt(hps, hps, 3, pts, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    EXPECT_EQ(screen_pixel(20, 20), 0u);
    EXPECT_EQ(screen_pixel(22, 25), 0xFFFF00u);
    gpi_destroy_window_ps(hps);
}

}  // namespace
