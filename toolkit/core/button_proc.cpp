// The button procedure: "clicked" handlers run from a posted message after the button has
// been drawn released, pictures on bitmap buttons, and bubble help.
#include <cstring>
#include "toolkit/core/internal.h"
#include "toolkit/widgets/pixmap.h"

namespace tl {

namespace {

// Zero while no bubble is up. destroy_bubble swaps the handle out in one atomic step, so two
// callers can never both destroy the same window.
std::atomic<HWND> bubble{0};
// The button that show_bubble last worked for; destroy_bubble leaves it set.
std::atomic<HWND> bubble_owner{0};

bool is_key_up(MPARAM mp1) { return (SHORT1FROMMP(mp1) & KC_KEYUP) != 0; }

// The posted message carries no record: the handler is looked up again when it arrives, so a
// handler disconnected in between is never called.
void post_clicked(HWND hwnd) {
    // Null outputs only ask whether a handler exists. The 1 in mp1 is what makes the WM_TL_CALL
    // branch of button_proc look up and call the handler; a zero there calls nothing.
    if (find_clicked_record(hwnd, nullptr, nullptr)) WinPostMsg(hwnd, WM_TL_CALL, MPFROMLONG(1), 0);
}

void tab(HWND hwnd, MPARAM mp1) {
    if (SHORT1FROMMP(mp1) & KC_SHIFT)
        focus_previous(hwnd);
    else
        focus_next(hwnd);
}

// Lets the replaced procedure draw the button, then puts the picture on top. An icon wins over a
// pixmap. The indent is 0 for a plain paint and the highlight flag for BM_SETHILITE, so the
// picture shifts by a pixel while the button is held down.
MRESULT paint_image(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, int indent) {
    MRESULT r = pass_on(hwnd, msg, mp1, mp2);
    // The window may be gone once the replaced procedure returns, and everything below needs it.
    if (!WinIsWindow(g.hab, hwnd)) return r;
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    int w = swp.cx, h = swp.cy;
    bool disabled = tl_window_get_data(hwnd, "_tl_disabled") != nullptr;
    HPOINTER icon = (HPOINTER)(uintptr_t)tl_window_get_data(hwnd, "_tl_button_icon");
    if (icon) {
        // The fallback when no bitmap of the icon fits: stretch it over the button, less a 5 pixel
        // margin on each side.
        int x = 5, y = 5, pw = w - 10, ph = h - 10;
        POINTERINFO pi{};
        if (WinQueryPointerInfo(icon, &pi)) {
            // The larger bitmap comes last, so it wins when both fit. On a 60 by 40 button a 32 by
            // 32 bitmap fails the height test (32 against 30), and a 16 by 16 one stays chosen,
            // placed at x 22, y 12.
            HBITMAP bitmaps[2] = {pi.hbmMiniColor, pi.hbmColor};
            for (HBITMAP bm : bitmaps) {
                if (!bm) continue;
                BITMAPINFOHEADER bih{};
                bih.cbFix = sizeof bih;
                GpiQueryBitmapParameters(bm, &bih);
                if (bih.cx && bih.cy && (int)bih.cx < w - 10 && (int)bih.cy < h - 10) {
                    pw = (int)bih.cx;
                    ph = (int)bih.cy;
                    x = (w - pw) / 2;
                    y = (h - ph) / 2;
                }
            }
        }
        HPS hps = WinGetPS(hwnd);
        // PM measures y upwards from the bottom edge, so subtracting the indent moves the icon
        // down.
        WinStretchPointer(hps, x + indent, y - indent, pw, ph, icon, disabled ? DP_HALFTONED : DP_NORMAL);
        WinReleasePS(hps);
        return r;
    }
    auto* pix = static_cast<Pixmap*>(tl_window_get_data(hwnd, "_tl_hpixmap"));
    if (pix) {
        auto* grey = static_cast<Pixmap*>(tl_window_get_data(hwnd, "_tl_hpixmap_disabled"));
        // A disabled button without a grey pixmap keeps its normal picture.
        if (disabled && grey) pix = grey;
        int x = (w - (int)pix->width) / 2, y = (h - (int)pix->height) / 2;
        pixmap_blit_pm(hwnd, pix, x + indent, y + indent);
    }
    return r;
}

void destroy_bubble() {
    HWND b = bubble.exchange(0);
    if (b) WinDestroyWindow(b);
}

void show_bubble(HWND button, const char* text) {
    // The old bubble goes first, so at most one is on screen.
    destroy_bubble();
    bubble_owner = button;
    // Created hidden and with no size, because the size depends on text that is measured further
    // down; the last call places and shows it.
    HWND b = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", SS_TEXT | DT_CENTER | DT_VCENTER, 0, 0, 0, 0,
                             HWND_DESKTOP, HWND_TOP, 0, nullptr, nullptr);
    if (!b) return;
    const char* font = g.default_font ? g.default_font : "9.WarpSans";
    // The length counts the terminating zero.
    WinSetPresParam(b, PP_FONTNAMESIZE, (ULONG)std::strlen(font) + 1, (PVOID)font);
    ULONG yellow = CLR_YELLOW;
    WinSetPresParam(b, PP_BACKGROUNDCOLORINDEX, sizeof yellow, &yellow);
    WinSetWindowText(b, text);
    POINTL pt{0, 0};
    // Turns the button's lower left corner into desktop coordinates.
    WinMapWindowPoints(button, HWND_DESKTOP, &pt, 1);
    HPS hps = WinGetPS(b);
    POINTL box[TXTBOX_COUNT] = {};
    GpiQueryTextBox(hps, (LONG)std::strlen(text), const_cast<char*>(text), TXTBOX_COUNT, box);
    WinReleasePS(hps);
    // The 8 extra pixels leave about 4 on each side of the centred text.
    int width = box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x + 8;
    int height = box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y + 8;
    // The bubble keeps its replaced procedure in a plain record, like every toolkit window,
    // so that reading its window data stays safe.
    subclass(b, new_plain_record(), bubble_proc);
    bubble = b;
    // Subtracting the height hangs the bubble under the button. Text 92 by 12 gives a bubble of
    // 100 by 20; with the button's corner at (200, 300) it sits at (200, 280) and its top touches
    // the button.
    WinSetWindowPos(b, HWND_TOP, pt.x, pt.y - height, width, height, SWP_SIZE | SWP_MOVE | SWP_SHOW);
}

}  // namespace

// A case that breaks goes on to the replaced procedure at the end; a case that returns keeps the
// message from it, or has already passed it on.
MRESULT button_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ButtonRecord* rec = button_of(hwnd);
    if (!rec) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_MOUSEMOVE:
        // A nonzero result means a custom pointer was set; passing the message on would let the
        // control set its own again.
        if (mouse_move_handling(hwnd, mp1, mp2)) return 0;
        break;
    case WM_PAINT:
        return paint_image(hwnd, msg, mp1, mp2, 0);
    case BM_SETHILITE:
        return paint_image(hwnd, msg, mp1, mp2, (int)SHORT1FROMMP(mp1));
    case WM_SETFOCUS:
        // A nonzero mp2 means the focus arrives, which handlers hear about; on its loss the
        // default emphasis is taken off instead.
        if (mp2)
            dispatch(hwnd, msg, mp1, mp2);
        else
            WinSendMsg(hwnd, BM_SETDEFAULT, MPFROMSHORT(FALSE), 0);
        if (WinQueryWindowULong(hwnd, QWL_STYLE) & BS_NOBORDER) {
            WinInvalidateRect(hwnd, nullptr, FALSE);
            // Posted, so that the repaint runs after the focus change has been processed.
            WinPostMsg(hwnd, WM_PAINT, 0, 0);
        }
        break;
    case WM_BUTTON1DOWN: case WM_BUTTON2DOWN: case WM_BUTTON3DOWN:
    case WM_BUTTON1DBLCLK: case WM_BUTTON2DBLCLK: case WM_BUTTON3DBLCLK:
        // Swallowing the press keeps a disabled button from being drawn as pushed.
        if (tl_window_get_data(hwnd, "_tl_disabled")) return 0;
        break;
    case WM_BUTTON1UP:
        // There are two ways to be disabled, the system's and the toolkit's own mark, and either
        // one stops the click.
        if (WinIsWindowEnabled(hwnd) && !tl_window_get_data(hwnd, "_tl_disabled")) post_clicked(hwnd);
        break;
    case WM_TL_CALL:
        if (mp1) {
            TL_SIGFUNC f = nullptr;
            void* data = nullptr;
            if (find_clicked_record(hwnd, &f, &data)) reinterpret_cast<int (*)(HWND, void*)>(f)(hwnd, data);
        }
        break;
    case WM_CHAR: {
        USHORT ch = SHORT1FROMMP(mp2);
        // One key stroke is one click: the release of Enter or space does not click again,
        // and a disabled button takes no keyboard click either.
        if ((ch == '\r' || ch == ' ') && !is_key_up(mp1) && !tl_window_get_data(hwnd, "_tl_disabled")) post_clicked(hwnd);
        if (ch == '\t') {
            // Both halves of the Tab stroke are swallowed but only the press moves the focus, or
            // one stroke would move it twice.
            if (!is_key_up(mp1)) tab(hwnd, mp1);
            WinSendMsg(hwnd, BM_SETDEFAULT, MPFROMSHORT(FALSE), 0);
            return 0;
        }
        if (!is_key_up(mp1)) {
            USHORT vk = SHORT2FROMMP(mp2);
            if (vk == VK_LEFT || vk == VK_UP) {
                focus_previous(hwnd);
                return 0;
            }
            if (vk == VK_RIGHT || vk == VK_DOWN) {
                focus_next(hwnd);
                return 0;
            }
        }
        break;
    }
    case WM_MOUSEENTER:
        if (rec->bubbletext[0]) show_bubble(hwnd, rec->bubbletext);
        break;
    case WM_MOUSELEAVE:
        destroy_bubble();
        break;
    default:
        break;
    }
    return pass_on(hwnd, msg, mp1, mp2);
}

MRESULT bubble_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // This has to come before the WM_DESTROY branch: pass_on reads the replaced procedure from the
    // record which that branch frees.
    MRESULT r = pass_on(hwnd, msg, mp1, mp2);
    if (msg == WM_PAINT) {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        LONG W = swp.cx, H = swp.cy;
        HPS hps = WinGetPS(hwnd);
        GpiSetColor(hps, CLR_BLACK);
        // The last pixel is at W - 1 and H - 1: a 100 by 20 bubble gets its border through (0, 0),
        // (0, 19), (99, 19) and (99, 0).
        const POINTL lines[4][2] = {{{0, 0}, {0, H - 1}}, {{0, 0}, {W - 1, 0}}, {{W - 1, H - 1}, {0, H - 1}}, {{W - 1, H - 1}, {W - 1, 0}}};
        for (const auto& l : lines) {
            GpiMove(hps, const_cast<POINTL*>(&l[0]));
            GpiLine(hps, const_cast<POINTL*>(&l[1]));
        }
        WinReleasePS(hps);
    } else if (msg == WM_DESTROY) {
        TlRecord* rec = record_of(hwnd);
        // Detached before it is freed, so a later message finds no record and gets default
        // handling instead of reading freed memory.
        set_record(hwnd, nullptr);
        free_record(rec);
    }
    return r;
}

}  // namespace tl
