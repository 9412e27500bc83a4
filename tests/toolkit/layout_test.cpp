// Exact rectangles of packed windows after a layout, in top-left coordinates.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "tests/toolkit/fixture.h"

using namespace tltest;

namespace {

// Packs windows into boxes, runs a layout and compares the resulting places with exact numbers or
// with a recorded table. The small tests fill a box, put it into a window with framed_box, call
// layout, and read rectangles relative to the parent; some also read the box record for the used
// room and the stored item sizes. Later tests resize a frame and count the size and move messages
// its texts receive. The last fixture takes whole trees through a series of sizes and compares
// text snapshots line by line.
class ToolkitLayout : public Toolkit {
protected:
    // A plain frame keeps the size it is packed with, like any widget without a box record.
    HWND text(int id) { return tl_plainframe_new((ULONG)id); }
    // A window of the given client size with one vertical box packed into it.
    HWND framed_box(int x, int y, HWND box) {
        // Replaces the remembered frame, and layout() works on that one, so a test has to call
        // this before layout().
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
    // The content needs 80 x 50, the widest child by the sum of the heights. The window is exactly
    // twice that, which keeps rounding out of the expected numbers.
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
    // Along a horizontal box the widths add up, 50 + 80 = 130, and the height is the larger one,
    // 30. The window is again twice the content.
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
    // The growing child gets the doubled breadth of 160, without the extra pixel that makes the
    // box itself 161 wide. Its height stays at 30 because it grows across the box only.
    EXPECT_EQ(rect_in(b, v), (Rect{0, 20, 160, 30}));
    // The stored width is that of the widest sibling, 80, not the 160 on screen, while origwidth
    // keeps the 50 it was packed with.
    EXPECT_EQ(tl::box_of(v)->items[1].width, 80) << "the stretched breadth is stored";
    EXPECT_EQ(tl::box_of(v)->items[1].origwidth, 50);
}

TEST_F(ToolkitLayout, PaddingOfBoxesAndChildren) {
    HWND v = tl_box_new(BOXVERT, 5);
    HWND a = text(1);
    tl_box_pack_start(v, a, 50, 20, 0, 0, 2);
    // The content is 50 + 2 * 2 + 2 * 5 = 64 wide and 20 + 4 + 10 = 34 high, so this window is
    // twice as large each way.
    framed_box(128, 68, v);
    layout();
    EXPECT_EQ(rect_in(v, client(frame_)), (Rect{0, 0, 129, 69}));
    // The child starts after both paddings on its side: 5 of the box and 2 of its own make 7.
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
    // The inner box needs 130 x 30 and the text below it adds 10, so the outer box needs 130 x 40
    // and the window is twice that.
    framed_box(260, 80, v);
    layout();
    EXPECT_EQ(rect_in(v, client(frame_)), (Rect{0, 0, 261, 81}));
    EXPECT_EQ(rect_in(h, v), (Rect{0, 0, 260, 30}));
    EXPECT_EQ(rect_in(a, h), (Rect{0, 0, 50, 20}));
    // The inner box is 260 wide and its fixed child keeps 50, so the growing one gets the
    // remaining 210.
    EXPECT_EQ(rect_in(b, h), (Rect{50, 0, 210, 30}));
    EXPECT_EQ(rect_in(c, v), (Rect{0, 30, 60, 10}));
}

TEST_F(ToolkitLayout, PackEndPutsNewItemsFirst) {
    HWND v = tl_box_new(BOXVERT, 0);
    HWND a = text(1), b = text(2), c = text(3);
    // Each pack at the end goes in front of the items already there: a, then b before a. The index
    // 99 is past the end, so c comes last and the order is b, a, c.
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
    // The first item adds nothing to the used width, so only the 80 of the second counts and that
    // one starts at x 0.
    EXPECT_EQ(tl::box_of(h)->usedpadx, 80);
    EXPECT_EQ(rect_in(b, h), (Rect{0, 0, 80, 30}));
}

TEST_F(ToolkitLayout, EntryFieldsSitThreePixelsIn) {
    HWND v = tl_box_new(BOXVERT, 0);
    HWND e = tl_entryfield_new("text", 0);
    tl_box_pack_start(v, e, 100, 30, 0, 0, 0);
    framed_box(200, 60, v);
    layout();
    // The slot is 100 x 30; three pixels come off each side, which leaves 94 x 24 at (3, 3).
    EXPECT_EQ(rect_in(e, v), (Rect{3, 3, 94, 24}));
}

TEST_F(ToolkitLayout, OutermostBoxRoundsEachGrowingChildUp) {
    // The entry's slot is the client size plus one pixel, and the inset of three per side comes
    // off after that. For 301 x 91 the slot is 302 x 92, which leaves 296 x 86.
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
    // The wrapper is looked up from the combo box's window data. Callers pack the combo box, but
    // the box positions this wrapper.
    HWND wrapper = (HWND)(uintptr_t)tl_window_get_data(combo, "_tl_combo_box");
    ASSERT_NE(wrapper, 0u);
    tl_box_pack_start(v, combo, 100, 30, 0, 0, 0);
    EXPECT_EQ(WinQueryWindow(wrapper, QW_PARENT), v) << "the wrapper is what the box holds";
    framed_box(200, 60, v);
    layout();
    EXPECT_EQ(rect_in(wrapper, v), (Rect{0, 0, 100, 30}));
    // The combo box is 100 pixels taller than the 30 of its slot and starts at the same top edge,
    // so the surplus reaches below the wrapper.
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
        // The inset is the total height the group box adds around its child: 6 without a title,
        // the title's text height plus 3 with one. If the text were 12 high, the inset would be 15
        // and the used height 35.
        int inset = *title ? th + 3 : 6;
        HWND frame = window(112, 2 * (inset + 20));
        tl_box_pack_start(frame, g, 0, 0, 0, 0, 0);
        tl_window_redraw(frame);
        tl::BoxRecord* r = tl::box_of(g);
        EXPECT_EQ(r->usedpadx, 56) << title;
        EXPECT_EQ(r->usedpady, inset + 20) << title;
        EXPECT_EQ(rect_in(g, client(frame)), (Rect{0, 0, 113, 2 * (inset + 20) + 1})) << title;
        // Three pixels lie to the left of the child and three below it, so the top gets the rest
        // of the inset. Without a title that is 6 - 3 = 3.
        EXPECT_EQ(rect_in(a, g), (Rect{3, inset - 3, 50, 20})) << title;
        EXPECT_EQ(rect_in(label, g), rect_in(g, g)) << "the frame and title surround the box";
        tl_window_destroy(frame);
    }
}

TEST_F(ToolkitLayout, PackingIntoNothingOrAPlainWindowChangesNothing) {
    HWND a = text(1);
    HWND plain = tl_plainframe_new(0);
    tl_box_pack_start(plain, a, 10, 10, 0, 0, 0);
    // A plain frame has no box record, so packing must not make the child its own.
    EXPECT_NE(WinQueryWindow(a, QW_PARENT), plain);
    tl_box_pack_start(0, a, 10, 10, 0, 0, 0);
    tl_box_pack_start(0x42, a, 10, 10, 0, 0, 0);
    HWND v = tl_box_new(BOXVERT, 0);
    // A null child must not leave an empty item behind, so the count stays at zero.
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
    // This is the record of the frame's client, which carries the minimized mark and the title bar
    // handle, not the record of the packed box v.
    tl::BoxRecord* c = tl::box_of(client(f));
    WinSetWindowPos(f, 0, 0, 0, 0, 0, SWP_MINIMIZE);
    EXPECT_EQ(c->minimized, 1);
    WinSetWindowPos(f, 0, 0, 0, 0, 0, SWP_RESTORE);
    EXPECT_EQ(c->minimized, 0);
    // A hidden title bar is one that is not a child of the frame, so the parent is compared here
    // and not the visibility.
    EXPECT_NE(WinQueryWindow(c->titlebar, QW_PARENT), f) << "the unwanted title bar stays hidden";
    // Growing the frame lays the client out for its new size.
    SWP before{};
    WinQueryWindowPos(v, &before);
    WinSetWindowPos(f, 0, 0, 0, 400, 300, SWP_SIZE);
    SWP after{};
    WinQueryWindowPos(v, &after);
    EXPECT_GT(after.cx, before.cx);
    // The box has one pixel more than its exact share and the child does not get it, just as 160
    // lies inside 161 in the tests above.
    EXPECT_EQ(rect_in(a, v).w, after.cx - 1) << "the growing child takes the box's breadth";
}

}  // namespace

// What packed windows hear of a layout run: one WM_SIZE with the size they end at (from the
// size they had) when it changed, WM_MOVE when their place changed, and nothing otherwise,
// however often the passes place them on the way.
namespace {

// size_before is the old size from the first WM_SIZE and last_size the new size from the latest
// one, so together they span the whole run even if several messages arrive.
struct Heard {
    int sizes = 0, moves = 0;
    MPARAM last_size = 0, size_before = 0;
};
// Global because the window procedure is a plain function and has no access to the fixture; the
// entries are told apart by window handle.
std::map<HWND, Heard> heard;
// One slot serves all subclassed windows, and each subclassing overwrites it. That fits only
// windows which share the same previous procedure, as texts made by the same call do; do not mix
// in other kinds.
PFNWP heard_next = nullptr;

MRESULT hearing_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SIZE) {
        Heard& h = heard[hwnd];
        if (!h.sizes) h.size_before = mp1;
        ++h.sizes;
        h.last_size = mp2;
    }
    if (msg == WM_MOVE) ++heard[hwnd].moves;
    // Messages are counted and then passed on unchanged, so the windows behave as they would
    // without the subclass.
    return heard_next(hwnd, msg, mp1, mp2);
}

TEST_F(ToolkitLayout, WindowsHearOnlyOfTheirFinalPlace) {
    HWND v = tl_box_new(BOXVERT, 1);
    std::vector<HWND> texts;
    for (int r = 0; r < 3; ++r) {
        HWND h = tl_box_new(BOXHORZ, 1);
        tl_box_pack_start(v, h, 0, 0, 1, 1, 1);
        for (int c = 0; c < 4; ++c) {
            HWND t = tl_text_new("x", 0);
            // The columns cover the four growth combinations: 0 grows in height, 1 both ways, 2
            // not at all and 3 in width. The packed sizes differ too, from 20 x 10 to 23 x 12.
            tl_box_pack_start(h, t, 20 + c, 10 + r, c % 2, c < 2, 0);
            texts.push_back(t);
        }
    }
    framed_box(300, 200, v);
    layout();
    // Subclassed only after the first layout, so that the initial placing is not counted.
    for (HWND t : texts) heard_next = WinSubclassWindow(t, hearing_proc);
    std::map<HWND, SWP> before;
    for (HWND t : texts) WinQueryWindowPos(t, &before[t]);
    heard.clear();

    size_client(frame_, 420, 260);
    int resized = 0;
    for (HWND t : texts) {
        SWP now{};
        WinQueryWindowPos(t, &now);
        const SWP& was = before[t];
        // A window that heard nothing gets a fresh entry of zeros here, which is what the checks
        // expect for one that neither moved nor changed size.
        Heard h = heard[t];
        bool sized = now.cx != was.cx || now.cy != was.cy, moved = now.x != was.x || now.y != was.y;
        resized += sized;
        // Exactly one message for a real change and none otherwise. A size set on the way and
        // undone again must not be heard.
        EXPECT_EQ(h.sizes, sized ? 1 : 0) << std::hex << t;
        EXPECT_EQ(h.moves, moved ? 1 : 0) << std::hex << t;
        if (sized) {
            EXPECT_EQ(h.size_before, MPFROM2SHORT(was.cx, was.cy)) << std::hex << t;
            EXPECT_EQ(h.last_size, MPFROM2SHORT(now.cx, now.cy)) << std::hex << t;
        }
    }
    // Without a resized window the size checks above would all pass on zero messages.
    EXPECT_GT(resized, 0) << "the growing texts take the new room";

    heard.clear();
    layout();  // at the size it has: nothing moves
    for (HWND t : texts) {
        EXPECT_EQ(heard[t].sizes, 0) << std::hex << t;
        EXPECT_EQ(heard[t].moves, 0) << std::hex << t;
    }
}

}  // namespace

// Every rectangle and stacking place of two large trees, laid out at a sequence of sizes
// (too small ones among them, where boxes are asked for negative sizes), against a table
// recorded from the layout as it stood before it was made faster. The next run starts
// from what the previous one stored, so the sequence checks that history too.
namespace {

std::string layout_table_path() {
    const char* src = std::getenv("TRELLIS_SOURCE_DIR");
    // Without the variable the path is relative to the working directory, so the test then has to
    // run from the top of the source tree.
    return std::string(src ? src : ".") + "/tests/toolkit/data/layout_table.txt";
}

class LayoutTable : public Toolkit {
protected:
    // Remembers windows in the order they were made, so the table can name them.
    HWND keep(HWND w) {
        // The index in this list is the window's name in the table. Adding, dropping or reordering
        // a kept window shifts the numbers after it, and the table has to be recorded again.
        made_.push_back(w);
        return w;
    }
    HWND box(int type, int pad) { return keep(tl_box_new(type, pad)); }

    // The layout benchmark's tree: rows of columns of texts, mixed growing and fixed.
    void build_grid(HWND frame) {
        // These counts give 1 outer box, 10 rows, 100 columns and 1000 texts, so 1111 lines per
        // snapshot.
        const int rows = 10, cols = 10, cells = 10;
        HWND outer = box(BOXVERT, 2);
        tl_box_pack_start(frame, outer, 0, 0, 1, 1, 0);
        for (int r = 0; r < rows; ++r) {
            HWND row = box(BOXHORZ, 1);
            tl_box_pack_start(outer, row, 0, 0, 1, 1, 1);
            for (int c = 0; c < cols; ++c) {
                HWND col = box(BOXVERT, 1);
                tl_box_pack_start(row, col, 0, 0, 1, 1, 1);
                for (int k = 0; k < cells; ++k)
                    tl_box_pack_start(col, keep(tl_text_new("cell", 0)), 20, 8, k % 2, k % 3 == 0, 0);
            }
        }
    }

    // Group boxes with and without titles, entry fields, combo boxes, items that take no
    // room, items packed at the front, paddings, in both directions and several levels.
    void build_mixed(HWND frame) {
        HWND outer = box(BOXHORZ, 3);
        tl_box_pack_start(frame, outer, 0, 0, 1, 1, 0);
        for (int i = 0; i < 12; ++i) {
            // Even groups are horizontal and odd ones vertical, and groups 0, 4 and 8 have no
            // title, so both insets occur.
            HWND g = keep(tl_groupbox_new(i % 2 ? BOXVERT : BOXHORZ, i % 3, i % 4 ? "Group" : ""));
            keep((HWND)(uintptr_t)tl_window_get_data(g, "_tl_buddy"));
            // Groups 4 and 9 go to the front of the outer box. Their place on screen therefore
            // differs from their number in the table.
            if (i % 5 == 4)
                tl_box_pack_end(outer, g, 0, 0, i % 2, 1, i % 3);
            else
                tl_box_pack_start(outer, g, 0, 0, 1, i % 2, 1);
            // The inner box runs across the direction of its group, so growth has to pass through
            // both axes.
            HWND inner = box(i % 2 ? BOXHORZ : BOXVERT, 1);
            tl_box_pack_start(g, inner, 0, 0, 1, 1, 2);
            for (int k = 0; k < 8; ++k) {
                HWND w;
                switch ((i + k) % 4) {
                case 0: w = keep(tl_entryfield_new("entry", 0)); break;
                case 1:
                    w = keep(tl_combobox_new("combo", 0));
                    // The wrapper is kept beside the combo box because the layout places both,
                    // each with its own rectangle.
                    keep((HWND)(uintptr_t)tl_window_get_data(w, "_tl_combo_box"));
                    break;
                case 2: w = keep(tl_text_new("text", 0)); break;
                default: w = keep(tl_plainframe_new(0)); break;
                }
                // Item 5 takes no room in width. The others grow with k, from 30 x 12 for item 0
                // to 79 x 33 for item 7.
                int width = k == 5 ? -1 : 30 + 7 * k, height = 12 + 3 * k;
                // Item 6 is inserted as the second item of a box that already holds six, which
                // moves the later ones back.
                if (k == 6)
                    tl_box_pack_at_index(inner, w, 1, width, height, k % 2, k % 3 == 0, k % 3);
                else
                    tl_box_pack_start(inner, w, width, height, k % 2, k % 3 == 0, k % 3);
            }
        }
    }

    // A split bar, a notebook and a scroll box, whose insides are laid out while their
    // parent places them.
    void build_containers(HWND frame) {
        HWND outer = box(BOXVERT, 2);
        tl_box_pack_start(frame, outer, 0, 0, 1, 1, 0);
        HWND left = box(BOXVERT, 1), right = box(BOXHORZ, 1);
        for (int k = 0; k < 5; ++k) {
            tl_box_pack_start(left, keep(tl_text_new("left", 0)), 40 + k, 10 + k, k % 2, k % 3 == 0, 1);
            tl_box_pack_start(right, keep(tl_text_new("right", 0)), 30, 12, k % 3 == 1, 1, k % 2);
        }
        HWND split = keep(tl_splitbar_new(BOXHORZ, left, right, 0));
        // The split bar's two pane windows are kept as well, so the table shows how it divides its
        // room and not just the contents.
        keep((HWND)(uintptr_t)tl_window_get_data(split, "_tl_topleft"));
        keep((HWND)(uintptr_t)tl_window_get_data(split, "_tl_bottomright"));
        tl_splitbar_set(split, 30.0f);
        tl_box_pack_start(outer, split, 200, 100, 1, 1, 1);
        HWND nb = keep(tl_notebook_new(0, 1));
        tl_box_pack_start(outer, nb, 200, 120, 1, 1, 1);
        for (int p = 0; p < 2; ++p) {
            ULONG page = tl_notebook_page_new(nb, 0, p == 0);
            HWND content = box(p ? BOXHORZ : BOXVERT, 2);
            for (int k = 0; k < 4; ++k)
                tl_box_pack_start(content, keep(tl_text_new("page", 0)), 50 + 5 * k, 14, k % 2, k % 2 == 0, 1);
            tl_notebook_pack(nb, page, content);
            // The page window is asked for after the content was packed into the page, and its
            // handle is kept so that its own rectangle is recorded.
            keep((HWND)LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(page), 0)));
        }
        HWND scroll = keep(tl_scrollbox_new(BOXVERT, 1));
        keep((HWND)(uintptr_t)tl_window_get_data(scroll, "_tl_resizebox"));
        tl_box_pack_start(outer, scroll, 150, 80, 1, 1, 1);
        for (int k = 0; k < 6; ++k) tl_box_pack_start(scroll, keep(tl_text_new("row", 0)), 60, 20 + k, k % 2, 0, 1);
    }

    // One line per window: its PM position and size, whether it is visible, and its place
    // among its siblings (0 on top).
    std::string snapshot(const char* step) {
        std::string out = std::string("# ") + step + "\n";
        for (size_t i = 0; i < made_.size(); ++i) {
            SWP swp{};
            WinQueryWindowPos(made_[i], &swp);
            int z = 0;
            // Counts the siblings above the window by walking up until there is none, so the
            // topmost one gets 0.
            for (HWND p = WinQueryWindow(made_[i], QW_PREV); p; p = WinQueryWindow(p, QW_PREV)) ++z;
            char line[128];
            std::snprintf(line, sizeof line, "%zu %ld %ld %ld %ld %d %d\n", i, (long)swp.x, (long)swp.y,
                          (long)swp.cx, (long)swp.cy, (swp.fl & SWP_SHOW) ? 1 : 0, z);
            out += line;
        }
        return out;
    }

    std::string run(const std::function<void(HWND)>& build, const char* name) {
        // Restarts the numbering, so that each tree's lines count from 0 whatever ran before.
        made_.clear();
        HWND frame = window(1000, 760);
        build(frame);
        tl_window_show(frame);
        std::string out;
        // The sequence starts and returns to 1000 x 760 around the very small sizes, so a layout
        // that stores something wrong while squeezed shows up at the fifth step. Changing the
        // order changes what each step starts from.
        struct { int x, y; } sizes[] = {{1000, 760}, {960, 730}, {310, 205}, {45, 30}, {1000, 760}, {1237, 911}};
        for (auto& s : sizes) {
            size_client(frame, s.x, s.y);
            out += snapshot((std::string(name) + " " + std::to_string(s.x) + "x" + std::to_string(s.y)).c_str());
        }
        // One more run at the size already reached, to record whether a repeated layout leaves
        // everything in place.
        tl_window_redraw(frame);
        out += snapshot((std::string(name) + " redraw").c_str());
        tl_window_destroy(frame);
        return out;
    }

    std::vector<HWND> made_;
};

TEST_F(LayoutTable, EveryRectangleAsRecorded) {
    // The language does not fix the order in which these three calls run. The text still comes out
    // the same because each run clears the list, builds its own frame and destroys it.
    std::string now = run([this](HWND f) { build_grid(f); }, "grid") + run([this](HWND f) { build_mixed(f); }, "mixed") +
                      run([this](HWND f) { build_containers(f); }, "containers");
    // The variable only has to be set; its value is not read. In this mode the table is
    // overwritten and the test is skipped, so nothing is compared.
    if (std::getenv("TRELLIS_LAYOUT_TABLE_WRITE")) {
        std::FILE* f = std::fopen(layout_table_path().c_str(), "wb");
        ASSERT_TRUE(f) << layout_table_path();
        std::fwrite(now.data(), 1, now.size(), f);
        std::fclose(f);
        GTEST_SKIP() << "table written to " << layout_table_path();
    }
    // Read as binary, as it was written, so that line ends are not translated and the lines
    // compare byte for byte.
    std::FILE* f = std::fopen(layout_table_path().c_str(), "rb");
    ASSERT_TRUE(f) << layout_table_path();
    std::string recorded;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) recorded.append(buf, n);
    std::fclose(f);
    // Line by line, so that a difference names the window and the step.
    size_t a = 0, b = 0;
    int differences = 0;
    std::string step;
    // Runs until both texts are used up. When one ends early its line is empty, so each surplus
    // line of the other counts as a difference.
    while (a < recorded.size() || b < now.size()) {
        size_t ea = recorded.find('\n', a), eb = now.find('\n', b);
        std::string la = recorded.substr(a, ea == std::string::npos ? std::string::npos : ea - a);
        std::string lb = now.substr(b, eb == std::string::npos ? std::string::npos : eb - b);
        if (!la.empty() && la[0] == '#') step = la;
        // Each difference is counted but only the first 20 are printed, since one shifted box can
        // change thousands of lines. The step comes from the latest heading in the recorded table.
        if (la != lb && ++differences <= 20) ADD_FAILURE() << step << ": recorded \"" << la << "\", now \"" << lb << "\"";
        a = ea == std::string::npos ? recorded.size() : ea + 1;
        b = eb == std::string::npos ? now.size() : eb + 1;
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
