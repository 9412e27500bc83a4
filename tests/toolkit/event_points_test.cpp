// Points and rectangles that handlers are given, worked out by hand for real windows.
#include <vector>
#include "tests/toolkit/fixture.h"
#include "toolkit/platform/automation/automation.h"

using namespace tltest;

namespace {

struct Seen {
    HWND window;
    long x, y, w, h;
};
std::vector<Seen> seen;

int on_button(HWND win, int x, int y, int, void*) {
    seen.push_back({win, x, y, 0, 0});
    return 1;
}
int on_expose(HWND win, TL_EXPOSE* r, void*) {
    seen.push_back({win, r->x, r->y, r->width, r->height});
    return 1;
}
int on_expose_scribbling(HWND win, TL_EXPOSE* r, void* d) {
    on_expose(win, r, d);
    *r = TL_EXPOSE{-1, -1, -1, -1};
    return 2;
}

class ToolkitEventPoints : public Toolkit {
protected:
    void SetUp() override {
        Toolkit::SetUp();
        seen.clear();
    }
};

// A click 50 pixels below the client's top reads 50 whether the handler sits on the frame or
// on the client: the point belongs to the window that received it.
TEST_F(ToolkitEventPoints, ButtonPointsAreTheReceivingWindowsForFrameAndClientHandlers) {
    HWND frame = window(200, 120);
    HWND c = client(frame);
    struct { bool on_frame; ULONG msg; const char* signal; } cases[] = {
        {true, WM_BUTTON1DOWN, "button_press_event"},  {false, WM_BUTTON1DOWN, "button_press_event"},
        {true, WM_BUTTON2UP, "button_release_event"}, {false, WM_BUTTON2UP, "button_release_event"},
    };
    for (auto& k : cases) {
        seen.clear();
        HWND target = k.on_frame ? frame : c;
        tl_signal_connect(target, k.signal, TL_SIGNAL_FUNC(on_button), nullptr);
        ASSERT_EQ(tl::dispatch(c, k.msg, MPFROM2SHORT(30, 120 - 50), 0), 1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].window, target);
        EXPECT_EQ(seen[0].x, 30);
        EXPECT_EQ(seen[0].y, 50) << (k.on_frame ? "handler on the frame" : "handler on the client");
        tl_signal_disconnect_by_window(target);
    }
}

TEST_F(ToolkitEventPoints, RealClickReadsTheSameForFrameAndClient) {
    HWND frame = window(200, 120);
    HWND c = client(frame);
    tl_window_show(frame);
    // The press goes to the frame's handler, the release to the client's.
    tl_signal_connect(frame, "button_press_event", TL_SIGNAL_FUNC(on_button), nullptr);
    tl_signal_connect(c, "button_release_event", TL_SIGNAL_FUNC(on_button), nullptr);
    POINTL at{30, 120 - 50};
    ASSERT_TRUE(automation::click(c, 1, &at));
    ASSERT_TRUE(pump_until([] { return seen.size() >= 2; }));
    EXPECT_EQ(seen[0].window, frame);
    EXPECT_EQ(seen[1].window, c);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.x, 30);
        EXPECT_EQ(s.y, 50);
    }
}

// An update rectangle of PM's {10, 20, 60, 50} (top edge exclusive) in a 100-pixel-high client
// is x 10, y 50, 50 wide and 30 high from the top; every expose handler is given exactly that.
TEST_F(ToolkitEventPoints, EveryExposeHandlerGetsTheSameRectangle) {
    HWND frame = window(200, 100);
    HWND c = client(frame);
    pump();
    tl_signal_connect(c, "expose_event", TL_SIGNAL_FUNC(on_expose_scribbling), nullptr);
    tl_signal_connect(c, "expose_event", TL_SIGNAL_FUNC(on_expose), nullptr);
    WinValidateRect(c, nullptr, FALSE);
    RECTL r{10, 20, 60, 50};
    WinInvalidateRect(c, &r, FALSE);
    EXPECT_EQ(tl::dispatch(c, WM_PAINT, 0, 0), 1) << "the last handler's result";
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.x, 10);
        EXPECT_EQ(s.y, 50);
        EXPECT_EQ(s.w, 50);
        EXPECT_EQ(s.h, 30);
    }
    RECTL left{};
    EXPECT_FALSE(WinQueryUpdateRect(c, &left)) << "the paint validated the region";
}

// A vertical box of a 100 x 30 and a 50 x 20 widget cannot grow across (its widest child is
// fixed), so redrawing it places nothing; its first child keeps its packed rectangle.
TEST_F(ToolkitEventPoints, RedrawOfABoxWhoseWidestChildIsFixedKeepsTheFirstChildsSize) {
    HWND frame = window(300, 200);
    HWND box = tl_box_new(BOXVERT, 0);
    HWND a = tl_text_new("a", 0);
    HWND b = tl_text_new("b", 0);
    tl_box_pack_start(frame, box, 0, 0, 1, 1, 0);
    tl_box_pack_start(box, a, 100, 30, 0, 0, 0);
    tl_box_pack_start(box, b, 50, 20, 0, 0, 0);
    tl_window_redraw(frame);
    const Rect packed_a{0, 0, 100, 30}, packed_b{0, 30, 50, 20};
    ASSERT_EQ(rect_in(a, box), packed_a);
    ASSERT_EQ(rect_in(b, box), packed_b);
    tl_window_redraw(box);
    EXPECT_EQ(rect_in(a, box), packed_a);
    EXPECT_EQ(rect_in(b, box), packed_b);
}

}  // namespace
