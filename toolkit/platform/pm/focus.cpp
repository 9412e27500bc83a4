// Enabled state, keyboard focus, activation of top-level frames, and mouse capture.
#include "toolkit/platform/pm/wm.h"
#include "toolkit/platform/pm/controls/controls.h"
#include <algorithm>
#include <cstring>
#include <vector>

using namespace pm;

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    State& s = wm();
    bool changed;
    {
        Lock lk(s.mu);
        Window* w = find_window(hwnd);
        if (!w) return FALSE;
        bool was = !(w->style & WS_DISABLED);
        if (fEnable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
        changed = was != (fEnable != 0);
        if (changed && is_showing(w)) invalidate_subtree_locked(w);
    }
    if (changed) WinSendMsg(hwnd, WM_ENABLE, MPFROMLONG(fEnable ? 1 : 0), 0);
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find(hwnd);
    if (!w) return FALSE;
    return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

BOOL WinSetFocus(HWND, HWND hwndNew) {
    State& s = wm();
    HWND old_focus, old_frame, new_frame = 0;
    {
        Lock lk(s.mu);
        if (hwndNew == HWND_DESKTOP) hwndNew = 0;
        Window* w = nullptr;
        if (hwndNew) {
            w = find(hwndNew);
            if (!w || w->destroying) {
                set_error(PMERR_INVALID_HWND);
                return FALSE;
            }
        }
        if (s.focus == hwndNew) return TRUE;
        old_focus = s.focus;
        old_frame = s.active;
        if (w) {
            Window* t = top_level_of(w);
            new_frame = t ? t->h : 0;
        }
        s.focus = hwndNew;
        if (new_frame) {
            if (Window* f = find(new_frame)) f->focus_save = hwndNew;
        }
        s.active = new_frame;
        // The frame that becomes active comes to the front.
        if (new_frame && new_frame != old_frame) {
            Window* f = find(new_frame);
            if (f && f->prev) {
                lk.unlock();
                WinSetWindowPos(new_frame, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
                lk.lock();
            }
        }
    }
    // Lose focus, deactivate, activate, gain focus: the order PM uses.
    if (old_focus) WinSendMsg(old_focus, WM_SETFOCUS, MPFROMHWND(hwndNew), MPFROMLONG(FALSE));
    if (old_frame != new_frame) {
        if (old_frame) WinSendMsg(old_frame, WM_ACTIVATE, MPFROMLONG(FALSE), MPFROMHWND(old_frame));
        if (new_frame) WinSendMsg(new_frame, WM_ACTIVATE, MPFROMLONG(TRUE), MPFROMHWND(new_frame));
    }
    {
        Lock lk(s.mu);
        if (s.focus != hwndNew) return TRUE;  // a handler moved it on meanwhile
    }
    if (hwndNew) WinSendMsg(hwndNew, WM_SETFOCUS, MPFROMHWND(old_focus), MPFROMLONG(TRUE));
    return TRUE;
}

namespace {

// Controls that act on keys themselves take part in the Tab order without WS_TABSTOP: a
// program written for plain frames rarely sets it, and a user still expects Tab to reach them.
bool takes_keys(const char* cls, ULONG style) {
    static const char* const classes[] = {WC_COMBOBOX, WC_BUTTON, WC_ENTRYFIELD, WC_LISTBOX, WC_SCROLLBAR,
                                          WC_MLE, WC_SPINBUTTON, WC_CONTAINER, WC_NOTEBOOK};
    for (const char* c : classes)
        if (std::strcmp(cls, c) == 0) return true;
    return std::strcmp(cls, WC_SLIDER) == 0 && !(style & SLS_READONLY);
}

enum class Stop { item, skip, walk_in };

// An item, a control that is no stop now (disabled, hidden, an unchecked radio button) and
// whose parts must not be stops either, or a window the walk goes into.
Stop tab_stop(HWND hwnd) {
    char cls[64] = {};
    WinQueryClassName(hwnd, sizeof cls, cls);
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    if (!(style & WS_TABSTOP) && !takes_keys(cls, style)) return WinIsWindowVisible(hwnd) ? Stop::walk_in : Stop::skip;
    if (!WinIsWindowVisible(hwnd) || !WinIsWindowEnabled(hwnd)) return Stop::skip;
    if (std::strcmp(cls, WC_BUTTON) == 0) {
        ULONG kind = style & BS_PRIMARYSTYLES;
        // A group of radio buttons is one stop: the checked one, or all while none is.
        if ((kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) && !LONGFROMMR(WinSendMsg(hwnd, BM_QUERYCHECK, 0, 0)) &&
            static_cast<LONG>(LONGFROMMR(WinSendMsg(hwnd, BM_QUERYCHECKINDEX, 0, 0))) >= 0)
            return Stop::skip;
    }
    return Stop::item;
}

bool is_frame_control(USHORT id) { return id >= FID_SYSMENU && id <= FID_HORZSCROLL; }

// Depth first in creation order; an item's own children (a combo box's entry field) are
// part of it.
void collect_tab_items(HWND parent, bool top, std::vector<HWND>& out) {
    std::vector<HWND> children;
    HENUM e = WinBeginEnumWindows(parent);
    for (HWND w; (w = WinGetNextWindow(e)) != 0;) children.push_back(w);
    WinEndEnumWindows(e);
    std::reverse(children.begin(), children.end());  // enumeration runs from the top of the z-order
    for (HWND w : children) {
        if (top && is_frame_control(WinQueryWindowUShort(w, QWS_ID))) continue;
        switch (tab_stop(w)) {
        case Stop::item: out.push_back(w); break;
        case Stop::walk_in: collect_tab_items(w, false, out); break;
        case Stop::skip: break;
        }
    }
}

}  // namespace

HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code) {
    std::vector<HWND> items;
    collect_tab_items(hwndDlg, true, items);
    if (items.empty()) return 0;
    if (code == EDI_FIRSTTABITEM) return items.front();
    if (code == EDI_LASTTABITEM) return items.back();
    if (code != EDI_NEXTTABITEM && code != EDI_PREVTABITEM) return 0;
    bool back = code == EDI_PREVTABITEM;
    auto at = std::find_if(items.begin(), items.end(), [&](HWND i) { return i == hwnd || (hwnd && WinIsChild(hwnd, i)); });
    // From outside the items (the frame itself) Tab starts at the first, Shift+Tab at the last.
    if (at == items.end()) return back ? items.back() : items.front();
    size_t i = static_cast<size_t>(at - items.begin()), n = items.size();
    return items[back ? (i + n - 1) % n : (i + 1) % n];
}

HWND WinQueryFocus(HWND) {
    State& s = wm();
    Lock lk(s.mu);
    return find(s.focus) ? s.focus : 0;
}

BOOL WinSetActiveWindow(HWND, HWND hwnd) {
    State& s = wm();
    HWND target;
    {
        Lock lk(s.mu);
        Window* w = find_window(hwnd);
        if (!w) return FALSE;
        Window* t = top_level_of(w);
        if (!t) return FALSE;
        if (s.active == t->h && s.focus) return TRUE;
        // The focus goes back where it was in that frame, else to its client, else to the frame.
        Window* saved = find(t->focus_save);
        bool inside = false;
        for (Window* a = saved; a; a = a->parent)
            if (a == t) inside = true;
        if (saved && inside && !saved->destroying) target = saved->h;
        else if (Window* c = child_with_id(t, FID_CLIENT)) target = c->h;
        else target = t->h;
    }
    return WinSetFocus(HWND_DESKTOP, target);
}

HWND WinQueryActiveWindow(HWND) {
    State& s = wm();
    Lock lk(s.mu);
    return find(s.active) ? s.active : 0;
}

BOOL WinSetCapture(HWND, HWND hwnd) {
    State& s = wm();
    Lock lk(s.mu);
    if (hwnd == HWND_DESKTOP) hwnd = 0;
    if (hwnd && !find(hwnd)) {
        set_error(PMERR_INVALID_HWND);
        return FALSE;
    }
    s.capture = hwnd;
    return TRUE;
}

HWND WinQueryCapture(HWND) {
    State& s = wm();
    Lock lk(s.mu);
    return find(s.capture) ? s.capture : 0;
}
