// Tab and Shift+Tab pass over widgets that cannot be seen, themselves or through a parent.
#include "fixture.h"

using namespace tltest;

namespace {

// Checks that moving the focus skips a widget that is hidden itself or sits in a hidden box. SetUp
// lays out and shows p, q, a nested box with one entry field, and r, in that order. The tests hide
// one window, move from a neighbour, and compare the focus with the nearest widget still visible.
class ToolkitHiddenFocus : public Toolkit {
protected:
    void SetUp() override {
        Toolkit::SetUp();
        NEED_CONTROLS();
        frame = window(300, 200);
        HWND v = tl_box_new(BOXVERT, 0);
        inner = tl_box_new(BOXHORZ, 0);
        tl_box_pack_start(frame, v, 0, 0, 1, 1, 0);
        p = tl_entryfield_new("p", 0);
        q = tl_entryfield_new("q", 0);
        in_inner = tl_entryfield_new("inner", 0);
        r = tl_button_new("r", 0);
        tl_box_pack_start(v, p, 100, 30, 0, 0, 0);
        tl_box_pack_start(v, q, 100, 30, 0, 0, 0);
        tl_box_pack_start(v, inner, 0, 0, 0, 0, 0);
        tl_box_pack_start(inner, in_inner, 100, 30, 0, 0, 0);
        tl_box_pack_start(v, r, 100, 30, 0, 0, 0);
        tl_window_redraw(frame);
        tl_window_show(frame);
    }
    static HWND focus() { return WinQueryFocus(HWND_DESKTOP); }

public:
    HWND frame = 0, inner = 0, p = 0, q = 0, in_inner = 0, r = 0;
};

TEST_F(ToolkitHiddenFocus, HiddenWidgetsAndWidgetsInHiddenBoxesAreSkipped) {
    // Between p and r lie q and the inner box's entry field; `hide` is what is made invisible.
    struct { HWND ToolkitHiddenFocus::*hide; HWND ToolkitHiddenFocus::*after_p; HWND ToolkitHiddenFocus::*before_r; } cases[] = {
        {&ToolkitHiddenFocus::q, &ToolkitHiddenFocus::in_inner, &ToolkitHiddenFocus::in_inner},
        {&ToolkitHiddenFocus::inner, &ToolkitHiddenFocus::q, &ToolkitHiddenFocus::q},
        {&ToolkitHiddenFocus::in_inner, &ToolkitHiddenFocus::q, &ToolkitHiddenFocus::q},
    };
    for (auto& c : cases) {
        HWND hidden = this->*c.hide;
        // Also proves that the row before put its window back; a window left hidden would change
        // the expected neighbours.
        ASSERT_TRUE(WinIsWindowVisible(hidden));
        tl_window_hide(hidden);
        // Both directions start from an explicit focus, so the backward check does not depend on
        // where the forward move ended.
        WinSetFocus(HWND_DESKTOP, p);
        tl::focus_next(p);
        EXPECT_EQ(focus(), this->*c.after_p) << "Tab with " << text_of(hidden) << " hidden";
        WinSetFocus(HWND_DESKTOP, r);
        tl::focus_previous(r);
        EXPECT_EQ(focus(), this->*c.before_r) << "Shift+Tab";
        tl_window_show(hidden);
    }
    // Shown again, every widget is on the way once more.
    WinSetFocus(HWND_DESKTOP, p);
    tl::focus_next(p);
    EXPECT_EQ(focus(), q);
    tl::focus_next(q);
    EXPECT_EQ(focus(), in_inner);
}

TEST_F(ToolkitHiddenFocus, InitialFocusPassesOverAHiddenLastWidget) {
    tl_window_hide(r);
    // SetUp has already shown the frame with r visible. This second show picks the focus again,
    // now with the nested field as the last visible widget.
    tl_window_show(frame);
    EXPECT_EQ(focus(), in_inner);
}

}  // namespace
