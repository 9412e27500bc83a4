// A multi-line entry field packed into a box shows its text: the box's grey must not become
// the colour of the letters (a licence page would look empty).
#include "tests/toolkit/fixture.h"
#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/display/screen.h"

using namespace tltest;

TEST_F(Toolkit, AnMleInABoxShowsItsTextInBlackOnWhite) {
    HWND frame = window(300, 200);
    HWND box = tl_box_new(BOXVERT, 4);
    tl_box_pack_start(frame, box, 0, 0, 1, 1, 0);
    HWND mle = tl_mle_new(0);
    tl_box_pack_start(box, mle, 200, 150, 1, 1, 0);
    size_client(frame, 300, 201);  // lays the packed windows out
    tl_mle_import(mle, "WWWWWWWWWW\nMMMMMMMMMM\n", 0);
    tl_mle_set_cursor(mle, 0);
    pump(100);
    const RECTL r = automation::rect_on_screen(mle);
    int dark = 0, white = 0;
    {
        std::lock_guard<std::mutex> lock(screen_lock());
        ScreenBuffer& s = screen_buffer();
        ASSERT_TRUE(r.xLeft >= 0 && r.yBottom >= 0 && r.xRight <= s.width && r.yTop <= s.height)
            << r.xLeft << "," << r.yBottom << "," << r.xRight << "," << r.yTop << " on " << s.width << "x" << s.height;
        for (LONG y = r.yBottom + 4; y < r.yTop - 4; ++y)
            for (LONG x = r.xLeft + 4; x < r.xRight - 20; ++x) {
                uint32_t p = s.row_for_y(y)[x] & 0xFFFFFF;
                if (p == 0xFFFFFF) ++white;
                if (((p >> 16) & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40) ++dark;
            }
    }
    EXPECT_GT(dark, 50) << "no dark text pixels in the MLE";
    EXPECT_GT(white, dark) << "the MLE's background is not white";
}

// A licence loaded into a short field opens at its first line, and the keyboard starts there.
TEST_F(Toolkit, AnMleFilledByImportOpensAtItsStart) {
    HWND frame = window(300, 120);
    HWND mle = tl_mle_new(0);
    tl_box_pack_start(frame, mle, 200, 100, 1, 1, 0);
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
    tl_mle_import(mle, text.c_str(), 0);
    size_client(frame, 300, 121);
    tl_window_show(frame);
    WinSetFocus(HWND_DESKTOP, mle);
    pump(50);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYFIRSTCHAR, 0, 0)), 0);
    press("Down");
    pump(50);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYSEL, MPFROMSHORT(MLFQS_CURSORSEL), 0)), 7) << "the cursor starts on the first line";
    EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYFIRSTCHAR, 0, 0)), 0);
}
