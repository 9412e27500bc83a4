// WC_LISTBOX "#7": a list of text items with single or multiple selection, a selection
// cursor, a vertical scroll bar, keyboard and mouse selection, and the LN_* notifications.
// Indexes travel as 16-bit values; the LIT_* specials are negative.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

namespace ctl {
namespace {

// This id also tells the WM_VSCROLL traffic of the list's own bar from other child windows. The
// bar is created with the list as its owner, so its messages arrive in list_proc.
constexpr USHORT kScrollId = 0x8006;  // the list's own vertical scroll bar
// Width of the frame that paint draws: one sunken ring and one bevel ring inside it, one pixel
// each. Layout, hit testing and the whole-row sizing all subtract it, so it must change together
// with paint.
constexpr LONG kBorder = 2;


struct Item {
    std::string text;
    // A value the application attaches through LM_SETITEMHANDLE. The list stores it and gives it
    // back, and acts on nothing in it.
    ULONG_PTR handle = 0;
    bool selected = false;
};

// State of one list window, held in g_lists from WM_CREATE until WM_DESTROY. Selection lives in
// the items and the cursor is kept apart from it, since a multiple-selection list can have its
// cursor on an unselected row. Code that changes the number of items or the row height calls
// update_scroll afterwards, so that top and the scroll bar fit again.
struct List {
    std::vector<Item> items;
    // Index of the cursor row, or -1 while there is none. Insertions and deletions shift it so
    // that it stays with its item.
    LONG cursor = -1;
    // Index of the first row shown. It is kept between 0 and the item count less the visible rows,
    // so the last page is filled when there are enough items.
    LONG top = 0;
    LONG anchor = -1;
    LONG item_height = 0;   // 0: from the font
    bool focus = false;
    // True between a button press on a row of a single-selection list and the release; mouse moves
    // change the selection only while it is set.
    bool tracking = false;
    HWND scroll = 0;
};
Instances<List> g_lists;

// Extended selection is treated just like multiple selection: a click or Space toggles one item
// and leaves the others alone.
bool multi(HWND hwnd) { return (style_of(hwnd) & (LS_MULTIPLESEL | LS_EXTENDEDSEL)) != 0; }
LONG count(const List& l) { return static_cast<LONG>(l.items.size()); }
bool valid(const List& l, LONG i) { return i >= 0 && i < count(l); }

// A height set by LM_SETITEMHEIGHT wins. Otherwise the window's font is measured, with two pixels
// added so that paint can leave one below the text; 18 is used when no presentation space is
// available. The result is above zero, which the divisions by it rely on.
LONG item_height(HWND hwnd, const List& l) {
    if (l.item_height > 0) return l.item_height;
    look::Measure m(hwnd);
    return m.hps() ? look::line_height(m.hps()) + 2 : 18;
}

LONG scroll_width() { return WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL); }

RECTL items_area(HWND hwnd, const List& l) {
    RECTL r = look::inset(look::window_rect(hwnd), kBorder);
    if (l.scroll) r.xRight -= scroll_width();
    return r;
}

// Counts whole rows only: an area 96 high with 18-pixel rows gives 5. The minimum of 1 keeps
// paging moving and show_item's arithmetic sound when the window is smaller than a row.
LONG visible_rows(HWND hwnd, const List& l) {
    RECTL r = items_area(hwnd, l);
    return std::max<LONG>(1, (r.yTop - r.yBottom) / item_height(hwnd, l));
}

// Clamps top first and then tells the bar, so that the slider shows the corrected position. With
// 20 items and 5 visible rows the range is 0 to 15, and a top of 18 becomes 15. When everything
// fits, the range is empty and the bar is disabled rather than hidden, so the width of the items
// area does not change.
void update_scroll(HWND hwnd, List& l) {
    if (!l.scroll) return;
    LONG vis = visible_rows(hwnd, l);
    LONG last = std::max<LONG>(0, count(l) - vis);
    l.top = std::clamp<LONG>(l.top, 0, last);
    WinSendMsg(l.scroll, SBM_SETSCROLLBAR, MPFROMSHORT(static_cast<USHORT>(l.top)), MPFROM2SHORT(0, static_cast<USHORT>(last)));
    WinSendMsg(l.scroll, SBM_SETTHUMBSIZE, MPFROM2SHORT(static_cast<USHORT>(vis), static_cast<USHORT>(count(l))), 0);
    WinEnableWindow(l.scroll, last > 0);
}

void redraw(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

// Every scroll request goes through here, so callers may pass values out of range. When the
// clamped value equals the current one nothing is redrawn and no LN_SCROLL is sent, which keeps
// the owner from hearing about scrolls at either end that moved nothing.
void set_top(HWND hwnd, List& l, LONG top) {
    LONG last = std::max<LONG>(0, count(l) - visible_rows(hwnd, l));
    top = std::clamp<LONG>(top, 0, last);
    if (top == l.top) return;
    l.top = top;
    update_scroll(hwnd, l);
    redraw(hwnd);
    notify_owner(hwnd, LN_SCROLL, MPFROMHWND(hwnd));
}

// Scrolls by the least amount that brings row i into view. With top 3 and 5 visible rows, rows 3
// to 7 show; row 8 gives top 4, while row 1 gives top 1.
void show_item(HWND hwnd, List& l, LONG i) {
    if (!valid(l, i)) return;
    LONG vis = visible_rows(hwnd, l);
    if (i < l.top) set_top(hwnd, l, i);
    else if (i >= l.top + vis) set_top(hwnd, l, i - vis + 1);
}

void notify_select(HWND hwnd) { notify_owner(hwnd, LN_SELECT, MPFROMHWND(hwnd)); }

// Selects (or deselects) item i as LM_SELECTITEM and the user do; false for a bad index.
bool select(HWND hwnd, List& l, LONG i, bool on, bool notify = true) {
    // Deselecting LIT_NONE clears the whole selection. It succeeds even when nothing was selected,
    // but then it neither redraws nor notifies.
    if (i == LIT_NONE && !on) {
        bool any = false;
        for (auto& it : l.items) any |= std::exchange(it.selected, false);
        if (any) redraw(hwnd);
        if (any && notify) notify_select(hwnd);
        return true;
    }
    if (!valid(l, i)) return false;
    bool changed = l.items[static_cast<size_t>(i)].selected != on;
    // Single selection is enforced here: the other items are cleared before i is set. Clearing one
    // counts as a change too, so the owner hears of it even if i itself was already selected.
    if (on && !multi(hwnd)) {
        for (size_t k = 0; k < l.items.size(); ++k)
            if (static_cast<LONG>(k) != i && l.items[k].selected) l.items[k].selected = false, changed = true;
    }
    l.items[static_cast<size_t>(i)].selected = on;
    // Deselecting leaves the cursor where it was; a caller that wants it moved must set it.
    if (on) l.cursor = i;
    redraw(hwnd);
    // The owner is told only of a real change, so selecting the selected item again is silent. The
    // redraw above is still needed because the cursor may have moved.
    if (changed && notify) notify_select(hwnd);
    return true;
}

LONG insert(HWND hwnd, List& l, LONG where, const char* text) {
    if (!text) return LIT_ERROR;
    // Stops at 32767 items, so that the highest index, 32766, still fits a signed 16-bit value and
    // cannot be taken for one of the negative specials.
    if (count(l) >= 0x7FFF) return LIT_MEMERROR;
    LONG at;
    if (where == LIT_END) at = count(l);
    else if (where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING) {
        bool asc = where == LIT_SORTASCENDING;
        // Finds the first item that must come after the new text, ignoring case. Equal texts count
        // as lying before it, so a new "mango" goes after an existing "Mango". This relies on the
        // items already being in the same order; the list does not sort them itself.
        auto less = [&](const Item& it) {
            int c = strcasecmp(it.text.c_str(), text);
            return asc ? c <= 0 : c >= 0;
        };
        at = static_cast<LONG>(std::find_if_not(l.items.begin(), l.items.end(), less) - l.items.begin());
    } else if (where >= 0 && where <= count(l)) at = where;
    else return LIT_ERROR;
    l.items.insert(l.items.begin() + at, Item{text, 0, false});
    // An item at or after the insertion point has moved down by one, and the cursor follows it:
    // inserting at 2 turns a cursor of 2 into 3, while a cursor of 1 or -1 stays.
    if (l.cursor >= at) ++l.cursor;
    if (l.anchor >= at) ++l.anchor;
    update_scroll(hwnd, l);
    redraw(hwnd);
    return at;
}

// The caller must have checked i. A cursor behind the erased item moves up with its own item. A
// cursor on the erased item stays at that index and so lands on the next one, except when the last
// item went: with 4 items and cursor 3, erasing 3 leaves the cursor on 2.
void erase(HWND hwnd, List& l, LONG i) {
    l.items.erase(l.items.begin() + i);
    if (l.cursor > i || l.cursor >= count(l)) --l.cursor;
    if (l.anchor > i || l.anchor >= count(l)) --l.anchor;
    if (count(l) == 0) l.cursor = l.anchor = -1;
    update_scroll(hwnd, l);
    redraw(hwnd);
}

// LIT_CURSOR returns the cursor's row whether or not it is selected. Otherwise the search begins
// after from, so a caller walks a multiple selection by starting with LIT_FIRST and passing each
// result back until LIT_NONE comes.
LONG query_selection(const List& l, LONG from) {
    if (from == LIT_CURSOR) return valid(l, l.cursor) ? l.cursor : LIT_NONE;
    LONG start = (from == LIT_FIRST) ? 0 : from + 1;
    if (from != LIT_FIRST && from < 0) return LIT_NONE;
    for (LONG i = std::max<LONG>(start, 0); i < count(l); ++i)
        if (l.items[static_cast<size_t>(i)].selected) return i;
    return LIT_NONE;
}

// Case is ignored unless LSS_CASESENSITIVE is set, folding byte by byte in both strings.
// LSS_SUBSTRING takes precedence over LSS_PREFIX, and with neither the whole text must match.
LONG search(const List& l, USHORT flags, LONG start, const char* s) {
    if (!s || count(l) == 0) return LIT_NONE;
    std::string key = s;
    auto match = [&](const std::string& t) {
        std::string a = t, b = key;
        if (!(flags & LSS_CASESENSITIVE)) {
            for (auto& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (auto& c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (flags & LSS_SUBSTRING) return a.find(b) != std::string::npos;
        if (flags & LSS_PREFIX) return a.compare(0, b.size(), b) == 0;
        return a == b;
    };
    // The search begins after start and wraps round, testing start itself last. With 5 items and
    // start 3 the order is 4, 0, 1, 2, 3, so repeating a search steps through the matches and a
    // lone match is found again.
    LONG first = (start == LIT_FIRST || !valid(l, start)) ? 0 : start + 1;
    for (LONG k = 0; k < count(l); ++k) {
        LONG i = (first + k) % count(l);
        if (match(l.items[static_cast<size_t>(i)].text)) return i;
    }
    return LIT_NONE;
}

LONG row_at(HWND hwnd, const List& l, POINTL p) {
    RECTL area = items_area(hwnd, l);
    if (p.y >= area.yTop || p.y < area.yBottom || p.x < area.xLeft || p.x >= area.xRight) return -1;
    // Window coordinates grow upwards, so rows are counted down from the top edge. The top pixel
    // is yTop - 1, which is why 1 is subtracted: with 18-pixel rows, the first 18 pixels give row
    // 0 and the next gives row 1.
    LONG row = l.top + (area.yTop - 1 - p.y) / item_height(hwnd, l);
    return valid(l, row) ? row : -1;
}

// The cursor moves to i; a single-selection list selects what the cursor reaches.
void move_cursor(HWND hwnd, List& l, LONG i) {
    if (count(l) == 0) return;
    i = std::clamp<LONG>(i, 0, count(l) - 1);
    show_item(hwnd, l, i);
    // In a multiple-selection list moving the cursor leaves the selection alone and sends no
    // LN_SELECT. In a single-selection list it goes through select, which sets the cursor and
    // notifies.
    if (!multi(hwnd)) {
        select(hwnd, l, i, true);
    } else {
        l.cursor = i;
        redraw(hwnd);
    }
}

// The row that shows the focus: the cursor's, or before there is one the first row shown,
// which the keys then act on, so that what the focus marks is what Space picks.
LONG focus_row(const List& l) {
    if (valid(l, l.cursor)) return l.cursor;
    return valid(l, l.top) ? l.top : -1;
}

bool key(HWND hwnd, List& l, USHORT fs, USHORT ch, USHORT vk) {
    if (fs & KC_KEYUP) return false;
    // There is no cursor yet, but a row already shows the focus. The first arrow key only settles
    // on that row instead of stepping past it, and Space adopts it as the cursor so that the code
    // below picks it.
    if (!valid(l, l.cursor) && valid(l, focus_row(l))) {
        bool arrow = (fs & KC_VIRTUALKEY) && (vk == VK_UP || vk == VK_DOWN);
        bool space = ((fs & KC_VIRTUALKEY) && vk == VK_SPACE) || ((fs & KC_CHAR) && ch == ' ' && !(fs & (KC_CTRL | KC_ALT)));
        if (arrow) {
            move_cursor(hwnd, l, focus_row(l));
            return true;
        }
        if (space) l.cursor = focus_row(l);
    }
    if (fs & KC_VIRTUALKEY) {
        LONG vis = visible_rows(hwnd, l);
        LONG cur = l.cursor < 0 ? -1 : l.cursor;
        switch (vk) {
        case VK_UP: move_cursor(hwnd, l, cur < 0 ? 0 : cur - 1); return true;
        case VK_DOWN: move_cursor(hwnd, l, cur + 1); return true;
        case VK_PAGEUP: move_cursor(hwnd, l, cur - vis); return true;
        case VK_PAGEDOWN: move_cursor(hwnd, l, cur + vis); return true;
        case VK_HOME: move_cursor(hwnd, l, 0); return true;
        case VK_END: move_cursor(hwnd, l, count(l) - 1); return true;
        // Returning from here also keeps a Space that carries both KC_VIRTUALKEY and KC_CHAR from
        // reaching the character branch, where it would toggle the item back.
        case VK_SPACE:
            if (valid(l, l.cursor)) select(hwnd, l, l.cursor, multi(hwnd) ? !l.items[static_cast<size_t>(l.cursor)].selected : true);
            return true;
        case VK_NEWLINE:
        case VK_ENTER:
            notify_owner(hwnd, LN_ENTER, MPFROMHWND(hwnd));
            return true;
        default: break;
        }
    }
    if ((fs & KC_CHAR) && !(fs & (KC_CTRL | KC_ALT))) {
        if (ch == ' ') {
            if (valid(l, l.cursor)) select(hwnd, l, l.cursor, multi(hwnd) ? !l.items[static_cast<size_t>(l.cursor)].selected : true);
            return true;
        }
        if (ch == '\r') {
            notify_owner(hwnd, LN_ENTER, MPFROMHWND(hwnd));
            return true;
        }
        // A typed character moves to the next item that starts with it. Because search begins
        // after the cursor and wraps, pressing the same key again goes through all such items.
        // Only codes below 0x100 fit the one-byte search string.
        if (ch > ' ' && ch < 0x100) {
            char s[2] = {static_cast<char>(ch), 0};
            LONG i = search(l, LSS_PREFIX, l.cursor < 0 ? LIT_FIRST : l.cursor, s);
            if (i != LIT_NONE) move_cursor(hwnd, l, i);
            return true;
        }
    }
    return false;
}

void paint(HWND hwnd, List& l) {
    look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps) return;
    RECTL r = look::window_rect(hwnd);
    look::Colors c = look::colors_of(hwnd, look::kText, look::kWindow);
    bool enabled = WinIsWindowEnabled(hwnd);
    look::fill(hps, r, c.back);
    look::sunken(hps, r, 1);
    look::bevel(hps, look::inset(r, 1), look::kDark, look::kFace, 1);
    RECTL area = items_area(hwnd, l);
    LONG h = item_height(hwnd, l);
    LONG desc = look::descender(hps);
    // Runs until y reaches the bottom of the area, so a partly visible last row is drawn as well,
    // with its background cut at the area's lower edge.
    for (LONG i = l.top, y = area.yTop; i < count(l) && y > area.yBottom; ++i, y -= h) {
        const Item& it = l.items[static_cast<size_t>(i)];
        RECTL row = look::rect(area.xLeft, std::max(area.yBottom, y - h), area.xRight, y);
        LONG fore = enabled ? c.fore : c.disabled_fore;
        if (it.selected) {
            look::fill(hps, row, c.hilite_back);
            fore = c.hilite_fore;
        }
        look::text_at(hps, row.xLeft + 3, y - h + 1 + desc, it.text, fore, row.xRight - 1);
        if (l.focus && i == focus_row(l)) look::focus_frame(hps, row);
    }
    // An empty list with the focus shows it on its inside.
    if (l.focus && count(l) == 0) look::focus_frame(hps, look::inset(area, 1));
}

MRESULT list_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    List* l = g_lists.get(hwnd);
    // Without state there is nothing to work on, so messages before WM_CREATE or after WM_DESTROY
    // go to the default procedure. The cases below can therefore use l unchecked.
    if (!l && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE:
        l = g_lists.create(hwnd);
        l->scroll = WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, 0, 0, hwnd, HWND_TOP, kScrollId, nullptr, nullptr);
        return 0;
    case WM_DESTROY:
        // The capture is given up before the state goes, in case the window is destroyed in the
        // middle of a drag.
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
        g_lists.release(hwnd);
        return 0;
    case WM_SIZE: {
        RECTL r = look::window_rect(hwnd);
        if (l->scroll) WinSetWindowPos(l->scroll, 0, r.xRight - kBorder - scroll_width(), kBorder, scroll_width(), std::max<LONG>(0, r.yTop - 2 * kBorder), SWP_MOVE | SWP_SIZE);
        update_scroll(hwnd, *l);
        break;
    }
    case WM_ADJUSTWINDOWPOS: {
        auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
        if (swp && (swp->fl & SWP_SIZE) && !(style_of(hwnd) & LS_NOADJUSTPOS)) {
            // Whole rows only; the top edge stays where it was asked to be.
            LONG h = item_height(hwnd, *l);
            LONG inner = swp->cy - 2 * kBorder;
            // Rounds the height down to whole rows: for a height of 100 and 18-pixel rows, 96
            // inside holds 5 rows, so cy becomes 94. The origin is the bottom edge, so y rises by
            // the 6 pixels taken off to keep the top in place. A window with room for no more than
            // one row keeps its size.
            if (inner > h) {
                LONG cy = 2 * kBorder + (inner / h) * h;
                swp->y += swp->cy - cy;
                swp->cy = cy;
            }
        }
        break;
    }
    case WM_PAINT:
        paint(hwnd, *l);
        return 0;
    case WM_BUTTON1DOWN: {
        WinSetFocus(HWND_DESKTOP, hwnd);
        LONG row = row_at(hwnd, *l, mouse_point(mp1));
        if (row < 0) return TRUE;
        if (multi(hwnd)) select(hwnd, *l, row, !l->items[static_cast<size_t>(row)].selected);
        else {
            select(hwnd, *l, row, true);
            // The capture keeps the moves coming when the pointer leaves the window, which is what
            // lets a drag scroll the list.
            WinSetCapture(HWND_DESKTOP, hwnd);
            l->tracking = true;
        }
        // Needed when the click deselected an item, since select moves the cursor only when it
        // selects.
        l->cursor = row;
        return TRUE;
    }
    case WM_MOUSEMOVE:
        if (l->tracking) {
            POINTL p = mouse_point(mp1);
            RECTL area = items_area(hwnd, *l);
            // Dragging above or below the area aims at the row just outside the view, so each
            // mouse move there scrolls by one row. At either end move_cursor clamps the target.
            if (p.y >= area.yTop) move_cursor(hwnd, *l, l->top - 1);
            else if (p.y < area.yBottom) move_cursor(hwnd, *l, l->top + visible_rows(hwnd, *l));
            else if (LONG row = row_at(hwnd, *l, p); row >= 0 && row != l->cursor) move_cursor(hwnd, *l, row);
            return TRUE;
        }
        break;
    case WM_BUTTON1UP:
        if (l->tracking) {
            l->tracking = false;
            if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
            notify_owner(hwnd, LN_MOUSECHOICE, MPFROMHWND(hwnd));
            return TRUE;
        }
        break;
    case WM_BUTTON1DBLCLK:
        if (row_at(hwnd, *l, mouse_point(mp1)) >= 0) notify_owner(hwnd, LN_ENTER, MPFROMHWND(hwnd));
        return TRUE;
    case WM_VSCROLL: {
        LONG vis = visible_rows(hwnd, *l);
        switch (SHORT2FROMMP(mp2)) {
        case SB_LINEUP: set_top(hwnd, *l, l->top - 1); break;
        case SB_LINEDOWN: set_top(hwnd, *l, l->top + 1); break;
        case SB_PAGEUP: set_top(hwnd, *l, l->top - vis); break;
        case SB_PAGEDOWN: set_top(hwnd, *l, l->top + vis); break;
        case SB_SLIDERTRACK:
        case SB_SLIDERPOSITION: set_top(hwnd, *l, static_cast<SHORT>(SHORT1FROMMP(mp2))); break;
        default: break;
        }
        return 0;
    }
    case WM_CHAR:
        if (key(hwnd, *l, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2))) return TRUE;
        break;
    case WM_SETFOCUS:
        l->focus = SHORT1FROMMP(mp2) != 0;
        redraw(hwnd);
        notify_owner(hwnd, l->focus ? LN_SETFOCUS : LN_KILLFOCUS, MPFROMHWND(hwnd));
        break;
    case WM_ENABLE:
    case WM_PRESPARAMCHANGED:
        // A change of font can change the row height, and with it the number of visible rows and
        // the scroll range.
        update_scroll(hwnd, *l);
        redraw(hwnd);
        break;
    case LM_QUERYITEMCOUNT: return static_cast<MRESULT>(l->items.size());
    case LM_INSERTITEM: return mr_long(insert(hwnd, *l, short_index(mp1), static_cast<const char*>(PVOIDFROMMP(mp2))));
    case LM_SETTOPINDEX: {
        // The index must exist, but it need not end up on top: with 20 items and 5 visible rows,
        // asking for 18 gives 15 and still returns TRUE.
        LONG i = short_index(mp1);
        if (!valid(*l, i)) return FALSE;
        set_top(hwnd, *l, i);
        return TRUE;
    }
    case LM_QUERYTOPINDEX: return mr_long(l->items.empty() ? LIT_NONE : l->top);
    case LM_DELETEITEM: {
        LONG i = short_index(mp1);
        if (valid(*l, i)) erase(hwnd, *l, i);
        // Returns the number of items left, which for a bad index is the unchanged count.
        return static_cast<MRESULT>(l->items.size());
    }
    case LM_DELETEALL:
        l->items.clear();
        l->cursor = l->anchor = -1;
        l->top = 0;
        update_scroll(hwnd, *l);
        redraw(hwnd);
        return TRUE;
    case LM_SELECTITEM: return select(hwnd, *l, short_index(mp1), SHORT1FROMMP(mp2) != 0);
    case LM_QUERYSELECTION: return mr_long(query_selection(*l, short_index(mp1)));
    case LM_SETITEMTEXT: {
        LONG i = short_index(mp1);
        auto* text = static_cast<const char*>(PVOIDFROMMP(mp2));
        if (!valid(*l, i) || !text) return FALSE;
        l->items[static_cast<size_t>(i)].text = text;
        redraw(hwnd);
        return TRUE;
    }
    case LM_QUERYITEMTEXTLENGTH: {
        LONG i = short_index(mp1);
        return mr_long(valid(*l, i) ? static_cast<LONG>(l->items[static_cast<size_t>(i)].text.size()) : LIT_ERROR);
    }
    case LM_QUERYITEMTEXT: {
        LONG i = short_index(mp1);
        // The room includes the terminating zero: with room for 5, "Trellis" is copied as "Trel"
        // and 4 is returned. The buffer is made an empty string before the index is checked, so a
        // bad index still leaves it readable.
        size_t room = SHORT2FROMMP(mp1);
        auto* buf = static_cast<char*>(PVOIDFROMMP(mp2));
        if (!buf || room == 0) return 0;
        buf[0] = '\0';
        if (!valid(*l, i)) return 0;
        const std::string& t = l->items[static_cast<size_t>(i)].text;
        size_t n = std::min(t.size(), room - 1);
        std::memcpy(buf, t.data(), n);
        buf[n] = '\0';
        return n;
    }
    case LM_SETITEMHANDLE: {
        LONG i = short_index(mp1);
        if (!valid(*l, i)) return FALSE;
        l->items[static_cast<size_t>(i)].handle = mp2;
        return TRUE;
    }
    case LM_QUERYITEMHANDLE: {
        LONG i = short_index(mp1);
        return valid(*l, i) ? l->items[static_cast<size_t>(i)].handle : 0;
    }
    case LM_SEARCHSTRING:
        return mr_long(search(*l, SHORT1FROMMP(mp1), static_cast<SHORT>(SHORT2FROMMP(mp1)), static_cast<const char*>(PVOIDFROMMP(mp2))));
    case LM_SETITEMHEIGHT:
        // Zero is refused because in item_height it means that the font decides.
        if (SHORT1FROMMP(mp1) == 0) return FALSE;
        l->item_height = SHORT1FROMMP(mp1);
        update_scroll(hwnd, *l);
        redraw(hwnd);
        return TRUE;
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void register_listbox(HAB hab) { WinRegisterClass(hab, WC_LISTBOX, list_proc, CS_PUBLIC | CS_SIZEREDRAW, 4); }

}  // namespace ctl
