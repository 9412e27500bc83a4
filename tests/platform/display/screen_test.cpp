// The desktop framebuffer: its size, PNG screenshots and the choice of back end.
#include <gtest/gtest.h>

#include <cstdlib>

#include "toolkit/platform/display/png.h"
#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/gpi/gpi.h"
#include "tests/support/test_support.h"

namespace {

TEST(Screen, SizeComesFromTheEnvironment) {
    // Each test runs in its own process, so the size is read here for the first time.
    setenv("TRELLIS_SCREEN", "800x600", 1);
    SIZEL s = screen_size();
    EXPECT_EQ(s.cx, 800);
    EXPECT_EQ(s.cy, 600);
    EXPECT_EQ(screen_buffer().pixels.size(), 800u * 600u);
}

TEST(Screen, DefaultSizeAndHeadlessBackEnd) {
    unsetenv("TRELLIS_SCREEN");
    SIZEL s = screen_size();
    EXPECT_EQ(s.cx, 1024);
    EXPECT_EQ(s.cy, 768);
    setenv("TRELLIS_DISPLAY", "headless", 1);
    display_start();
    EXPECT_EQ(display_kind(), DisplayKind::headless);
    display_flush();  // nothing to wait for
}

TEST(Screen, ScreenshotOfARectangleRoundTrips) {
    trellis_test::ScratchDir dir;
    HPS hps = gpi_create_window_ps(0x80000001u, POINTL{10, 20}, Region(RECTL{0, 0, 1024, 768}));
    RECTL all{-10, -20, 1014, 748};
    WinFillRect(hps, &all, CLR_WHITE);
    RECTL red{0, 0, 4, 2};  // desktop (10, 20) to (14, 22)
    WinFillRect(hps, &red, CLR_RED);
    std::string path = (dir.path() / "part.png").string();
    RECTL shot{10, 20, 16, 23};  // 6 x 3, the red block in its lower-left corner
    ASSERT_TRUE(screen_save_png(path, &shot));
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(png_read_file(path, &w, &h, &px));
    ASSERT_EQ(w, 6);
    ASSERT_EQ(h, 3);
    // PNG rows are top first: the top row is white, the two below start with four red pixels.
    const std::vector<std::uint32_t> expect = {
        0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
        0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFFFFFF, 0xFFFFFF,
        0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFFFFFF, 0xFFFFFF,
    };
    EXPECT_EQ(px, expect);
    ASSERT_TRUE(screen_save_png((dir.path() / "all.png").string()));
    ASSERT_TRUE(png_read_file((dir.path() / "all.png").string(), &w, &h, &px));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_FALSE(screen_save_png((dir.path() / "no" / "such" / "dir.png").string()));
    EXPECT_FALSE(png_read_file((dir.path() / "missing.png").string(), &w, &h, &px));
    gpi_destroy_window_ps(hps);
}

}  // namespace
