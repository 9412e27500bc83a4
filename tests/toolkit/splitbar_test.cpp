// Split bars: the halves' arithmetic, the layout from a window, dragging the splitter with the
// mouse, and the percentage read back.
#include <atomic>
#include <chrono>
#include <thread>
#include "tests/toolkit/fixture.h"
#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/pm/wm.h"

using namespace tltest;

namespace {

class ToolkitSplit : public Toolkit {
protected:
    // A split bar with plain frames as its two halves' contents.
    HWND split(int orientation) {
        a_ = tl_plainframe_new(1);
        b_ = tl_plainframe_new(2);
        return tl_splitbar_new(orientation, a_, b_, 0);
    }
    static HWND half(HWND bar, const char* name) { return (HWND)(uintptr_t)tl_window_get_data(bar, name); }
    HWND a_ = 0, b_ = 0;
};

struct SplitCase {
    int orientation, w, h;
    float percent;
    tltest::Rect upper, lower;  // the halves in the split bar, top-left coordinates
};

TEST_F(ToolkitSplit, HalvesFollowThePercentageAndNeverGoNegative) {
    const SplitCase cases[] = {
        {BOXHORZ, 200, 100, 50.0f, {0, 0, 98, 100}, {102, 0, 98, 100}},
        {BOXHORZ, 200, 100, 25.0f, {0, 0, 48, 100}, {52, 0, 148, 100}},
        {BOXHORZ, 200, 100, 0.0f, {0, 0, 0, 100}, {4, 0, 196, 100}},
        {BOXHORZ, 200, 100, 100.0f, {0, 0, 198, 100}, {200, 0, 0, 100}},
        {BOXHORZ, 200, 100, -40.0f, {0, 0, 0, 100}, {4, 0, 196, 100}},
        {BOXHORZ, 200, 100, 250.0f, {0, 0, 198, 100}, {200, 0, 0, 100}},
        {BOXHORZ, 3, 10, 50.0f, {0, 0, 0, 10}, {3, 0, 0, 10}},
        {BOXHORZ, 1, 1, 50.0f, {0, 0, 0, 1}, {1, 0, 0, 1}},
        {BOXVERT, 100, 150, 50.0f, {0, 0, 100, 73}, {0, 77, 100, 73}},
        {BOXVERT, 100, 150, 20.0f, {0, 0, 100, 28}, {0, 32, 100, 118}},
        {BOXVERT, 100, 2, 50.0f, {0, 0, 100, 0}, {0, 2, 100, 0}},
        {BOXHORZ, 0, 0, 50.0f, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {BOXVERT, 0, 0, 50.0f, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {BOXVERT, 1, 1, 100.0f, {0, 0, 1, 0}, {0, 1, 1, 0}},
        {BOXHORZ, 30000, 30000, 50.0f, {0, 0, 14998, 30000}, {15002, 0, 14998, 30000}},
        {BOXVERT, 30000, 30000, 25.0f, {0, 0, 30000, 7498}, {0, 7502, 30000, 22498}},
        {BOXHORZ, 1, 30000, 0.0f, {0, 0, 0, 30000}, {1, 0, 0, 30000}},
        {BOXVERT, 30000, 1, -1.0f, {0, 0, 30000, 0}, {0, 1, 30000, 0}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.orientation << " " << c.w << "x" << c.h << " at " << c.percent);
        HWND bar = split(c.orientation);
        NegativeSizes negative(bar);
        WinSetWindowPos(bar, 0, 0, 0, c.w, c.h, SWP_SIZE);
        EXPECT_EQ(tl_splitbar_set(bar, c.percent), 1);
        EXPECT_EQ(negative.count(), 0) << "a negative size reached the window manager";
        EXPECT_EQ(tl_splitbar_get(bar), c.percent);
        EXPECT_EQ(rect_in(half(bar, "_tl_topleft"), bar), c.upper);
        EXPECT_EQ(rect_in(half(bar, "_tl_bottomright"), bar), c.lower);
        const long start = tl::data_int(bar, "_tl_start");
        EXPECT_EQ(start, c.orientation == BOXHORZ ? c.upper.w : c.lower.h) << "the splitter's offset";
        tl_window_destroy(bar);
    }
}

TEST_F(ToolkitSplit, ANewSplitBarIsHalvedAndReadsBackWhatIsSet) {
    HWND bar = split(BOXHORZ);
    EXPECT_EQ(tl_splitbar_get(bar), 50.0f);
    WinSetWindowPos(bar, 0, 0, 0, 120, 40, SWP_SIZE);
    tl_splitbar_set(bar, 25.0f);
    EXPECT_EQ(tl_splitbar_get(bar), 25.0f);
    EXPECT_EQ(tl_splitbar_get(a_), 0.0f) << "a window that is no split bar has no percentage";
}

TEST_F(ToolkitSplit, TheWindowLayoutSplitsTheSlotAndLaysOutTheHalves) {
    HWND frame = window(199, 149);
    HWND bar = split(BOXHORZ);
    tl_box_pack_start(frame, bar, 0, 0, 1, 1, 0);
    tl_window_redraw(frame);
    ASSERT_EQ(rect_in(bar, client(frame)), (Rect{0, 0, 200, 150})) << "the outermost slot grows by one pixel";
    EXPECT_EQ(rect_in(half(bar, "_tl_topleft"), bar), (Rect{0, 0, 98, 150}));
    EXPECT_EQ(rect_in(half(bar, "_tl_bottomright"), bar), (Rect{102, 0, 98, 150}));
    // Each half's box is laid out at 97 x 149; its outermost child gains the one pixel back.
    EXPECT_EQ(rect_in(a_, half(bar, "_tl_topleft")), (Rect{0, 0, 98, 150}));
    EXPECT_EQ(rect_in(b_, half(bar, "_tl_bottomright")), (Rect{0, 0, 98, 150}));
}

bool tracking() {
    pm::Lock lk(pm::wm().mu);
    return pm::wm().track_queue != nullptr;
}

struct DragCase {
    int orientation;
    int dx, dy;     // pointer movement in desktop coordinates, y upwards
    float percent;  // expected afterwards
    int first;      // the left half's width or the lower half's height afterwards
};

TEST_F(ToolkitSplit, DraggingTheSplitterWithTheMouse) {
    const DragCase cases[] = {
        {BOXHORZ, 50, 0, 148.0f / 196.0f * 100.0f, 149},  // to x = 148 of a 196-pixel track
        {BOXHORZ, -60, 0, 38.0f / 196.0f * 100.0f, 36},
        {BOXHORZ, 500, 0, 50.0f, 98},                      // the far right end changes nothing
        {BOXVERT, 0, -30, 100.0f - 43.0f / 146.0f * 100.0f, 43},  // down raises the upper share
        {BOXVERT, 0, 400, 50.0f, 73},                      // the far top end changes nothing
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.orientation << " by " << c.dx << "," << c.dy);
        HWND frame = window(199, 149);
        HWND bar = split(c.orientation);
        tl_box_pack_start(frame, bar, 0, 0, 1, 1, 0);
        tl_window_redraw(frame);
        ASSERT_TRUE(automation::wait_idle(5000));
        const RECTL r = automation::rect_on_screen(bar);
        const long s = tl::data_int(bar, "_tl_start");
        LONG x = c.orientation == BOXHORZ ? r.xLeft + s + 2 : (r.xLeft + r.xRight) / 2;
        LONG y = c.orientation == BOXHORZ ? (r.yBottom + r.yTop) / 2 : r.yBottom + s + 2;
        pm_input_mouse_move(x, y);
        pm_input_mouse_button(1, true, x, y);
        // A second hand moves the mouse once the splitter is held: the tracking runs inside the
        // press's processing on this thread.
        std::atomic<bool> released{false};
        std::thread hand([&] {
            for (int i = 0; i < 5000 && !tracking(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pm_input_mouse_move(x + c.dx, y + c.dy);
            pm_input_mouse_button(1, false, x + c.dx, y + c.dy);
            released = true;
        });
        const bool ended = pump_until([&] { return released.load() && !tracking(); });
        hand.join();
        ASSERT_TRUE(ended);
        pump(20);
        EXPECT_FLOAT_EQ(tl_splitbar_get(bar), c.percent);
        if (c.orientation == BOXHORZ)
            EXPECT_EQ(rect_in(half(bar, "_tl_topleft"), bar).w, c.first);
        else
            EXPECT_EQ(rect_in(half(bar, "_tl_bottomright"), bar).h, c.first);
        tl_window_destroy(frame);
    }
}

}  // namespace
