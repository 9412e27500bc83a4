// Tab, Shift+Tab and the initial focus follow the layout order of the boxes.
#include "tests/toolkit/fixture.h"

using namespace tltest;

namespace {

// Builds one small window and checks which widget holds the focus after forward and backward
// moves, made both by direct calls and by key presses. SetUp packs p, a text label, a nested box
// holding q, and then r, so the expected ring is p, q, r and back to p, with the label passed
// over. Each test sets up a starting state, moves, and compares the handle from WinQueryFocus with
// the expected one.
class ToolkitFocus : public Toolkit {
protected:
    void SetUp() override {
        Toolkit::SetUp();
        frame = window(300, 200);
        HWND v = tl_box_new(BOXVERT, 0);
        HWND h = tl_box_new(BOXHORZ, 0);
        tl_box_pack_start(frame, v, 0, 0, 1, 1, 0);
        p = tl_entryfield_new("p", 0);
        q = tl_entryfield_new("q", 0);
        r = tl_button_new("r", 0);
        label = tl_text_new("not focusable", 0);
        tl_box_pack_start(v, p, 100, 30, 0, 0, 0);
        tl_box_pack_start(v, label, 100, 20, 0, 0, 0);
        tl_box_pack_start(v, h, 0, 0, 0, 0, 0);  // nested boxes are entered in place
        tl_box_pack_start(h, q, 100, 30, 0, 0, 0);
        tl_box_pack_start(v, r, 100, 30, 0, 0, 0);
        tl_window_redraw(frame);
    }
    HWND focus() { return WinQueryFocus(HWND_DESKTOP); }

public:
    // Public because the test bodies form pointers such as &ToolkitFocus::p. A derived class may
    // not do that with a protected member named through its base.
    HWND frame = 0, p = 0, q = 0, r = 0, label = 0;
};

TEST_F(ToolkitFocus, TabAndShiftTabWalkTheLayoutOrder) {
    // Each step of the ring is taken in both directions, including the wraps: forward from r to p
    // and backward from p to r.
    struct { HWND ToolkitFocus::*from; bool back; HWND ToolkitFocus::*to; } cases[] = {
        {&ToolkitFocus::p, false, &ToolkitFocus::q}, {&ToolkitFocus::q, false, &ToolkitFocus::r}, {&ToolkitFocus::r, false, &ToolkitFocus::p},
        {&ToolkitFocus::p, true, &ToolkitFocus::r},  {&ToolkitFocus::r, true, &ToolkitFocus::q},  {&ToolkitFocus::q, true, &ToolkitFocus::p},
    };
    for (auto& c : cases) {
        WinSetFocus(HWND_DESKTOP, this->*c.from);
        if (c.back)
            tl::focus_previous(this->*c.from);
        else
            tl::focus_next(this->*c.from);
        EXPECT_EQ(focus(), this->*c.to) << (c.back ? "back" : "forward");
    }
}

TEST_F(ToolkitFocus, TabKeysFromRealInput) {
    tl_window_show(frame);
    WinSetFocus(HWND_DESKTOP, p);
    press("Tab");
    // The key takes effect while messages are pumped, so the focus is waited for. A failure ends
    // the test here because the next key has to start from q.
    ASSERT_TRUE(pump_until([&] { return focus() == q; })) << "Tab in an entry field moves on";
    EXPECT_EQ(text_of(q), "q") << "and is not typed";
    press("Shift+Tab");
    EXPECT_TRUE(pump_until([&] { return focus() == p; }));
    WinSetFocus(HWND_DESKTOP, r);
    press("Down");
    EXPECT_TRUE(pump_until([&] { return focus() == p; })) << "arrow keys move on from buttons";
}

TEST_F(ToolkitFocus, DisabledWidgetsAreSkipped) {
    for (bool toolkit_disable : {true, false}) {
        if (toolkit_disable)
            tl_window_disable(q);
        else
            WinEnableWindow(q, FALSE);
        WinSetFocus(HWND_DESKTOP, p);
        tl::focus_next(p);
        EXPECT_EQ(focus(), r) << (toolkit_disable ? "_tl_disabled" : "disabled in PM");
        // Restores q for both ways of disabling. Without it the second round would find q still
        // disabled by the toolkit and say nothing about the PM state.
        tl_window_enable(q);
    }
}

TEST_F(ToolkitFocus, InitialFocusGoesToTheDefaultOrTheLastWidget) {
    tl_window_show(frame);
    EXPECT_EQ(focus(), r) << "without a default item the last focusable widget";
    EXPECT_NE(tl_window_default(frame, q), nullptr);
    // The default is applied by the next show, so the frame is shown a second time.
    tl_window_show(frame);
    EXPECT_EQ(focus(), q);
    EXPECT_EQ(tl::initial_focus(q), 1) << "only a frame with a client has an initial focus";
}

TEST_F(ToolkitFocus, TabFromAnUnpackedWindowWrapsToTheFirstWidget) {
    WinSetFocus(HWND_DESKTOP, frame);
    tl::focus_next(frame);
    EXPECT_EQ(focus(), p);
    tl::focus_previous(frame);
    EXPECT_EQ(focus(), r);
}

// A real Tab while the frame itself has the focus walks the toolkit's order, which passes
// over a widget the toolkit disabled (PM still counts it enabled).
TEST_F(ToolkitFocus, TabAtTheFrameItselfFromRealInputFollowsTheLayout) {
    tl_window_show(frame);
    tl_window_disable(p);
    ASSERT_TRUE(WinIsWindowEnabled(p));
    for (const char* key : {"Tab", "Shift+Tab"}) {
        WinSetFocus(HWND_DESKTOP, frame);
        press(key);
        // With p disabled the ring is q, r. Starting outside it, Tab enters at the first widget,
        // q, and Shift+Tab at the last, r.
        HWND want = std::string(key) == "Tab" ? q : r;
        EXPECT_TRUE(pump_until([&] { return focus() == want; })) << key << " gave " << focus();
    }
}

// A widget that cannot be seen, itself or through a box it sits in, is passed over.
TEST_F(ToolkitFocus, HiddenWidgetsAndWidgetsInHiddenBoxesAreSkipped) {
    tl_window_show(frame);
    // The nested box is local to SetUp, so it is reached as q's parent. Hiding it removes q from
    // the order without hiding q itself.
    HWND inner = WinQueryWindow(q, QW_PARENT);
    struct { HWND hidden; HWND from; bool back; HWND to; } cases[] = {
        {q, p, false, r}, {q, r, true, p}, {inner, p, false, r}, {inner, r, true, p},
        {r, q, false, p}, {p, q, true, r},  // the wrap-around passes over them too
    };
    for (auto& c : cases) {
        ASSERT_TRUE(WinIsWindowVisible(c.hidden));
        tl_window_hide(c.hidden);
        WinSetFocus(HWND_DESKTOP, c.from);
        if (c.back)
            tl::focus_previous(c.from);
        else
            tl::focus_next(c.from);
        EXPECT_EQ(focus(), c.to) << (c.back ? "back" : "forward") << " with " << c.hidden << " hidden";
        tl_window_show(c.hidden);
    }
    WinSetFocus(HWND_DESKTOP, p);
    tl::focus_next(p);
    EXPECT_EQ(focus(), q) << "shown again, it is on the way once more";
}

TEST_F(ToolkitFocus, InitialFocusPassesOverAHiddenLastWidget) {
    // Hidden before the show, because showing the frame is what picks the initial focus.
    tl_window_hide(r);
    tl_window_show(frame);
    EXPECT_EQ(focus(), q);
}

}  // namespace
