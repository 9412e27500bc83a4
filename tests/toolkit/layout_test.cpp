// Exact rectangles of packed windows after a layout, in top-left coordinates.
#include "fixture.h"

using namespace tltest;

namespace {

class ToolkitLayout : public Toolkit {
protected:
    // A plain frame keeps the size it is packed with, like any widget without a box record.
    HWND text(int id) { return tl_plainframe_new((ULONG)id); }
    // A window of the given client size with one vertical box packed into it.
    HWND framed_box(int x, int y, HWND box) {
        frame_ = window(x, y);
        tl_box_pack_start(frame_, box, 0, 0, 0, 0, 0);
        return frame_;
    }
    void layout() { tl_window_redraw(frame_); }
    HWND frame_ = 0;
};

TEST_F(ToolkitLayout, FixedChildrenOfAVerticalBox) {
    HWND v = tl_box_new(BOXVERT, 0);
    HWND a = text(1), b = text(2);
    tl_box_pack_start(v, a, 50, 20, 0, 0, 0);
    tl_box_pack_start(v, b, 80, 30, 0, 0, 0);
    framed_box(160, 100, v);
    layout();
    // The outermost box grows by its share plus the one-pixel correction.
    EXPECT_EQ(rect_in(v, client(frame_)), (Rect{0, 0, 161, 101}));
    EXPECT_EQ(rect_in(a, v), (Rect{0, 0, 50, 20}));
    EXPECT_EQ(rect_in(b, v), (Rect{0, 20, 80, 30}));
    EXPECT_EQ(tl::box_of(v)->usedpadx, 80) << "across the box only the widest child counts";
    EXPECT_EQ(tl::box_of(v)->usedpady, 50) << "along it the children add up";
}

TEST_F(ToolkitLayout, FixedChildrenOfAHorizontalBox) {
    HWND h = tl_box_new(BOXHORZ, 0);
    HWND a = text(1), b = text(2);
    tl_box_pack_start(h, a, 50, 20, 0, 0, 0);
    tl_box_pack_start(h, b, 80, 30, 0, 0, 0);
    framed_box(260, 60, h);
    layout();
    EXPECT_EQ(rect_in(h, client(frame_)), (Rect{0, 0, 261, 61}));
    EXPECT_EQ(rect_in(a, h), (Rect{0, 0, 50, 20}));
    EXPECT_EQ(rect_in(b, h), (Rect{50, 0, 80, 30}));
    EXPECT_EQ(tl::box_of(h)->usedpadx, 130);
}

TEST_F(ToolkitLayout, GrowingChildTakesTheBreadthAndKeepsIt) {
    HWND v = tl_box_new(BOXVERT, 0);
    HWND a = text(1), b = text(2);
    tl_box_pack_start(v, a, 80, 20, 0, 0, 0);
    tl_box_pack_start(v, b, 50, 30, 1, 0, 0);
    framed_box(160, 100, v);
    layout();
    EXPECT_EQ(rect_in(a, v), (Rect{0, 0, 80, 20}));
    EXPECT_EQ(rect_in(b, v), (Rect{0, 20, 160, 30}));
    EXPECT_EQ(tl::box_of(v)->items[1].width, 80) << "the stretched breadth is stored";
    EXPECT_EQ(tl::box_of(v)->items[1].origwidth, 50);
}

TEST_F(ToolkitLayout, PaddingOfBoxesAndChildren) {
    HWND v = tl_box_new(BOXVERT, 5);
    HWND a = text(1);
    tl_box_pack_start(v, a, 50, 20, 0, 0, 2);
    framed_box(128, 68, v);
    layout();
    EXPECT_EQ(rect_in(v, client(frame_)), (Rect{0, 0, 129, 69}));
    EXPECT_EQ(rect_in(a, v), (Rect{7, 7, 50, 20}));
}

TEST_F(ToolkitLayout, NestedBoxesShareOutTheirGrowth) {
    HWND v = tl_box_new(BOXVERT, 0);
    HWND h = tl_box_new(BOXHORZ, 0);
    HWND a = text(1), b = text(2), c = text(3);
    tl_box_pack_start(h, a, 50, 20, 0, 0, 0);
    tl_box_pack_start(h, b, 80, 30, 1, 0, 0);
    tl_box_pack_start(v, h, 0, 0, 1, 0, 0);
    tl_box_pack_start(v, c, 60, 10, 0, 0, 0);
    framed_box(260, 80, v);
    layout();
    EXPECT_EQ(rect_in(v, client(frame_)), (Rect{0, 0, 261, 81}));
    EXPECT_EQ(rect_in(h, v), (Rect{0, 0, 260, 30}));
    EXPECT_EQ(rect_in(a, h), (Rect{0, 0, 50, 20}));
    EXPECT_EQ(rect_in(b, h), (Rect{50, 0, 210, 30}));
    EXPECT_EQ(rect_in(c, v), (Rect{0, 30, 60, 10}));
}

TEST_F(ToolkitLayout, PackEndPutsNewItemsFirst) {
    HWND v = tl_box_new(BOXVERT, 0);
    HWND a = text(1), b = text(2), c = text(3);
    tl_box_pack_end(v, a, 50, 20, 0, 0, 0);
    tl_box_pack_end(v, b, 80, 30, 0, 0, 0);
    tl_box_pack_at_index(v, c, 99, 10, 10, 0, 0, 0);  // beyond the end: appended
    framed_box(160, 120, v);
    layout();
    tl::BoxRecord* r = tl::box_of(v);
    ASSERT_EQ(r->count, 3);
    EXPECT_EQ(r->items[0].hwnd, b);
    EXPECT_EQ(r->items[1].hwnd, a);
    EXPECT_EQ(r->items[2].hwnd, c);
    EXPECT_EQ(rect_in(b, v), (Rect{0, 0, 80, 30}));
    EXPECT_EQ(rect_in(a, v), (Rect{0, 30, 50, 20}));
    EXPECT_EQ(rect_in(c, v), (Rect{0, 50, 10, 10}));
}

TEST_F(ToolkitLayout, WidthMinusOneTakesNoRoom) {
    HWND h = tl_box_new(BOXHORZ, 0);
    HWND a = text(1), b = text(2);
    tl_box_pack_start(h, a, -1, 20, 0, 0, 0);
    tl_box_pack_start(h, b, 80, 30, 0, 0, 0);
    framed_box(160, 60, h);
    layout();
    EXPECT_EQ(tl::box_of(h)->usedpadx, 80);
    EXPECT_EQ(rect_in(b, h), (Rect{0, 0, 80, 30}));
}

TEST_F(ToolkitLayout, EntryFieldsSitThreePixelsIn) {
    HWND v = tl_box_new(BOXVERT, 0);
    HWND e = tl_entryfield_new("text", 0);
    tl_box_pack_start(v, e, 100, 30, 0, 0, 0);
    framed_box(200, 60, v);
    layout();
    EXPECT_EQ(rect_in(e, v), (Rect{3, 3, 94, 24}));
}

TEST_F(ToolkitLayout, OutermostBoxRoundsEachGrowingChildUp) {
    struct { int x, y; Rect entry; } cases[] = {
        {200, 60, {3, 3, 195, 55}},   // exact share of 100 and 30, plus one pixel each way
        {301, 91, {3, 3, 296, 86}},
    };
    for (auto& c : cases) {
        HWND frame = window(c.x, c.y);
        HWND e = tl_entryfield_new("", 0);
        // Children of a top-level window always grow both ways.
        tl_box_pack_start(frame, e, 100, 30, 0, 0, 0);
        tl_window_redraw(frame);
        EXPECT_EQ(rect_in(e, client(frame)), c.entry) << c.x << "x" << c.y;
        tl_window_destroy(frame);
    }
}

TEST_F(ToolkitLayout, ComboBoxHangsBelowItsSlot) {
    HWND v = tl_box_new(BOXVERT, 0);
    HWND combo = tl_combobox_new("pick", 0);
    ASSERT_NE(combo, 0u);
    HWND wrapper = (HWND)(uintptr_t)tl_window_get_data(combo, "_tl_combo_box");
    ASSERT_NE(wrapper, 0u);
    tl_box_pack_start(v, combo, 100, 30, 0, 0, 0);
    EXPECT_EQ(WinQueryWindow(wrapper, QW_PARENT), v) << "the wrapper is what the box holds";
    framed_box(200, 60, v);
    layout();
    EXPECT_EQ(rect_in(wrapper, v), (Rect{0, 0, 100, 30}));
    EXPECT_EQ(rect_in(combo, wrapper), (Rect{0, 0, 100, 130}));
}

TEST_F(ToolkitLayout, GroupBoxInsets) {
    for (const char* title : {"", "Options"}) {
        HWND g = tl_groupbox_new(BOXVERT, 0, title);
        HWND a = text(1);
        tl_box_pack_start(g, a, 50, 20, 0, 0, 0);
        HWND label = (HWND)(uintptr_t)tl_window_get_data(g, "_tl_buddy");
        int th = 0;
        tl_font_text_extents(label, nullptr, title, nullptr, &th);
        int inset = *title ? th + 3 : 6;
        HWND frame = window(112, 2 * (inset + 20));
        tl_box_pack_start(frame, g, 0, 0, 0, 0, 0);
        tl_window_redraw(frame);
        tl::BoxRecord* r = tl::box_of(g);
        EXPECT_EQ(r->usedpadx, 56) << title;
        EXPECT_EQ(r->usedpady, inset + 20) << title;
        EXPECT_EQ(rect_in(g, client(frame)), (Rect{0, 0, 113, 2 * (inset + 20) + 1})) << title;
        EXPECT_EQ(rect_in(a, g), (Rect{3, inset - 3, 50, 20})) << title;
        EXPECT_EQ(rect_in(label, g), rect_in(g, g)) << "the frame and title surround the box";
        tl_window_destroy(frame);
    }
}

TEST_F(ToolkitLayout, PackingIntoNothingOrAPlainWindowChangesNothing) {
    HWND a = text(1);
    HWND plain = tl_plainframe_new(0);
    tl_box_pack_start(plain, a, 10, 10, 0, 0, 0);
    EXPECT_NE(WinQueryWindow(a, QW_PARENT), plain);
    tl_box_pack_start(0, a, 10, 10, 0, 0, 0);
    tl_box_pack_start(0x42, a, 10, 10, 0, 0, 0);
    HWND v = tl_box_new(BOXVERT, 0);
    tl_box_pack_start(v, 0, 10, 10, 0, 0, 0);
    EXPECT_EQ(tl::box_of(v)->count, 0);
    tl_window_redraw(0);
    tl_window_redraw(v);  // a box without a window around it lays out at its own size
    EXPECT_EQ(tl::box_of(v)->count, 0);
}

}  // namespace

namespace {

TEST_F(ToolkitLayout, MinimiseMarksTheBoxAndRestoreLaysOutAgain) {
    HWND f = window(200, 100, 0);  // no title bar asked for
    HWND v = tl_box_new(BOXVERT, 0);
    HWND a = text(1);
    tl_box_pack_start(f, v, 0, 0, 0, 0, 0);
    tl_box_pack_start(v, a, 50, 20, 1, 0, 0);
    tl_window_show(f);
    tl::BoxRecord* c = tl::box_of(client(f));
    WinSetWindowPos(f, 0, 0, 0, 0, 0, SWP_MINIMIZE);
    EXPECT_EQ(c->minimized, 1);
    WinSetWindowPos(f, 0, 0, 0, 0, 0, SWP_RESTORE);
    EXPECT_EQ(c->minimized, 0);
    EXPECT_NE(WinQueryWindow(c->titlebar, QW_PARENT), f) << "the unwanted title bar stays hidden";
    // Growing the frame lays the client out for its new size.
    SWP before{};
    WinQueryWindowPos(v, &before);
    WinSetWindowPos(f, 0, 0, 0, 400, 300, SWP_SIZE);
    SWP after{};
    WinQueryWindowPos(v, &after);
    EXPECT_GT(after.cx, before.cx);
    EXPECT_EQ(rect_in(a, v).w, after.cx - 1) << "the growing child takes the box's breadth";
}

}  // namespace
