// Painting: update regions from creation, uncovering and invalidation, the update rectangle
// WinBeginPaint hands out, clipping of children, erasing, and what reaches the screen.
#include "pm_test_util.h"

#include "display/screen.h"

using namespace pmtest;

namespace {

// Fills its update rectangle with the colour index kept in window word 0 and records it.
MRESULT painter_proc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_PAINT) {
        RECTL r;
        HPS hps = WinBeginPaint(h, 0, &r);
        record(h, m, MPFROM2SHORT(static_cast<USHORT>(r.xLeft), static_cast<USHORT>(r.yBottom)),
               MPFROM2SHORT(static_cast<USHORT>(r.xRight), static_cast<USHORT>(r.yTop)));
        WinFillRect(hps, &r, static_cast<LONG>(WinQueryWindowULong(h, 0)));
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(h, m, a, b);
}

class Paint : public PmTest {
protected:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab, "painter", painter_proc, 0, 4));
    }
    HWND painter(HWND parent, LONG x, LONG y, LONG cx, LONG cy, LONG color, ULONG style = WS_VISIBLE) {
        HWND h = WinCreateWindow(parent, "painter", "", style & ~WS_VISIBLE, x, y, cx, cy, 0, HWND_TOP, 0, nullptr, nullptr);
        WinSetWindowULong(h, 0, static_cast<ULONG>(color));
        if (style & WS_VISIBLE) WinShowWindow(h, TRUE);
        return h;
    }
    // The update rectangles painted, per window.
    std::vector<std::pair<HWND, RECTL>> paints() {
        pump(hab);
        std::vector<std::pair<HWND, RECTL>> out;
        for (const Seen& s : take_log())
            if (s.msg == WM_PAINT)
                out.push_back({s.hwnd, RECTL{SHORT1FROMMP(s.mp1), SHORT2FROMMP(s.mp1), SHORT1FROMMP(s.mp2), SHORT2FROMMP(s.mp2)}});
        return out;
    }
    static bool same(const RECTL& a, const RECTL& b) {
        return a.xLeft == b.xLeft && a.yBottom == b.yBottom && a.xRight == b.xRight && a.yTop == b.yTop;
    }
};

TEST_F(Paint, ShownWindowPaintsWholeOnceAndUncoveredPartsRepaint) {
    HWND below = painter(HWND_DESKTOP, 0, 0, 100, 100, CLR_RED);
    HWND above = painter(HWND_DESKTOP, 50, 50, 100, 100, CLR_BLUE);
    auto first = paints();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(same(first[0].second, RECTL{0, 0, 100, 100}));
    // Moving the upper window away uncovers the corner of the lower one.
    WinSetWindowPos(above, 0, 300, 300, 0, 0, SWP_MOVE);
    auto after = paints();
    bool below_repainted = false;
    for (auto& [h, r] : after)
        if (h == below) below_repainted = same(r, RECTL{50, 50, 100, 100});
    EXPECT_TRUE(below_repainted);
    EXPECT_EQ(screen_pixel(60, 60), static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_RED)));
    EXPECT_EQ(screen_pixel(310, 310), static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_BLUE)));
    // Nothing to do once painted.
    EXPECT_TRUE(paints().empty());
}

TEST_F(Paint, ChildrenAreClippedOrRepaintedAsTheirParentAsks) {
    HWND clip = painter(HWND_DESKTOP, 0, 0, 100, 100, CLR_RED, WS_VISIBLE | WS_CLIPCHILDREN);
    HWND c1 = painter(clip, 10, 10, 20, 20, CLR_BLUE);
    HWND plain = painter(HWND_DESKTOP, 200, 0, 100, 100, CLR_RED);
    HWND c2 = painter(plain, 10, 10, 20, 20, CLR_BLUE);
    paints();
    struct Case {
        HWND parent, kid;
        BOOL include;
        bool kid_repaints;
    } cases[] = {{clip, c1, FALSE, false}, {clip, c1, TRUE, true}, {plain, c2, FALSE, true}};
    for (const Case& k : cases) {
        WinInvalidateRect(k.parent, nullptr, k.include);
        bool kid = false, parent = false;
        for (auto& [h, r] : paints()) {
            kid |= h == k.kid;
            parent |= h == k.parent;
        }
        EXPECT_TRUE(parent);
        EXPECT_EQ(kid, k.kid_repaints);
    }
    // On screen the clipped parent never covered its child.
    EXPECT_EQ(screen_pixel(15, 15), static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_BLUE)));
    EXPECT_EQ(screen_pixel(215, 15), static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_BLUE)));
    EXPECT_EQ(screen_pixel(50, 50), static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_RED)));
}

TEST_F(Paint, ValidatedAndHiddenWindowsGetNoPaint) {
    HWND w = painter(HWND_DESKTOP, 0, 0, 50, 50, CLR_GREEN);
    paints();
    RECTL part{0, 0, 10, 10};
    WinInvalidateRect(w, &part, FALSE);
    RECTL upd;
    EXPECT_TRUE(WinQueryUpdateRect(w, &upd));
    EXPECT_TRUE(same(upd, part));
    WinValidateRect(w, nullptr, FALSE);
    EXPECT_FALSE(WinQueryUpdateRect(w, &upd));
    EXPECT_TRUE(paints().empty());
    WinShowWindow(w, FALSE);
    WinInvalidateRect(w, nullptr, FALSE);
    EXPECT_TRUE(paints().empty());
}

TEST_F(Paint, HidingAWindowRepaintsTheDesktopUnderIt) {
    HWND w = painter(HWND_DESKTOP, 400, 400, 50, 50, CLR_GREEN);
    paints();
    EXPECT_EQ(screen_pixel(420, 420), static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_GREEN)));
    WinShowWindow(w, FALSE);
    ASSERT_TRUE(pm_wait_idle(5000));
    EXPECT_EQ(screen_pixel(420, 420), static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_DARKCYAN)));
}

MRESULT erasing_client(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_ERASEBACKGROUND) return TRUE;
    return WinDefWindowProc(h, m, a, b);
}

TEST_F(Paint, AClientThatAsksForItGetsItsBackgroundErased) {
    ASSERT_TRUE(WinRegisterClass(hab, "eraser", erasing_client, 0, 0));
    ULONG fl = 0;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "eraser", "", 0, 0, 0, &client);
    WinSetWindowPos(frame, 0, 600, 100, 50, 50, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    pump(hab);
    EXPECT_EQ(screen_pixel(620, 120), static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_WHITE)));
}

}  // namespace
