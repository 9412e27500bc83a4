// The default window procedure and the window text, which travels through
// WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS so that controls can keep their own.
#include <algorithm>
#include <cstring>

#include "toolkit/platform/pm/wm.h"

using namespace pm;

namespace {

MRESULT set_params(HWND hwnd, const WNDPARAMS* wp) {
    if (!wp) return FALSE;
    if (wp->fsStatus & WPM_TEXT) {
        State& s = wm();
        Lock lk(s.mu);
        Window* w = find(hwnd);
        if (!w) return FALSE;
        w->text.assign(wp->pszText ? wp->pszText : "", wp->pszText ? std::min<size_t>(wp->cchText, std::strlen(wp->pszText)) : 0);
    }
    return TRUE;
}

MRESULT query_params(HWND hwnd, WNDPARAMS* wp) {
    if (!wp) return FALSE;
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find(hwnd);
    if (!w) return FALSE;
    if (wp->fsStatus & WPM_TEXT) {
        // cchText comes in as the buffer size and goes out as the characters copied.
        if (wp->pszText && wp->cchText > 0) {
            size_t n = std::min<size_t>(w->text.size(), wp->cchText - 1);
            std::memcpy(wp->pszText, w->text.data(), n);
            wp->pszText[n] = 0;
            wp->cchText = static_cast<ULONG>(n);
        } else {
            wp->cchText = 0;
        }
    } else if (wp->fsStatus & WPM_CCHTEXT) {
        wp->cchText = static_cast<ULONG>(w->text.size());
    }
    if (wp->fsStatus & WPM_CBPRESPARAMS) wp->cbPresParams = 0;
    if (wp->fsStatus & WPM_CBCTLDATA) wp->cbCtlData = 0;
    return TRUE;
}

HWND owner_of(HWND hwnd) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find(hwnd);
    if (!w) return 0;
    Window* o = find(w->owner);
    return o ? o->h : 0;
}

}  // namespace

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CLOSE:
        // A window nobody keeps open ends its thread's message loop.
        WinPostMsg(0, WM_QUIT, 0, 0);
        return 0;
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        if (hps) WinEndPaint(hps);
        return 0;
    }
    case WM_ERASEBACKGROUND: return FALSE;
    case WM_SETWINDOWPARAMS: return set_params(hwnd, static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1)));
    case WM_QUERYWINDOWPARAMS: return query_params(hwnd, static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));
    case WM_WINDOWPOSCHANGED: {
        // WM_SIZE and WM_MOVE come from here, as in PM: a procedure that keeps this
        // message to itself keeps them too.
        const SWP* sw = static_cast<const SWP*>(PVOIDFROMMP(mp1));
        if (!sw) return 0;
        const SWP& now = sw[0];
        const SWP& old = sw[1];
        if (now.cx != old.cx || now.cy != old.cy)
            WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(static_cast<USHORT>(old.cx), static_cast<USHORT>(old.cy)),
                       MPFROM2SHORT(static_cast<USHORT>(now.cx), static_cast<USHORT>(now.cy)));
        if (now.x != old.x || now.y != old.y) WinSendMsg(hwnd, WM_MOVE, 0, 0);
        return 0;
    }
    case WM_CHAR:
    case WM_CONTEXTMENU:
    case WM_HELP: {
        // Unhandled keys and requests climb the owner chain (a frame's controls reach it).
        HWND o = owner_of(hwnd);
        return o ? WinSendMsg(o, msg, mp1, mp2) : 0;
    }
    case WM_SYSCOMMAND: {
        HWND o = owner_of(hwnd);
        return o ? WinSendMsg(o, msg, mp1, mp2) : 0;
    }
    case WM_TRANSLATEACCEL: {
        // Up the parents to the frame, which holds the accelerators.
        HWND p = WinQueryWindow(hwnd, QW_PARENT);
        return p && p != HWND_DESKTOP && p != HWND_OBJECT ? WinSendMsg(p, msg, mp1, mp2) : 0;
    }
    case WM_QUERYTRACKINFO: return FALSE;
    default: return 0;
    }
}

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.pszText = const_cast<PSZ>(pszText ? pszText : "");
    wp.cchText = static_cast<ULONG>(std::strlen(wp.pszText));
    {
        State& s = wm();
        Lock lk(s.mu);
        if (!find(hwnd)) {
            set_error(PMERR_INVALID_HWND);
            return FALSE;
        }
    }
    return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, MPFROMP(&wp), 0) ? TRUE : FALSE;
}

LONG WinQueryWindowText(HWND hwnd, LONG cch, PCHAR buf) {
    if (!buf || cch <= 0) return 0;
    buf[0] = 0;
    WNDPARAMS wp{};
    wp.fsStatus = WPM_TEXT;
    wp.cchText = static_cast<ULONG>(cch);
    wp.pszText = buf;
    if (!WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0)) {
        buf[0] = 0;
        return 0;
    }
    return static_cast<LONG>(std::min<ULONG>(wp.cchText, static_cast<ULONG>(cch - 1)));
}

LONG WinQueryWindowTextLength(HWND hwnd) {
    WNDPARAMS wp{};
    wp.fsStatus = WPM_CCHTEXT;
    if (!WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&wp), 0)) return 0;
    return static_cast<LONG>(wp.cchText);
}
