// Painting: update regions from creation, uncovering and invalidation, the update rectangle
// WinBeginPaint hands out, clipping of children, erasing, and what reaches the screen.
#include "tests/platform/pm/pm_test_util.h"

#include <functional>

#include "toolkit/platform/display/screen.h"

using namespace pmtest;

namespace {

// Fills its update rectangle with the colour index kept in window word 0 and records it.
MRESULT painter_proc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_PAINT) {
        RECTL r;
        HPS hps = WinBeginPaint(h, 0, &r);
        // The rectangle travels in the two message parameters, lower left corner first and upper
        // right second, and paints() unpacks it in the same order. Each coordinate has to fit in
        // 16 unsigned bits.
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
        // The 4 extra bytes hold the colour index that painter_proc reads at offset 0.
        ASSERT_TRUE(WinRegisterClass(hab, "painter", painter_proc, 0, 4));
    }
    HWND painter(HWND parent, LONG x, LONG y, LONG cx, LONG cy, LONG color, ULONG style = WS_VISIBLE) {
        // The window is made hidden even when a visible one is asked for, so its colour is stored
        // before it can need painting.
        HWND h = WinCreateWindow(parent, "painter", "", style & ~WS_VISIBLE, x, y, cx, cy, 0, HWND_TOP, 0, nullptr, nullptr);
        WinSetWindowULong(h, 0, static_cast<ULONG>(color));
        if (style & WS_VISIBLE) WinShowWindow(h, TRUE);
        return h;
    }
    // The update rectangles painted, per window.
    std::vector<std::pair<HWND, RECTL>> paints() {
        // Pumping first lets the pending paints run and be recorded. Taking the log then empties
        // it, so each call reports only what was painted since the log was last taken.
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
    // The windows cover 0 to 100 and 50 to 150, so moving the upper one bares 50 to 100 on both
    // axes. The lower window sits at the origin, so its own coordinates are the same. Paints of
    // other windows, such as the moved one, are allowed.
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
    // Uses up the paints from creation, so each case below sees only those its own invalidation
    // causes.
    paints();
    struct Case {
        HWND parent, kid;
        // Passed to WinInvalidateRect as its flag for including children. A clipping parent leaves
        // its child alone unless this is TRUE. A parent that does not clip paints over its child,
        // so the child has to repaint even with FALSE.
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
    // The second child covers 210 to 230 across and 10 to 30 up, so blue here means it was painted
    // after its parent.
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
    // No rectangle means the whole window, so nothing is left to update and the query below
    // answers FALSE.
    WinValidateRect(w, nullptr, FALSE);
    EXPECT_FALSE(WinQueryUpdateRect(w, &upd));
    EXPECT_TRUE(paints().empty());
    WinShowWindow(w, FALSE);
    // Invalidating a hidden window must not bring it a WM_PAINT.
    WinInvalidateRect(w, nullptr, FALSE);
    EXPECT_TRUE(paints().empty());
}

TEST_F(Paint, HidingAWindowRepaintsTheDesktopUnderIt) {
    HWND w = painter(HWND_DESKTOP, 400, 400, 50, 50, CLR_GREEN);
    paints();
    EXPECT_EQ(screen_pixel(420, 420), static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_GREEN)));
    WinShowWindow(w, FALSE);
    // The pixel says something only after the desktop has been filled in again, so the test waits
    // for that work to end.
    ASSERT_TRUE(pm_wait_idle(5000));
    EXPECT_EQ(screen_pixel(420, 420), static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_DARKCYAN)));
}

MRESULT erasing_client(HWND h, ULONG m, MPARAM a, MPARAM b) {
    // TRUE asks for the background to be filled with the window colour. The class draws nothing
    // itself, so the white pixel below can only come from that fill.
    if (m == WM_ERASEBACKGROUND) return TRUE;
    return WinDefWindowProc(h, m, a, b);
}

TEST_F(Paint, AClientThatAsksForItGetsItsBackgroundErased) {
    ASSERT_TRUE(WinRegisterClass(hab, "eraser", erasing_client, 0, 0));
    ULONG fl = 0;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "eraser", "", 0, 0, 0, &client);
    // The frame is sized and shown only here. The point read below, (620, 120), lies 20 in from
    // its lower left corner on both axes.
    WinSetWindowPos(frame, 0, 600, 100, 50, 50, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    pump(hab);
    EXPECT_EQ(screen_pixel(620, 120), static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_WHITE)));
}

// A presentation space follows its window: what is drawn through it after the windows
// changed lands where the window is now and only where it can be seen now.
TEST_F(Paint, APresentationSpaceHeldWhileWindowsChangeDrawsOnlyWhereItsWindowShowsNow) {
    const auto rgb = [](LONG c) { return static_cast<std::uint32_t>(gpi_default_palette_rgb(c)); };
    struct Case {
        const char* what;
        std::function<void(HWND a, HWND b)> change;
        POINTL probe;           // desktop point after the change
        LONG expect;            // colour index there after drawing through A's old space
        POINTL drawn;           // where A's drawing lands now (its (5, 5)), or (-1, -1)
    } cases[] = {
        {"another window comes on top", [](HWND, HWND b) { WinSetWindowPos(b, HWND_TOP, 50, 50, 0, 0, SWP_MOVE | SWP_ZORDER); },
         {60, 60}, CLR_BLUE, {5, 5}},
        {"the window moves", [](HWND a, HWND) { WinSetWindowPos(a, 0, 500, 0, 0, 0, SWP_MOVE); }, {5, 5}, CLR_DARKCYAN, {505, 5}},
        {"the window is hidden", [](HWND a, HWND) { WinShowWindow(a, FALSE); }, {5, 5}, CLR_DARKCYAN, {-1, -1}},
        {"a child is shown over a clipping parent", [](HWND a, HWND) {
             // Same order as painter(): created hidden, coloured, then shown. The lambda captures
             // nothing, so it cannot call the fixture's helper.
             HWND kid = WinCreateWindow(a, "painter", "", 0, 20, 20, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
             WinSetWindowULong(kid, 0, CLR_BLUE);
             WinShowWindow(kid, TRUE);
         }, {25, 25}, CLR_BLUE, {5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clipping children is what the last case depends on: without it, A's fill would go over
        // the child.
        HWND a = painter(HWND_DESKTOP, 0, 0, 100, 100, CLR_RED, WS_VISIBLE | WS_CLIPCHILDREN);
        HWND b = painter(HWND_DESKTOP, 300, 300, 100, 100, CLR_BLUE);
        paints();
        // Taken before the change and kept through it, so the later fill goes through a space
        // older than the new layout.
        HPS hps = WinGetPS(a);
        ASSERT_NE(hps, 0u);
        c.change(a, b);
        // The repaints the change causes must finish before the green fill. If they came later,
        // they could hide green that landed in the wrong place.
        paints();
        ASSERT_TRUE(pm_wait_idle(5000));
        // All of A in its own coordinates. When A moves to x = 500, its (5, 5) lands at (505, 5),
        // while the old spot must stay desktop colour.
        RECTL all{0, 0, 100, 100};
        WinFillRect(hps, &all, CLR_GREEN);
        EXPECT_EQ(screen_pixel(c.probe.x, c.probe.y), rgb(c.expect));
        if (c.drawn.x >= 0) {
            EXPECT_EQ(screen_pixel(c.drawn.x, c.drawn.y), rgb(CLR_GREEN));
        }
        WinReleasePS(hps);
        // The windows go before the next case, which starts again from the same two positions.
        WinDestroyWindow(a);
        WinDestroyWindow(b);
        paints();
    }
}

// The same inside WM_PAINT: a window that comes on top and paints itself while another is
// between WinBeginPaint and its drawing is not painted over.
std::function<void()> g_between_begin_and_draw;
MRESULT slow_painter(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_PAINT) {
        RECTL r;
        HPS hps = WinBeginPaint(h, 0, &r);
        // Runs the test's hook while the space from WinBeginPaint is held but nothing has been
        // drawn through it.
        if (g_between_begin_and_draw) g_between_begin_and_draw();
        WinFillRect(hps, &r, CLR_RED);
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(h, m, a, b);
}

TEST_F(Paint, AWindowThatComesOnTopDuringAnotherWindowsPaintIsNotPaintedOver) {
    ASSERT_TRUE(WinRegisterClass(hab, "slowpainter", slow_painter, 0, 0));
    HWND b = painter(HWND_DESKTOP, 300, 300, 100, 100, CLR_BLUE);
    paints();
    HWND a = WinCreateWindow(HWND_DESKTOP, "slowpainter", "", 0, 0, 0, 100, 100, 0, HWND_BOTTOM, 0, nullptr, nullptr);
    g_between_begin_and_draw = [b] {
        g_between_begin_and_draw = nullptr;
        WinSetWindowPos(b, HWND_TOP, 50, 50, 0, 0, SWP_MOVE | SWP_ZORDER);
        // Paints b at once, inside a's WM_PAINT, so its blue is already on the screen when the red
        // fill follows.
        WinUpdateWindow(b);
    };
    WinShowWindow(a, TRUE);
    pump(hab);
    g_between_begin_and_draw = nullptr;
    // This point lies in both windows and must stay b's blue. The next lies only in a, and its red
    // proves that the delayed fill did draw.
    EXPECT_EQ(screen_pixel(60, 60), static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_BLUE)));
    EXPECT_EQ(screen_pixel(10, 10), static_cast<std::uint32_t>(gpi_default_palette_rgb(CLR_RED)));
}

}  // namespace
