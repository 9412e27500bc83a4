// The client procedure of class "trellis", the frame procedure of top-level windows, and
// tl_window_call, the one way into a window's thread from another thread.
#include <cstring>
#include "toolkit/core/internal.h"

namespace tl {

std::atomic<HWND> tray_receiver{0};

namespace {

// Dispatching from client procedures does not nest: while a handler runs, what it causes at
// client windows of the same thread is processed without reaching handlers. Per thread, so a
// handler on the GUI thread does not silence windows that another thread runs.
thread_local bool client_busy = false;

MRESULT common_end(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, int r) {
    if (r != -1) return (MRESULT)(ULONG)r;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

bool is_key_up(MPARAM mp1) { return (SHORT1FROMMP(mp1) & KC_KEYUP) != 0; }

bool any_frame_visible() {
    for (HWND w : children_of(HWND_DESKTOP)) {
        char cls[8] = "";
        WinQueryClassName(w, sizeof cls, cls);
        if (std::strcmp(cls, WC_FRAME) == 0 && WinIsWindowVisible(w)) return true;
    }
    return false;
}

void layout_client(HWND client, BoxRecord* box, int w, int h) {
    WinShowWindow(client, FALSE);
    if (box->count > 0 && box->items) WinSetWindowPos(box->items[0].hwnd, 0, 0, 0, w, h, SWP_MOVE | SWP_SIZE);
    box_resize(box, w, h);
    WinShowWindow(client, TRUE);
}

MRESULT minmax(HWND client, MPARAM mp1) {
    BoxRecord* box = box_of(client);
    auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
    if (!box || !swp) return 0;
    if (swp->fl & SWP_MINIMIZE) {
        box->minimized = 1;
        return 1;
    }
    if (!(swp->fl & (SWP_RESTORE | SWP_MAXIMIZE))) return 1;
    HWND frame = WinQueryWindow(client, QW_PARENT);
    SWP cur{};
    WinQueryWindowPos(frame, &cur);
    if (cur.cx == swp->cx && cur.cy == swp->cy) return 0;
    box->minimized = 0;
    WinShowWindow(client, FALSE);
    box_resize(box, swp->cx, swp->cy);
    if (box->count == 1 && box->items[0].type == TYPEBOX) {
        if (BoxRecord* inner = box_of(box->items[0].hwnd))
            for (int i = 0; i < inner->count; ++i)
                if (class_is(inner->items[i].hwnd, WC_NOTEBOOK)) notebook_layout_pages(inner->items[i].hwnd);
    }
    WinShowWindow(client, TRUE);
    if ((swp->fl & SWP_RESTORE) && !box->titlebar_wanted && box->titlebar)
        WinSetParent(box->titlebar, HWND_OBJECT, FALSE);
    return 1;
}

}  // namespace

int mouse_move_handling(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (!client_busy) {
        client_busy = true;
        dispatch(hwnd, WM_MOUSEMOVE, mp1, mp2);
        client_busy = false;
    }
    HPOINTER ptr = (HPOINTER)(uintptr_t)tl_window_get_data(hwnd, "_tl_pointer");
    if (!ptr) ptr = (HPOINTER)(uintptr_t)tl_window_get_data(toplevel_frame(hwnd), "_tl_pointer");
    if (!ptr) return 0;
    WinSetPointer(HWND_DESKTOP, ptr);
    return 1;
}

MRESULT client_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    int r = -1;
    if (msg == WM_MOUSEMOVE) return mouse_move_handling(hwnd, mp1, mp2);
    if (!client_busy) {
        client_busy = true;
        if (msg == WM_ACTIVATE)
            r = dispatch(HWNDFROMMP(mp2), WM_SETFOCUS, 0, mp1);
        else
            r = dispatch(hwnd, msg, mp1, mp2);
        client_busy = false;
    }
    switch (msg) {
    case WM_ERASEBACKGROUND:
        return 0;
    case WM_PAINT: {
        RECTL rc{};
        HPS hps = WinBeginPaint(hwnd, 0, &rc);
        WinEndPaint(hps);
        break;
    }
    case WM_SIZE: {
        int w = SHORT1FROMMP(mp2), h = SHORT2FROMMP(mp2);
        if (!w && !h) return 1;
        BoxRecord* box = box_of(hwnd);
        if (box && !box->minimized) layout_client(hwnd, box, w, h);
        break;
    }
    case WM_MINMAXFRAME:
        if (minmax(hwnd, mp1) == 0) return 0;
        break;
    case WM_CONTROL:
        if (SHORT2FROMMP(mp1) == BKN_PAGESELECTEDPENDING) {
            auto* psn = static_cast<PAGESELECTNOTIFY*>(PVOIDFROMMP(mp2));
            if (psn && psn->ulPageIdNew != psn->ulPageIdCur) notebook_layout_page(psn->hwndBook, psn->ulPageIdNew);
        }
        break;
    case WM_CLOSE:
        if (r == -1) {
            tl_window_destroy(WinQueryWindow(hwnd, QW_PARENT));
            // A close is the user's: when it took the last visible frame, the program is done.
            // Frames the program destroys itself (pages replacing pages) never come here, and
            // closing a dialog the program waits for ends that wait, not the program.
            if (g.dialog_waits.load() == 0 && !any_frame_visible() && g.hmq) WinPostQueueMsg(g.hmq, WM_QUIT, 0, 0);
            return 1;
        }
        break;
    case WM_TL_CALL:
        if (mp1) reinterpret_cast<TL_CALL_FUNC>(mp1)(PVOIDFROMMP(mp2));
        break;
    case WM_CHAR:
        if (SHORT1FROMMP(mp2) == '\t') {
            if (!is_key_up(mp1)) {
                if (SHORT1FROMMP(mp1) & KC_SHIFT)
                    focus_previous(hwnd);
                else
                    focus_next(hwnd);
            }
            return 0;
        }
        break;
    case WM_DESTROY: {
        HWND parent = WinQueryWindow(hwnd, QW_PARENT);
        if (parent && WinWindowFromID(parent, FID_CLIENT) == hwnd)
            window_cleanup(parent);
        else
            window_cleanup(hwnd);
        break;
    }
    case WM_MENUEND:
        WinPostMsg(hwnd, WM_TL_MENUEND, mp1, mp2);
        break;
    case WM_TL_MENUEND: {
        clear_source_emphasis();
        HWND menu = HWNDFROMMP(mp2);
        if (is_handle(menu) && tl_window_get_data(menu, "_tl_popup")) menu_cleanup(menu);
        break;
    }
    case WM_DDE_INITIATEACK:
        g.tray_server = HWNDFROMMP(mp1);
        break;
    case 0x2071: case 0x2072: case 0x2074: case 0x2075: case 0x2077: case 0x2078:
        if (HWND rcv = tray_receiver.load()) r = dispatch(rcv, msg & ~0x2000u, mp1, mp2);
        break;
    default:
        break;
    }
    return common_end(hwnd, msg, mp1, mp2, r);
}

MRESULT frame_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TL_CALL) {
        // The frame hands the call to its client, where the client procedure runs it.
        HWND client = WinWindowFromID(hwnd, FID_CLIENT);
        if (client) return WinSendMsg(client, msg, mp1, mp2);
    }
    // A frame built without a close command (no system menu) cannot be closed by the user,
    // from the host window or by Alt+F4, unless the program takes closes with a handler.
    if (msg == WM_SYSCOMMAND && SHORT1FROMMP(mp1) == SC_CLOSE && !WinWindowFromID(hwnd, FID_SYSMENU) &&
        !has_close_handler(hwnd))
        return 0;
    // Tab that reaches the frame (the frame itself has the focus, or a window the toolkit did
    // not make passed the key on) goes to the client, which walks the layout order.
    if (msg == WM_CHAR && SHORT1FROMMP(mp2) == 9) {
        HWND client = WinWindowFromID(hwnd, FID_CLIENT);
        if (box_of(client)) return WinSendMsg(client, msg, mp1, mp2);
    }
    // Enter was for the click-default button of the widget it was typed in, pressed there;
    // the frame must not press a default button of its own as well.
    if (msg == WM_CHAR && SHORT1FROMMP(mp2) == '\r' && box_of(WinWindowFromID(hwnd, FID_CLIENT))) return 0;
    if (msg == WM_QUERYTRACKINFO) {
        BoxRecord* box = box_of(WinWindowFromID(hwnd, FID_CLIENT));
        if (box && !box->titlebar_wanted) {
            MRESULT r = pass_on(hwnd, msg, mp1, mp2);
            if (auto* ti = static_cast<TRACKINFO*>(PVOIDFROMMP(mp2))) {
                ti->ptlMinTrackSize.x = 8;
                ti->ptlMinTrackSize.y = 8;
            }
            return r;
        }
    }
    return pass_on(hwnd, msg, mp1, mp2);
}

MRESULT pass_on(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    TlRecord* rec = record_of(hwnd);
    if (rec && rec->oldproc) return rec->oldproc(hwnd, msg, mp1, mp2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void subclass(HWND hwnd, TlRecord* rec, PFNWP proc) {
    set_record(hwnd, rec);
    rec->oldproc = WinSubclassWindow(hwnd, proc);
}

}  // namespace tl

MRESULT tl_window_call(HWND window, TL_CALL_FUNC function, void* argument) {
    return WinSendMsg(window, tl::WM_TL_CALL, reinterpret_cast<MPARAM>(function), MPFROMP(argument));
}
