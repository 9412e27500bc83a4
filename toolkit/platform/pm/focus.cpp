// Enabled state, keyboard focus, activation of top-level frames, and mouse capture.
#include "toolkit/platform/pm/wm.h"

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
