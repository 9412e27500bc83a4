// Scroll boxes: the parts' layout, the scroll ranges, the five scroll commands moving the
// content, and notebook pages in their order.
#include <algorithm>
#include <cstdio>
#include "tests/toolkit/fixture.h"
#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/display/screen.h"

using namespace tltest;

namespace {

// Each scroll test sends PM scroll messages or clicks to a scroll box and then reads back three
// things that must agree: the range, the position and the rectangle of the window that carries the
// content. That window sits inside the view and moves by the negated position, so checking its
// rectangle proves the scroll was really carried out. The fixture builds the frame, box and
// content in one call and keeps the frame for tests that resize it later. The notebook tests
// further down need only the plain toolkit fixture and follow page ids from one page to the next.
class ToolkitScroll : public Toolkit {
protected:
    // A scroll box filling a 200 x 150 slot (the client plus the outermost pixel), holding
    // one plain frame of the given size.
    HWND scrollbox(int cw, int ch) {
        frame_ = window(199, 149);
        HWND sb = tl_scrollbox_new(BOXVERT, 0);
        content_ = tl_plainframe_new(1);
        // The two zeros after the size keep the content at exactly cw x ch, while the scroll box
        // itself is packed with ones and takes whatever the frame gives it.
        tl_box_pack_start(sb, content_, cw, ch, 0, 0, 0);
        tl_box_pack_start(frame_, sb, 0, 0, 1, 1, 0);
        // The redraw comes after both packs, so the layout the tests measure already includes the
        // content.
        tl_window_redraw(frame_);
        return sb;
    }
    // This window carries the content and has no id to look it up by here; the scroll box keeps
    // its handle in a named data slot, stored as a pointer, hence the double cast. Its offset
    // inside the view is the scroll position with the sign turned.
    static HWND sizing(HWND sb) { return (HWND)(uintptr_t)tl_window_get_data(sb, "_tl_resizebox"); }
    static HWND bar(HWND sb, ULONG id) { return WinWindowFromID(sb, id); }
    HWND frame_ = 0, content_ = 0;
};

// The bars take 16 pixels from each side of the 200 x 150 slot, which leaves a 184 x 134 view. The
// ranges are content less view: 300 - 134 = 166 down and 400 - 184 = 216 across. Rectangles count
// y from the top, so the horizontal bar starts at 134.
TEST_F(ToolkitScroll, PartsRangesAndTheContentAtTheTop) {
    HWND sb = scrollbox(400, 300);
    ASSERT_EQ(rect_in(sb, client(frame_)), (Rect{0, 0, 200, 150}));
    HWND view = WinWindowFromID(sb, FID_CLIENT);
    EXPECT_EQ(rect_in(view, sb), (Rect{0, 0, 184, 134}));
    EXPECT_EQ(rect_in(bar(sb, FID_HORZSCROLL), sb), (Rect{0, 134, 184, 16}));
    EXPECT_EQ(rect_in(bar(sb, FID_VERTSCROLL), sb), (Rect{184, 0, 16, 134}));
    EXPECT_EQ(tl_scrollbox_get_range(sb, BOXVERT), 300 - 134);
    EXPECT_EQ(tl_scrollbox_get_range(sb, BOXHORZ), 400 - 184);
    // The value stored on the window must match what the getter returns, 166 here.
    EXPECT_EQ(tl::data_int(sb, "_tl_cy"), 300 - 134);
    EXPECT_EQ(rect_in(sizing(sb), view), (Rect{0, 0, 400, 300})) << "the content's top left shows";
    EXPECT_EQ(rect_in(content_, sizing(sb)), (Rect{0, 0, 400, 300}));
}

// The range is a plain difference and is not cut at 0: 40 - 134 = -94 and 50 - 184 = -134. The
// carrying window does not shrink to the content but is stretched to the view.
TEST_F(ToolkitScroll, SmallContentHasNegativeRangesAndFillsTheView) {
    HWND sb = scrollbox(50, 40);
    EXPECT_EQ(tl_scrollbox_get_range(sb, BOXVERT), 40 - 134);
    EXPECT_EQ(tl_scrollbox_get_range(sb, BOXHORZ), 50 - 184);
    EXPECT_EQ(rect_in(sizing(sb), WinWindowFromID(sb, FID_CLIENT)), (Rect{0, 0, 184, 134}));
}

// One step of a sequence: each step starts from the position the step before it left, so the order
// of the table matters.
struct Command {
    ULONG msg;
    // The track position counts only for SB_SLIDERTRACK; the other steps pass 0.
    USHORT command, track;
    int pos;  // expected position afterwards
};

// A page is the size of the view. Down: 1 + 134 = 135, then 269 is cut to the last position 166,
// and a page up gives 32. Across: 184, then 368 is cut to 216, a line left gives 215, a page left
// 31, and the next would be -153 and stops at 0.
TEST_F(ToolkitScroll, TheFiveCommandsMoveTheContentWithinTheRange) {
    HWND sb = scrollbox(400, 300);
    HWND view = WinWindowFromID(sb, FID_CLIENT);
    const Command steps[] = {
        {WM_VSCROLL, SB_LINEUP, 0, 0},        {WM_VSCROLL, SB_LINEDOWN, 0, 1},
        {WM_VSCROLL, SB_PAGEDOWN, 0, 135},    {WM_VSCROLL, SB_PAGEDOWN, 0, 166},
        {WM_VSCROLL, SB_LINEDOWN, 0, 166},    {WM_VSCROLL, SB_PAGEUP, 0, 32},
        {WM_VSCROLL, SB_SLIDERTRACK, 100, 100}, {WM_VSCROLL, SB_ENDSCROLL, 0, 100},
        {WM_HSCROLL, SB_PAGERIGHT, 0, 184},   {WM_HSCROLL, SB_PAGERIGHT, 0, 216},
        {WM_HSCROLL, SB_LINELEFT, 0, 215},    {WM_HSCROLL, SB_PAGELEFT, 0, 31},
        {WM_HSCROLL, SB_PAGELEFT, 0, 0},
    };
    // Both expected positions are kept through the whole run, so a horizontal step also proves
    // that the vertical position is still 100.
    int v = 0, h = 0;
    for (const Command& c : steps) {
        SCOPED_TRACE(::testing::Message() << (c.msg == WM_VSCROLL ? "vertical " : "horizontal ") << c.command);
        ULONG id = c.msg == WM_VSCROLL ? FID_VERTSCROLL : FID_HORZSCROLL;
        // The first parameter names the bar; the second holds the track position in its low half
        // and the command in its high half.
        WinSendMsg(sb, c.msg, MPFROMSHORT(id), MPFROM2SHORT(c.track, c.command));
        (c.msg == WM_VSCROLL ? v : h) = c.pos;
        EXPECT_EQ(tl_scrollbox_get_pos(sb, c.msg == WM_VSCROLL ? BOXVERT : BOXHORZ), c.pos);
        EXPECT_EQ(rect_in(sizing(sb), view), (Rect{-h, -v, 400, 300})) << "the content follows both bars";
    }
}

TEST_F(ToolkitScroll, TheArrowOfTheBarScrollsWithTheMouse) {
    HWND sb = scrollbox(400, 300);
    HWND vbar = bar(sb, FID_VERTSCROLL);
    // PM window coordinates start at the bottom left, so (8, 4) is the middle of the 16-pixel
    // width and close to the lower end, inside the down arrow.
    POINTL down_arrow{8, 4};
    ASSERT_TRUE(automation::click(vbar, 1, &down_arrow));
    pm_wait_idle(1000);
    // The click goes through the input path and not through a direct send, so the position may
    // still be 0 here. Pumping gives this thread the chance to handle it.
    EXPECT_TRUE(pump_until([&] { return tl_scrollbox_get_pos(sb, BOXVERT) == 1; }));
    EXPECT_EQ(rect_in(sizing(sb), WinWindowFromID(sb, FID_CLIENT)).y, -1);
}

// Growing the view from 134 to 234 rows cuts the range from 166 to 66. A position of 166 would
// then show empty space below the content, so the layout has to pull it back to 66.
TEST_F(ToolkitScroll, ALayoutKeepsThePositionAtTheLastOne) {
    HWND sb = scrollbox(400, 300);
    // Starting at the very end makes certain that the smaller range has something to cut.
    WinSendMsg(sb, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(166, SB_SLIDERTRACK));
    ASSERT_EQ(tl_scrollbox_get_pos(sb, BOXVERT), 166);
    size_client(frame_, 199, 249);  // 100 pixels more are visible
    tl_window_redraw(frame_);
    EXPECT_EQ(tl_scrollbox_get_range(sb, BOXVERT), 300 - 234);
    EXPECT_EQ(tl_scrollbox_get_pos(sb, BOXVERT), 300 - 234);
}

// Along a bar's middle line from its top or left end: where the shaft's own colour first
// shows, and on how many pixels (the rest is arrows and the thumb).
struct ShaftSeen {
    // first stays -1 when the shaft's colour is not met at all; count adds up the pixels on both
    // sides of the thumb when it stands in the middle.
    int first, count;
    bool operator==(const ShaftSeen& o) const { return first == o.first && count == o.count; }
};
// Lets a failed comparison print both numbers.
std::ostream& operator<<(std::ostream& os, const ShaftSeen& s) { return os << "{" << s.first << ", " << s.count << "}"; }

// Until the other threads are idle and this one has handled what it was sent and posted.
void settle() {
    // The other threads come first, because what they post while finishing is then handled by the
    // sleep that follows.
    pm_wait_idle(1000);
    tl_main_sleep(30);
}

// Reads the screen itself, one pixel at a time, so it measures what was painted and not what the
// bar reports. The bar must be visible and painted, which is why callers settle first.
ShaftSeen shaft_of(HWND bar, bool vertical) {
    const RECTL r = automation::rect_on_screen(bar);
    const LONG length = vertical ? r.yTop - r.yBottom : r.xRight - r.xLeft;
    ShaftSeen seen{-1, 0};
    for (LONG a = 0; a < length; ++a) {
        // Screen y grows upwards and yTop lies just outside the rectangle, so a vertical walk
        // starts at yTop - 1 and goes down.
        LONG x = vertical ? (r.xLeft + r.xRight) / 2 : r.xLeft + a, y = vertical ? r.yTop - 1 - a : (r.yBottom + r.yTop) / 2;
        // The top byte is masked off, so only the red, green and blue values are compared.
        if ((screen_pixel(x, y) & 0xFFFFFF) != 0xE4E4E4) continue;
        if (seen.first < 0) seen.first = (int)a;
        ++seen.count;
    }
    return seen;
}

// The thumbs show the view's share of the content (134 of 300 rows on a 102-pixel shaft is
// 45 pixels, 184 of 400 columns on 152 pixels is 69), at the start and at the last position.
TEST_F(ToolkitScroll, TheThumbsShowTheViewsShareOfTheContent) {
    HWND sb = scrollbox(400, 300);
    HWND vbar = bar(sb, FID_VERTSCROLL), hbar = bar(sb, FID_HORZSCROLL);
    settle();
    // The 134-pixel bar less two 16-pixel arrows leaves a shaft of 102, and 102 * 134 / 300 =
    // 45.56 is cut to 45. With the thumb against the first arrow the shaft shows from 61 on, for
    // 57 pixels. Across, 152 * 184 / 400 = 69.92 becomes 69.
    EXPECT_EQ(shaft_of(vbar, true), (ShaftSeen{16 + 45, 102 - 45}));
    EXPECT_EQ(shaft_of(hbar, false), (ShaftSeen{16 + 69, 152 - 69}));
    WinSendMsg(sb, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(166, SB_SLIDERTRACK));
    WinSendMsg(sb, WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL), MPFROM2SHORT(216, SB_SLIDERTRACK));
    settle();
    // At the last position the thumb touches the far arrow, so the shaft shows right after the
    // first one. The count must not change, since scrolling moves the thumb but does not resize
    // it.
    EXPECT_EQ(shaft_of(vbar, true), (ShaftSeen{16, 102 - 45})) << "the thumb ends where the shaft does";
    EXPECT_EQ(shaft_of(hbar, false), (ShaftSeen{16, 152 - 69}));
}

struct ExtremeCase {
    int w, h;    // the scroll box's slot
    int cw, ch;  // its content
};

// Slots and contents of 0, 1 and 30,000 pixels: nothing negative reaches the window manager,
// the bars' last positions are never below 0, and scrolling every way keeps the content
// within them.
TEST_F(ToolkitScroll, ExtremeSizesKeepEveryPartAndPositionInRange) {
    const ExtremeCase cases[] = {
        {0, 0, 0, 0},         {0, 0, 30000, 30000}, {1, 1, 1, 1},         {1, 1, 30000, 30000},
        {30000, 30000, 0, 0}, {30000, 30000, 1, 1}, {30000, 30000, 30000, 30000}, {30000, 1, 1, 30000},
    };
    // Two pages each way overshoot the short ranges at both ends. PM gives the up and down codes
    // the same values as left and right, so one list serves both messages.
    const USHORT commands[] = {SB_LINEDOWN, SB_PAGEDOWN, SB_PAGEDOWN, SB_LINEUP, SB_PAGEUP, SB_PAGEUP, SB_ENDSCROLL};
    for (const ExtremeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " showing " << c.cw << "x" << c.ch);
        HWND sb = tl_scrollbox_new(BOXVERT, 0);
        HWND content = tl_plainframe_new(1);
        tl_box_pack_start(sb, content, c.cw, c.ch, 0, 0, 0);
        // The watch must be in place before the sizing and the layout below, since it is their
        // calls that it counts.
        NegativeSizes negative(sb);
        WinSetWindowPos(sb, 0, 0, 0, c.w, c.h, SWP_SIZE);
        // This box has no frame or parent box to lay it out, so the layout is run directly with
        // the same size.
        tl::inner_layout(sb, c.w, c.h);
        EXPECT_EQ(negative.count(), 0) << "a negative size reached the window manager";
        // A slot smaller than the bars leaves an empty view: 1 - 16 = -15 becomes 0.
        const int vw = std::max(c.w - 16, 0), vh = std::max(c.h - 16, 0);
        SWP view_pos{};
        WinQueryWindowPos(WinWindowFromID(sb, FID_CLIENT), &view_pos);
        EXPECT_EQ(view_pos.cx, vw);
        EXPECT_EQ(view_pos.cy, vh);
        // A negative range means that everything fits, and then the last position is 0. For a
        // 30000 slot with 1 pixel of content the range is 1 - 29984, so the only position is 0.
        const int vlast = std::max(tl_scrollbox_get_range(sb, BOXVERT), 0);
        const int hlast = std::max(tl_scrollbox_get_range(sb, BOXHORZ), 0);
        EXPECT_EQ(vlast, std::max(c.ch - vh, 0));
        EXPECT_EQ(hlast, std::max(c.cw - vw, 0));
        for (ULONG msg : {WM_VSCROLL, WM_HSCROLL}) {
            const ULONG id = msg == WM_VSCROLL ? FID_VERTSCROLL : FID_HORZSCROLL;
            const int axis = msg == WM_VSCROLL ? BOXVERT : BOXHORZ, last = msg == WM_VSCROLL ? vlast : hlast;
            for (USHORT cmd : commands) {
                WinSendMsg(sb, msg, MPFROMSHORT(id), MPFROM2SHORT(0, cmd));
                const int pos = tl_scrollbox_get_pos(sb, axis);
                EXPECT_GE(pos, 0) << "command " << cmd;
                EXPECT_LE(pos, last) << "command " << cmd;
            }
            // 30000 still fits in a signed 16-bit half of the parameter. With an empty view and
            // 30000 pixels of content it is exactly the last position; in the other cases it lies
            // beyond.
            WinSendMsg(sb, msg, MPFROMSHORT(id), MPFROM2SHORT(30000, SB_SLIDERTRACK));
            EXPECT_LE(tl_scrollbox_get_pos(sb, axis), last) << "dragged past the end";
        }
        // Scrolled back to the start, the content's top-left shows.
        HWND view = WinWindowFromID(sb, FID_CLIENT);
        WinSendMsg(sb, WM_VSCROLL, MPFROMSHORT(FID_VERTSCROLL), MPFROM2SHORT(0, SB_SLIDERTRACK));
        WinSendMsg(sb, WM_HSCROLL, MPFROMSHORT(FID_HORZSCROLL), MPFROM2SHORT(0, SB_SLIDERTRACK));
        // On each axis the carrying window takes the larger of view and content: a 30000 x 1 slot
        // showing 1 x 30000 gives 29984 x 30000.
        EXPECT_EQ(rect_in(sizing(sb), view), (Rect{0, 0, std::max(vw, c.cw), std::max(vh, c.ch)}));
        tl_window_destroy(sb);
    }
}

// New pages are appended here, so the order of creation must be the order of the walk. Every
// hundredth page gets a tab text and content, and the others stay bare, so both kinds are created,
// shown and destroyed.
TEST_F(Toolkit, ThousandsOfNotebookPagesKeepTheirOrderAndGo) {
    HWND frame = window(300, 200);
    HWND nb = tl_notebook_new(0, 1);
    tl_box_pack_start(frame, nb, 0, 0, 1, 1, 0);
    constexpr int kPages = 3000;
    std::vector<ULONG> made;
    for (int i = 0; i < kPages; ++i) {
        ULONG page = tl_notebook_page_new(nb, 0, 0);
        ASSERT_NE(page, 0u) << "page " << i;
        made.push_back(page);
        if (i % 100 == 0) {
            char tab[16];
            std::snprintf(tab, sizeof tab, "%d", i);
            tl_notebook_page_set_text(nb, page, tab);
            tl_notebook_pack(nb, page, tl_text_new(tab, 0));
        }
    }
    std::vector<ULONG> order;
    // The walk ends at page id 0. The size limit stops it after 3001 entries if the chain ever
    // runs in a circle, so the comparison below fails instead of the test hanging.
    for (ULONG p = LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_FIRST, 0))); p && order.size() <= kPages;
         p = LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGEID, MPFROMLONG(p), MPFROM2SHORT(BKA_NEXT, 0))))
        order.push_back(p);
    EXPECT_EQ(order, made);
    // The last page, index 2999, is one of the bare ones; it must still come to the top.
    EXPECT_NE(tl_notebook_page_set(nb, made.back()), 0);
    EXPECT_EQ(tl_notebook_page_get(nb), made.back());
    tl_window_redraw(frame);
    ASSERT_TRUE(pump_until([] { return automation::wait_idle(20); }));
    // Every other page destroyed, then the rest, from the front: the count follows.
    for (size_t i = 0; i < made.size(); i += 2) tl_notebook_page_destroy(nb, made[i]);
    // Indexes 0 to 2998 in steps of two are 1500 pages, which leaves 1500. The page on top has an
    // odd index, so it survives this pass and is the very last to go in the next.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGECOUNT, 0, 0)), kPages / 2);
    for (size_t i = 1; i < made.size(); i += 2) tl_notebook_page_destroy(nb, made[i]);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGECOUNT, 0, 0)), 0);
    EXPECT_EQ(tl_notebook_page_get(nb), 0u);
    // A stale id must be answered with 0 even when the notebook has no pages left.
    EXPECT_EQ(tl_notebook_page_destroy(nb, made[0]), 0) << "a page that is gone";
}

TEST_F(Toolkit, NotebookPagesKeepTheirInsertionOrder) {
    HWND frame = window(300, 200);
    HWND nb = tl_notebook_new(0, 1);
    tl_box_pack_start(frame, nb, 0, 0, 1, 1, 0);
    ULONG first = tl_notebook_page_new(nb, 0, 0);
    ULONG second = tl_notebook_page_new(nb, 0, 0);
    // The last argument 1 puts the page before the existing ones; the two pages above pass 0 and
    // are appended.
    ULONG front = tl_notebook_page_new(nb, 0, 1);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_NE(front, 0u);
    std::vector<ULONG> order;
    for (ULONG p = LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_FIRST, 0))); p && order.size() < 10;
         p = LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGEID, MPFROMLONG(p), MPFROM2SHORT(BKA_NEXT, 0))))
        order.push_back(p);
    EXPECT_EQ(order, (std::vector<ULONG>{front, first, second}));
    HWND text = tl_text_new("On the second page", 0);
    EXPECT_NE(tl_notebook_pack(nb, second, text), 0);
    EXPECT_NE(tl_notebook_page_set_text(nb, second, "Second"), 0);
    EXPECT_NE(tl_notebook_page_set(nb, second), 0);
    EXPECT_EQ(tl_notebook_page_get(nb), second);
    // The notebook knows the page's window, and the packed text must be its direct child for the
    // page to show and destroy it.
    HWND page = (HWND)LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(second), 0));
    EXPECT_EQ(WinQueryWindow(text, QW_PARENT), page) << "the content sits in the page's box";
    tl_notebook_page_destroy(nb, second);
    EXPECT_FALSE(WinIsWindow(0, text)) << "the page's content goes with it";
    EXPECT_EQ(LONGFROMMR(WinSendMsg(nb, BKM_QUERYPAGECOUNT, 0, 0)), 2);
}

// A notebook packed in the toolkit's boxes (whose foreground is their own face colour)
// still shows its tab texts in the text colour: naming a tab adds dark pixels.
TEST_F(Toolkit, NotebookTabTextsShowInsidePaleBoxes) {
    HWND frame = window(300, 200);
    HWND box = tl_box_new(BOXVERT, 0);
    tl_box_pack_start(frame, box, 0, 0, 1, 1, 0);
    HWND nb = tl_notebook_new(0, 1);
    tl_box_pack_start(box, nb, 0, 0, 1, 1, 0);
    ULONG page = tl_notebook_page_new(nb, 0, 0);
    ASSERT_NE(page, 0u);
    tl_notebook_pack(nb, page, tl_text_new("", 0));
    tl_window_redraw(frame);
    // A pixel counts as dark when its largest colour value is below 0x60, so pale greys and strong
    // single colours are left out. Settling first makes sure that a pending repaint has reached
    // the screen.
    auto dark_pixels = [&] {
        settle();
        LONG w = 0, h = 0;
        int dark = 0;
        for (std::uint32_t px : screen_read(automation::rect_on_screen(nb), &w, &h)) {
            std::uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
            if (std::max({r, g, b}) < 0x60) ++dark;
        }
        return dark;
    };
    // The page and its content are already in place for this first count, so the tab's name is the
    // one thing that differs in the second.
    tl_notebook_page_set_text(nb, page, "");
    int unnamed = dark_pixels();
    tl_notebook_page_set_text(nb, page, "Settings");
    // The margin of 20 pixels keeps a few stray dark pixels from passing for text.
    EXPECT_GT(dark_pixels(), unnamed + 20) << "the tab's text is drawn in a dark colour";
}

}  // namespace
