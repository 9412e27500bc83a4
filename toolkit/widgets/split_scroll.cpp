// Notebook pages, split bars, scroll boxes, status texts and calendars.
#include <algorithm>
#include "toolkit/core/internal.h"
#include "toolkit/widgets/widgets.h"

namespace tl {

namespace {

// A vertical box holding `content`, grown both ways, for a half or a page.
HWND holder(HWND content) {
    // With null content the box stays empty but is still returned, so a split bar can have a blank
    // half.
    HWND box = tl_box_new(BOXVERT, 0);
    if (box && content) tl_box_pack_start(box, content, 1, 1, 1, 1, 0);
    return box;
}

// The id is how tl_scrollbox_get_pos and tl_scrollbox_get_range find the bar again. The bar starts
// with no size.
HWND scroll_bar(HWND scroll, ULONG style, ULONG id) {
    return WinCreateWindow(scroll, WC_SCROLLBAR, nullptr, WS_VISIBLE | style | SBS_AUTOTRACK, 0, 0, 0, 0, scroll, HWND_TOP, id,
                           nullptr, nullptr);
}

}  // namespace

}  // namespace tl

using namespace tl;

// Nests four windows: the scroll control holds a view, the view holds a sizing box, and that holds
// the content box. Callers get the outer control; the two boxes are reachable through its window
// data.
HWND tl_scrollbox_new(int orientation, int pad) {
    HWND content = tl_box_new(orientation, pad);
    HWND sizing = tl_box_new(BOXVERT, 0);
    if (!content || !sizing) return 0;
    tl_box_pack_start(sizing, content, 1, 1, 1, 1, 0);
    HWND scroll = create_control(WC_TL_SCROLL, nullptr, WS_VISIBLE | WS_CLIPCHILDREN, 0, nullptr);
    if (!scroll) return 0;
    set_record(scroll, new_plain_record());
    scroll_bar(scroll, SBS_VERT, FID_VERTSCROLL);
    scroll_bar(scroll, SBS_HORZ, FID_HORZSCROLL);
    HWND view = WinCreateWindow(scroll, WC_FRAME, nullptr, WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, scroll, HWND_TOP, FID_CLIENT,
                                nullptr, nullptr);
    if (view) {
        // The view is a plain frame made directly through PM, so its box record is built and
        // attached by hand.
        auto* box = new BoxRecord{};
        box->kind = RecordKind::box;
        box->hwnd = view;
        set_record(view, box);
    }
    // The sizing box was created on its own; it moves under the view only now that the view
    // exists. FALSE suppresses the redraw.
    WinSetParent(sizing, view, FALSE);
    tl_window_set_data(scroll, "_tl_resizebox", (void*)(uintptr_t)sizing);
    tl_window_set_data(scroll, "_tl_box", (void*)(uintptr_t)content);
    tl_window_set_color(scroll, TL_CLR_PALEGRAY, TL_CLR_PALEGRAY);
    tl_window_set_color(view, TL_CLR_PALEGRAY, TL_CLR_PALEGRAY);
    return scroll;
}

int tl_scrollbox_get_pos(HWND handle, int orientation) {
    HWND bar = WinWindowFromID(handle, orientation == BOXVERT ? FID_VERTSCROLL : FID_HORZSCROLL);
    // The position is the low 16 bits of the reply, read as signed.
    return (SHORT)SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0));
}

int tl_scrollbox_get_range(HWND handle, int orientation) {
    // The last position the bar of that axis takes: content size minus visible size.
    HWND bar = WinWindowFromID(handle, orientation == BOXVERT ? FID_VERTSCROLL : FID_HORZSCROLL);
    // The reply packs the first position in the low half and the last in the high half, hence the
    // second short.
    return (SHORT)SHORT2FROMMR(WinSendMsg(bar, SBM_QUERYRANGE, 0, 0));
}

HWND tl_status_text_new(const char* text, ULONG id) {
    HWND hwnd = subclassed(create_control(WC_STATIC, text, WS_VISIBLE | SS_TEXT, id, nullptr), status_text_proc);
    font_and_colours(hwnd, TL_CLR_BLACK, TL_CLR_PALEGRAY);
    return hwnd;
}

// Returns the page id that the other page functions take, 0 on failure. Only the low 16 bits of
// flags reach the page style, and a page goes first or last, never in between.
ULONG tl_notebook_page_new(HWND handle, ULONG flags, int front) {
    USHORT style = (USHORT)(BKA_STATUSTEXTON | BKA_MAJOR | BKA_AUTOPAGESIZE | (flags & 0xFFFF));
    return LONGFROMMR(WinSendMsg(handle, BKM_INSERTPAGE, 0, MPFROM2SHORT(style, front ? BKA_FIRST : BKA_LAST)));
}

int tl_notebook_page_destroy(HWND handle, ULONG page) {
    // Asked for before the deletion, because afterwards the id no longer leads to the window.
    // Deleting the page leaves its window alive, so it is destroyed separately.
    HWND win = (HWND)LONGFROMMR(WinSendMsg(handle, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(page), 0));
    int rc = (int)LONGFROMMR(WinSendMsg(handle, BKM_DELETEPAGE, MPFROMLONG(page), MPFROMSHORT(BKA_SINGLE)));
    return win ? tl_window_destroy(win) : rc;
}

// Answers the id of the page on top, in the form tl_notebook_page_set accepts.
ULONG tl_notebook_page_get(HWND handle) {
    return LONGFROMMR(WinSendMsg(handle, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, BKA_MAJOR)));
}

int tl_notebook_page_set(HWND handle, ULONG page) {
    return (int)LONGFROMMR(WinSendMsg(handle, BKM_TURNTOPAGE, MPFROMLONG(page), 0));
}

int tl_notebook_page_set_text(HWND handle, ULONG page, const char* text) {
    return (int)LONGFROMMR(WinSendMsg(handle, BKM_SETTABTEXT, MPFROMLONG(page), MPFROMP(text)));
}

// The line shows because tl_notebook_page_new inserts its pages with BKA_STATUSTEXTON.
int tl_notebook_page_set_status_text(HWND handle, ULONG page, const char* text) {
    return (int)LONGFROMMR(WinSendMsg(handle, BKM_SETSTATUSLINETEXT, MPFROMLONG(page), MPFROMP(text)));
}

// Wraps the content in a box and makes that box the page's window, so tl_notebook_page_destroy
// later finds and destroys the box. The subclassing comes before the attachment, as the notebook
// may size the box as soon as it gets it.
int tl_notebook_pack(HWND handle, ULONG page, HWND content) {
    HWND box = tl_box_new(BOXVERT, 0);
    if (!box) return 0;
    tl_box_pack_start(box, content, 0, 0, 1, 1, 0);
    // The page lays itself out when the notebook sizes it; the record keeps the frame's own
    // procedure as the one to pass on to.
    WinSubclassWindow(box, client_proc);
    return (int)LONGFROMMR(WinSendMsg(handle, BKM_SETPAGEWINDOWHWND, MPFROMLONG(page), MPFROMLONG(box)));
}

HWND tl_splitbar_new(int orientation, HWND topleft, HWND bottomright, ULONG id) {
    HWND split = create_control(WC_TL_SPLITBAR, nullptr, WS_VISIBLE | WS_CLIPCHILDREN, id, nullptr);
    if (!split) return 0;
    set_record(split, new_plain_record());
    // Each half gets a holder box of its own, and the split bar lays out the holders rather than
    // the caller's windows.
    HWND a = holder(topleft), b = holder(bottomright);
    WinSetParent(a, split, FALSE);
    WinSetParent(b, split, FALSE);
    tl_window_set_data(split, "_tl_topleft", (void*)(uintptr_t)a);
    tl_window_set_data(split, "_tl_bottomright", (void*)(uintptr_t)b);
    // The share is kept in a heap float behind the window data, so tl_splitbar_set can change it
    // through the pointer without storing the entry again. Both halves start equal.
    tl_window_set_data(split, "_tl_percent", new float(50.0f));
    set_data_int(split, "_tl_type", orientation);
    return split;
}

// Stores the share, then lays the halves out at once for the window's present size. Without the
// stored float, as with a window that is no split bar, it does nothing and returns 0.
int tl_splitbar_set(HWND handle, float percent) {
    auto* p = static_cast<float*>(tl_window_get_data(handle, "_tl_percent"));
    if (!p) return 0;
    *p = percent;
    SWP swp{};
    WinQueryWindowPos(handle, &swp);
    return split_layout(handle, percent, (int)data_int(handle, "_tl_type"), swp.cx, swp.cy);
}

float tl_splitbar_get(HWND handle) {
    auto* p = static_cast<float*>(tl_window_get_data(handle, "_tl_percent"));
    // A window without the stored value also gives 0, which cannot be told from a real share of 0.
    return p ? *p : 0.0f;
}

HWND tl_calendar_new(ULONG id) {
    HWND hwnd = create_control(WC_STATIC, nullptr, WS_VISIBLE | SS_TEXT, id, nullptr);
    if (!hwnd) return 0;
    // The control starts as an ordinary static text; calendar_proc takes over its messages and the
    // record goes with it.
    subclass(hwnd, new_plain_record(), calendar_proc);
    tl_window_set_font(hwnd, g.default_font);
    DATETIME now{};
    if (DosGetDateTime(&now) == NO_ERROR) tl_calendar_set_date(hwnd, now.year, now.month, now.day);
    return hwnd;
}

int tl_calendar_set_date(HWND handle, unsigned int year, unsigned int month, unsigned int day) {
    // Kept within 1-9999, 1-12 and the month's days, so painting never leaves the tables.
    int y = (int)std::clamp(year, 1u, 9999u);
    // The month is settled before the day, whose limit depends on it: year 2001, month 2, day 31
    // becomes day 28. month_days takes the month from 0, hence m - 1.
    int m = (int)std::clamp(month, 1u, 12u);
    int d = (int)std::clamp(day, 1u, (unsigned)month_days(y, m - 1));
    // All three are stored one lower than given, so that example is kept as 2000, 1 and 27;
    // tl_calendar_get_date adds the one back.
    set_data_int(handle, "_tl_year", y - 1);
    set_data_int(handle, "_tl_month", m - 1);
    set_data_int(handle, "_tl_day", d - 1);
    // A posted paint alone repaints nothing that is not invalid: the old month would stay.
    WinInvalidateRect(handle, nullptr, FALSE);
    return (int)WinPostMsg(handle, WM_PAINT, 0, 0);
}

// Any of the three pointers may be null when that part is not wanted.
void tl_calendar_get_date(HWND handle, unsigned int* year, unsigned int* month, unsigned int* day) {
    if (year) *year = (unsigned)data_int(handle, "_tl_year") + 1;
    if (month) *month = (unsigned)data_int(handle, "_tl_month") + 1;
    if (day) *day = (unsigned)data_int(handle, "_tl_day") + 1;
}

// The hidden window stands in for the application at the tray server, so it must carry the icon
// before the server hears of it. One receiver is remembered: a second call replaces the first. The
// result tells whether the message was posted, not whether the server took the icon; without a
// server it is 0.
int tl_tray_icon_add(HWND window, ULONG icon) {
    HWND server = g.tray_server.load();
    if (!server) return 0;
    WinSendMsg(g.hidden, WM_SETICON, MPFROMLONG(icon), 0);
    tray_receiver = window;
    return (int)WinPostMsg(server, WM_USER + 1, MPFROMHWND(g.hidden), MPFROMLONG(icon));
}

int tl_tray_icon_remove() {
    HWND server = g.tray_server.load();
    if (!server) return 0;
    // Cleared before the request is posted, but only when a server is present; otherwise the
    // receiver stays as it was.
    tray_receiver = 0;
    return (int)WinPostMsg(server, WM_USER + 2, MPFROMHWND(g.hidden), 0);
}
