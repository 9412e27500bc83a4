// WC_NOTEBOOK "#40": pages with major tabs along the top or the bottom, a status line and
// a window per page, which the notebook shows in its page area while that page is on top.
// Turning a page tells the owner twice: BKN_PAGESELECTEDPENDING (it may refuse by zeroing
// ulPageIdNew) and BKN_PAGESELECTED.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace ctl {
namespace {

// Keeps a Book for each notebook window and serves the BKM_* messages from it. Pages lie in
// display order and are addressed by id; the book's top names the page whose window is shown.
// Clicks, keys and BKM_TURNTOPAGE go through turn_to, which asks the owner, changes top, calls
// place_pages and reports the result. Painting and hit testing share tab_rects, and
// page_from_window gives the area for the page windows. Code that changes top, the tab size or a
// page's window has to call place_pages, or the wrong window stays visible.
struct Page {
    ULONG id = 0;
    USHORT style = 0;
    std::string tab;
    std::string status;
    HWND window = 0;
    ULONG_PTR data = 0;
};

// The state of one notebook. While there are pages, top is the id of one of them; inserting the
// first page and deleting the top one both keep this true.
struct Book {
    std::vector<Page> pages;
    ULONG top = 0;          // page id on top, 0 when none
    // Starts at one, so that zero can mean no page or failure in the answers. The id of a deleted
    // page is not handed out again by counting up.
    ULONG next_id = 1;
    LONG tab_w = 0, tab_h = 0;  // 0: from the texts and the font
    bool focus = false;
};
Instances<Book> g_books;

// The top wins when both style bits are set, and also when neither is.
bool tabs_bottom(HWND hwnd) { return (style_of(hwnd) & BKS_MAJORTABBOTTOM) && !(style_of(hwnd) & BKS_MAJORTABTOP); }

LONG index_of(const Book& b, ULONG id) {
    for (size_t i = 0; i < b.pages.size(); ++i)
        if (b.pages[i].id == id) return static_cast<LONG>(i);
    return -1;
}

LONG tab_height(HWND hwnd, const Book& b) {
    // A height set through BKM_SETDIMENSIONS overrides the font; otherwise it is one text line
    // plus 10.
    if (b.tab_h > 0) return b.tab_h;
    look::Measure m(hwnd);
    return (m.hps() ? look::line_height(m.hps()) : 16) + 10;
}
LONG status_height(HWND hwnd) {
    look::Measure m(hwnd);
    return (m.hps() ? look::line_height(m.hps()) : 16) + 6;
}

// The page area for a notebook rectangle, and back.
RECTL page_from_window(HWND hwnd, const Book& b, RECTL r) {
    LONG th = tab_height(hwnd, b), sh = status_height(hwnd);
    RECTL p = look::inset(r, 4);
    if (tabs_bottom(hwnd)) p.yBottom += th; else p.yTop -= th;
    p.yBottom += sh;
    // A notebook too small for its tabs and status line gets an empty page area, not a negative
    // size.
    if (p.xRight < p.xLeft) p.xRight = p.xLeft;
    if (p.yTop < p.yBottom) p.yTop = p.yBottom;
    return p;
}
RECTL window_from_page(HWND hwnd, const Book& b, RECTL p) {
    LONG th = tab_height(hwnd, b), sh = status_height(hwnd);
    // Undoes the steps of page_from_window. The round trip is exact unless that function had to
    // collapse the area.
    RECTL r = look::inset(p, -4);
    if (tabs_bottom(hwnd)) r.yBottom -= th; else r.yTop += th;
    r.yBottom -= sh;
    return r;
}

// Returns one rectangle per page under the same index as in pages, because painting and hit
// testing use the index for both. Pages without a major tab therefore get an empty rectangle and
// take no room in the row.
std::vector<RECTL> tab_rects(HWND hwnd, const Book& b) {
    std::vector<RECTL> out;
    RECTL r = look::window_rect(hwnd);
    LONG th = tab_height(hwnd, b);
    look::Measure m(hwnd);
    LONG x = r.xLeft + 4;
    for (const auto& p : b.pages) {
        if (!(p.style & BKA_MAJOR)) {
            out.push_back(look::rect(0, 0, 0, 0));
            continue;
        }
        // A tab is as wide as its text plus 20, but at least 40: a text 50 wide gives 70, one 12
        // wide gives 40. A width set by the application applies to all tabs alike.
        LONG w = b.tab_w > 0 ? b.tab_w : std::max<LONG>(40, look::text_width(m.hps(), p.tab) + 20);
        if (tabs_bottom(hwnd)) out.push_back(look::rect(x, r.yBottom, x + w, r.yBottom + th));
        else out.push_back(look::rect(x, r.yTop - th, x + w, r.yTop));
        x += w;
    }
    return out;
}

// Fits the top page's window into the page area and shows it, and hides the windows of the others.
// Pages without a window are passed over.
void place_pages(HWND hwnd, Book& b) {
    RECTL area = page_from_window(hwnd, b, look::window_rect(hwnd));
    for (auto& p : b.pages) {
        if (!p.window) continue;
        bool on_top = p.id == b.top;
        if (on_top)
            WinSetWindowPos(p.window, HWND_TOP, area.xLeft, area.yBottom, area.xRight - area.xLeft, area.yTop - area.yBottom,
                            SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
        else
            WinShowWindow(p.window, FALSE);
    }
}

void redraw(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

bool turn_to(HWND hwnd, Book& b, ULONG id) {
    if (index_of(b, id) < 0) return false;
    // Turning to the page already on top succeeds without telling the owner.
    if (id == b.top) return true;
    PAGESELECTNOTIFY n{hwnd, b.top, id};
    notify_owner(hwnd, BKN_PAGESELECTEDPENDING, MPFROMP(&n));
    // The owner may have written zero to refuse, or another id to redirect the turn. The id is
    // looked up again because the owner could have deleted that page while it was being asked.
    if (n.ulPageIdNew == 0 || index_of(b, n.ulPageIdNew) < 0) return false;
    ULONG old = b.top;
    b.top = n.ulPageIdNew;
    place_pages(hwnd, b);
    redraw(hwnd);
    PAGESELECTNOTIFY done{hwnd, old, b.top};
    // Sent after the pages are placed, so the owner finds the new page already showing.
    notify_owner(hwnd, BKN_PAGESELECTED, MPFROMP(&done));
    return true;
}

// Finds a page id by position. A kind of zero accepts any page, ref counts only for BKA_NEXT and
// BKA_PREV, and zero means that there is no such page.
ULONG query_page(const Book& b, ULONG ref, USHORT order, USHORT kind) {
    auto matches = [&](const Page& p) { return !kind || (p.style & kind); };
    LONG n = static_cast<LONG>(b.pages.size());
    switch (order) {
    case BKA_FIRST:
        for (LONG i = 0; i < n; ++i) if (matches(b.pages[static_cast<size_t>(i)])) return b.pages[static_cast<size_t>(i)].id;
        return 0;
    case BKA_LAST:
        for (LONG i = n - 1; i >= 0; --i) if (matches(b.pages[static_cast<size_t>(i)])) return b.pages[static_cast<size_t>(i)].id;
        return 0;
    case BKA_TOP: return b.top;
    case BKA_NEXT:
    case BKA_PREV: {
        LONG at = index_of(b, ref);
        if (at < 0) return 0;
        // The search begins beside the reference page and stops at the ends without wrapping.
        for (LONG i = at + (order == BKA_NEXT ? 1 : -1); i >= 0 && i < n; i += (order == BKA_NEXT ? 1 : -1))
            if (matches(b.pages[static_cast<size_t>(i)])) return b.pages[static_cast<size_t>(i)].id;
        return 0;
    }
    default: return 0;
    }
}

MRESULT copy_text(const std::string& s, MPARAM mp2) {
    auto* bt = static_cast<BOOKTEXT*>(PVOIDFROMMP(mp2));
    // Without a buffer the answer is the full length, so a caller can ask for the size first; the
    // terminator is not counted.
    if (!bt || !bt->pString || !bt->textLen) return s.size();
    // One byte is kept for the terminator. "General" with a textLen of 4 is stored as "Gen" and
    // answers 3.
    size_t n = std::min<size_t>(s.size(), bt->textLen - 1);
    std::memcpy(bt->pString, s.data(), n);
    bt->pString[n] = '\0';
    return n;
}

void paint(HWND hwnd, Book& b) {
    look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps) return;
    RECTL r = look::window_rect(hwnd);
    look::Colors c = look::colors_of(hwnd, look::kText, look::kFace);
    // Tab and status texts take the notebook's own foreground only: the boxes a notebook
    // sits in carry their face colour as their foreground too, which would hide the texts.
    c.fore = look::pp_rgb(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, look::kText, QPF_NOINHERIT);
    look::fill(hps, r, c.back);
    LONG th = tab_height(hwnd, b), sh = status_height(hwnd);
    RECTL body = r;
    // The body reaches one row into the tab strip. The top tab later paints over that shared row,
    // which makes it look joined to its page.
    if (tabs_bottom(hwnd)) body.yBottom += th - 1; else body.yTop -= th - 1;
    look::raised(hps, body, 1);
    look::bevel(hps, look::inset(body, 1), look::kFace, look::kShadow, 1);
    auto tabs = tab_rects(hwnd, b);
    LONG desc = look::descender(hps), lh = look::line_height(hps);
    for (size_t i = 0; i < b.pages.size(); ++i) {
        RECTL t = tabs[i];
        if (t.xRight <= t.xLeft) continue;
        bool on_top = b.pages[i].id == b.top;
        // Tabs that are not on top are 2 shorter at their outer edge, so the top tab stands out.
        RECTL face = on_top ? t : (tabs_bottom(hwnd) ? look::rect(t.xLeft, t.yBottom + 2, t.xRight, t.yTop) : look::rect(t.xLeft, t.yBottom, t.xRight, t.yTop - 2));
        look::fill(hps, face, on_top ? c.back : 0xBBBBBB);
        if (tabs_bottom(hwnd)) look::bevel(hps, face, look::kFace, look::kDark, 1);
        else look::bevel(hps, face, look::kLight, look::kDark, 1);
        if (on_top) {
            // The top tab opens into the page.
            LONG y = tabs_bottom(hwnd) ? face.yTop - 1 : face.yBottom;
            look::fill(hps, look::rect(face.xLeft + 1, y, face.xRight - 1, y + 1), c.back);
        }
        look::text_at(hps, face.xLeft + (face.xRight - face.xLeft - look::text_width(hps, b.pages[i].tab)) / 2,
                      face.yBottom + (face.yTop - face.yBottom - lh) / 2 + desc, b.pages[i].tab, c.fore, face.xRight - 2);
        if (on_top && b.focus) look::focus_frame(hps, look::inset(face, 3));
    }
    LONG at = index_of(b, b.top);
    // The status line shows the top page's text, and only if that page was inserted with
    // BKA_STATUSTEXTON. Its room is reserved either way.
    if (at >= 0 && (b.pages[static_cast<size_t>(at)].style & BKA_STATUSTEXTON)) {
        RECTL st = look::rect(body.xLeft + 6, body.yBottom + 3, body.xRight - 6, body.yBottom + sh);
        ULONG align = (style_of(hwnd) & BKS_STATUSTEXTCENTER) ? DT_CENTER : (style_of(hwnd) & BKS_STATUSTEXTRIGHT) ? DT_RIGHT : DT_LEFT;
        look::text(hps, st, b.pages[static_cast<size_t>(at)].status, c.fore, align | DT_VCENTER);
    }
}

MRESULT book_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Book* b = g_books.get(hwnd);
    // Before WM_CREATE and after WM_DESTROY there is no book, and the cases below use b without a
    // check.
    if (!b && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE:
        g_books.create(hwnd);
        return 0;
    case WM_DESTROY:
        g_books.release(hwnd);
        return 0;
    case WM_SIZE:
        place_pages(hwnd, *b);
        redraw(hwnd);
        break;
    case WM_PAINT:
        paint(hwnd, *b);
        return 0;
    case WM_BUTTON1DOWN: {
        WinSetFocus(HWND_DESKTOP, hwnd);
        auto tabs = tab_rects(hwnd, *b);
        POINTL p = mouse_point(mp1);
        for (size_t i = 0; i < tabs.size(); ++i)
            if (look::contains(tabs[i], p)) {
                turn_to(hwnd, *b, b->pages[i].id);
                // The loop must stop after the turn, because the owner may have changed the pages
                // and the rectangles would no longer match them.
                break;
            }
        return TRUE;
    }
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
        if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY)) break;
        bool prev = vk == VK_LEFT || (vk == VK_PAGEUP && (fs & KC_CTRL));
        bool next = vk == VK_RIGHT || (vk == VK_PAGEDOWN && (fs & KC_CTRL));
        if (prev || next) {
            // Asking for BKA_MAJOR makes the keys skip pages without a tab. At either end the id
            // is zero and the page stays, but the key still counts as used.
            ULONG id = query_page(*b, b->top, prev ? BKA_PREV : BKA_NEXT, BKA_MAJOR);
            if (id) turn_to(hwnd, *b, id);
            return TRUE;
        }
        break;
    }
    case WM_SETFOCUS:
        b->focus = SHORT1FROMMP(mp2) != 0;
        redraw(hwnd);
        break;
    case BKM_INSERTPAGE: {
        USHORT style = SHORT1FROMMP(mp2), order = SHORT2FROMMP(mp2);
        ULONG ref = LONGFROMMP(mp1);
        size_t at;
        switch (order) {
        case BKA_FIRST: at = 0; break;
        case BKA_LAST: at = b->pages.size(); break;
        case BKA_NEXT:
        case BKA_PREV: {
            LONG i = index_of(*b, ref);
            if (i < 0) return 0;
            // BKA_NEXT inserts behind the reference page and BKA_PREV takes its place, pushing it
            // back by one.
            at = static_cast<size_t>(i) + (order == BKA_NEXT ? 1 : 0);
            break;
        }
        default: return 0;
        }
        Page page;
        page.id = b->next_id++;
        page.style = style;
        b->pages.insert(b->pages.begin() + static_cast<long>(at), page);
        // The first page goes on top without a notification. It has no window yet, so there is
        // nothing to place until BKM_SETPAGEWINDOWHWND.
        if (!b->top) b->top = page.id;
        redraw(hwnd);
        return page.id;
    }
    case BKM_DELETEPAGE: {
        USHORT how = SHORT1FROMMP(mp2);
        if (how == BKA_ALL) {
            // Page windows are hidden but not destroyed when their page is deleted, here and for a
            // single page below.
            for (auto& p : b->pages) if (p.window) WinShowWindow(p.window, FALSE);
            b->pages.clear();
            b->top = 0;
            redraw(hwnd);
            return TRUE;
        }
        LONG i = index_of(*b, LONGFROMMP(mp1));
        if (i < 0) return FALSE;
        if (b->pages[static_cast<size_t>(i)].window) WinShowWindow(b->pages[static_cast<size_t>(i)].window, FALSE);
        // Noted before the erase, after which the index refers to the following page.
        bool was_top = b->pages[static_cast<size_t>(i)].id == b->top;
        b->pages.erase(b->pages.begin() + i);
        if (was_top) {
            // The page that moved into the gap becomes the top one, or the new last page if the
            // last was deleted: removing index 2 of 3 gives min(2, 1) = 1. The owner is not
            // notified of this change.
            b->top = b->pages.empty() ? 0 : b->pages[static_cast<size_t>(std::min<LONG>(i, static_cast<LONG>(b->pages.size()) - 1))].id;
            place_pages(hwnd, *b);
        }
        redraw(hwnd);
        return TRUE;
    }
    case BKM_TURNTOPAGE: return turn_to(hwnd, *b, LONGFROMMP(mp1));
    case BKM_QUERYPAGECOUNT: {
        USHORT kind = SHORT1FROMMP(mp2);
        ULONG n = 0;
        // A kind with neither the major nor the minor bit counts all pages.
        for (const auto& p : b->pages) if (!(kind & (BKA_MAJOR | BKA_MINOR)) || (p.style & kind)) ++n;
        return n;
    }
    case BKM_QUERYPAGEID: return query_page(*b, LONGFROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case BKM_QUERYPAGEWINDOWHWND: {
        LONG i = index_of(*b, LONGFROMMP(mp1));
        return i < 0 ? 0 : b->pages[static_cast<size_t>(i)].window;
    }
    case BKM_SETPAGEWINDOWHWND: {
        LONG i = index_of(*b, LONGFROMMP(mp1));
        if (i < 0) return FALSE;
        HWND w = HWNDFROMMP(mp2);
        Page& p = b->pages[static_cast<size_t>(i)];
        if (p.window && p.window != w) WinShowWindow(p.window, FALSE);
        p.window = w;
        if (w) {
            // The page area is in the notebook's coordinates, so the window has to be its child
            // before it is placed.
            if (WinQueryWindow(w, QW_PARENT) != hwnd) WinSetParent(w, hwnd, FALSE);
            // Hidden first whatever the page; place_pages then shows it again if its page is on
            // top.
            WinShowWindow(w, FALSE);
        }
        place_pages(hwnd, *b);
        return TRUE;
    }
    case BKM_SETTABTEXT:
    case BKM_SETSTATUSLINETEXT: {
        LONG i = index_of(*b, LONGFROMMP(mp1));
        if (i < 0) return FALSE;
        // A null pointer clears the text. The string is copied into the page, so the caller may
        // free its own afterwards.
        auto* text = static_cast<const char*>(PVOIDFROMMP(mp2));
        (msg == BKM_SETTABTEXT ? b->pages[static_cast<size_t>(i)].tab : b->pages[static_cast<size_t>(i)].status) = text ? text : "";
        redraw(hwnd);
        return TRUE;
    }
    case BKM_QUERYTABTEXT:
    case BKM_QUERYSTATUSLINETEXT: {
        LONG i = index_of(*b, LONGFROMMP(mp1));
        if (i < 0) return 0;
        return copy_text(msg == BKM_QUERYTABTEXT ? b->pages[static_cast<size_t>(i)].tab : b->pages[static_cast<size_t>(i)].status, mp2);
    }
    case BKM_SETPAGEDATA: {
        LONG i = index_of(*b, LONGFROMMP(mp1));
        if (i < 0) return FALSE;
        b->pages[static_cast<size_t>(i)].data = mp2;
        return TRUE;
    }
    case BKM_QUERYPAGEDATA: {
        LONG i = index_of(*b, LONGFROMMP(mp1));
        return i < 0 ? 0 : b->pages[static_cast<size_t>(i)].data;
    }
    case BKM_SETDIMENSIONS:
        // Only the major tab size has an effect; other kinds are accepted and ignored. Zero for
        // the width or height goes back to measuring.
        if (SHORT1FROMMP(mp2) == BKA_MAJORTAB) {
            b->tab_w = SHORT1FROMMP(mp1);
            b->tab_h = SHORT2FROMMP(mp1);
            place_pages(hwnd, *b);
            redraw(hwnd);
        }
        return TRUE;
    // Converts the caller's rectangle in place: a nonzero mp2 turns a notebook rectangle into its
    // page area, zero does the reverse.
    case BKM_CALCPAGERECT: {
        auto* r = static_cast<RECTL*>(PVOIDFROMMP(mp1));
        if (!r) return FALSE;
        *r = LONGFROMMP(mp2) ? page_from_window(hwnd, *b, *r) : window_from_page(hwnd, *b, *r);
        return TRUE;
    }
    case BKM_INVALIDATETABS:
        redraw(hwnd);
        return TRUE;
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// CS_CLIPCHILDREN matters because paint fills the whole window and would otherwise draw over the
// page window.
void register_notebook(HAB hab) { WinRegisterClass(hab, WC_NOTEBOOK, book_proc, CS_PUBLIC | CS_SIZEREDRAW | CS_CLIPCHILDREN, 4); }

}  // namespace ctl
