// The split bar and the scroll box: two containers that arrange their children themselves,
// and the status text, a static text drawn sunken.
#include <algorithm>
#include <cmath>
#include "toolkit/core/internal.h"

namespace tl {

namespace {

// A box's two-pass resize; sizes of 0 or less leave it alone so that nothing negative reaches
// the window manager.
void resize_half(HWND half, int w, int h) {
    if (w > 0 && h > 0) box_resize(box_of(half), w, h);
}

// trunc(length x f) - 2, at least 0. The product is kept within the length first: a
// percentage far beyond 100 would otherwise overflow the conversion.
int first_part(int length, float f) {
    float v = (float)length * f;
    // Written as a negated test so that a NaN product also becomes 0, since every comparison with
    // NaN is false.
    if (!(v > 0.0f)) v = 0.0f;
    if (v > (float)length) v = (float)length;
    // The 2 taken off is half of the 4-pixel bar: length 200 at 0.5 gives 98, and split_layout
    // then leaves 200 - 98 - 4 = 98 for the other half.
    return std::max((int)v - 2, 0);
}

// The sizing box moved to match both scroll bars: vertical 0 shows the content's top.
void follow_scroll_bars(HWND scroll) {
    HWND sizing = (HWND)(uintptr_t)tl_window_get_data(scroll, "_tl_resizebox");
    HWND vbar = WinWindowFromID(scroll, FID_VERTSCROLL), hbar = WinWindowFromID(scroll, FID_HORZSCROLL);
    int vpos = (SHORT)SHORT1FROMMR(WinSendMsg(vbar, SBM_QUERYPOS, 0, 0));
    int hpos = (SHORT)SHORT1FROMMR(WinSendMsg(hbar, SBM_QUERYPOS, 0, 0));
    int cy = (int)data_int(scroll, "_tl_cy");
    // Window y grows upwards, so position 0 puts the sizing box at -cy, with its top edge at the
    // top of the view. With content 500 high in a view of 300, cy is 200: position 0 gives y -200,
    // and position 200 gives y 0, the content's bottom.
    if (sizing) WinSetWindowPos(sizing, 0, -hpos, vpos - cy, 0, 0, SWP_MOVE);
}

}  // namespace

// A window rectangle's xRight and yTop lie one past the last pixel, hence the - 1. Dark lines
// along the top and left with white ones along the right and bottom make the area look pressed in.
void sunken_frame(HPS hps, const RECTL& r) {
    auto line = [hps](LONG x0, LONG y0, LONG x1, LONG y1) {
        POINTL a{x0, y0}, b{x1, y1};
        GpiMove(hps, &a);
        GpiLine(hps, &b);
    };
    GpiSetColor(hps, CLR_DARKGRAY);
    line(r.xLeft, r.yTop - 1, r.xRight - 1, r.yTop - 1);
    line(r.xLeft, r.yTop - 1, r.xLeft, r.yBottom);
    GpiSetColor(hps, CLR_WHITE);
    line(r.xRight - 1, r.yBottom + 1, r.xRight - 1, r.yTop - 1);
    line(r.xRight - 1, r.yBottom, r.xLeft, r.yBottom);
}

// Places both halves around the 4-pixel bar and records where the bar starts. percent is the share
// of the left half, or of the top half when the bar lies flat. Negative sizes count as 0.
int split_layout(HWND split, float percent, int type, int W, int H) {
    HWND tl = (HWND)(uintptr_t)tl_window_get_data(split, "_tl_topleft");
    HWND br = (HWND)(uintptr_t)tl_window_get_data(split, "_tl_bottomright");
    W = std::max(W, 0);
    H = std::max(H, 0);
    WinShowWindow(tl, FALSE);
    WinShowWindow(br, FALSE);
    const float f = percent / 100.0f;
    if (type == BOXHORZ) {
        int a = first_part(W, f);
        WinSetWindowPos(tl, 0, 0, 0, a, H, SWP_MOVE | SWP_SIZE);
        resize_half(tl, a - 1, H - 1);
        // The bar's offset from the left edge, or from the bottom edge in the other branch.
        // Painting and dragging both read it back, so it has to change together with the halves.
        set_data_int(split, "_tl_start", a);
        int b = std::max(W - a - 4, 0);
        WinSetWindowPos(br, 0, W - b, 0, b, H, SWP_MOVE | SWP_SIZE);
        resize_half(br, b - 1, H - 1);
    } else {
        int a = first_part(H, f);
        // The origin is at the bottom, so the first half sits at the upper end. For H 200 at 50
        // percent, a is 98 and the top half starts at y 102; the bottom half takes 0 to 97 and the
        // bar 98 to 101.
        WinSetWindowPos(tl, 0, 0, H - a, W, a, SWP_MOVE | SWP_SIZE);
        resize_half(tl, W - 1, a - 1);
        int b = std::max(H - a - 4, 0);
        WinSetWindowPos(br, 0, 0, 0, W, b, SWP_MOVE | SWP_SIZE);
        resize_half(br, W - 1, b - 1);
        set_data_int(split, "_tl_start", b);
    }
    WinShowWindow(tl, TRUE);
    WinShowWindow(br, TRUE);
    return 1;
}

void scroll_layout(HWND scroll, int W, int H) {
    HWND sizing = (HWND)(uintptr_t)tl_window_get_data(scroll, "_tl_resizebox");
    HWND view = WinWindowFromID(scroll, FID_CLIENT);
    HWND vbar = WinWindowFromID(scroll, FID_VERTSCROLL), hbar = WinWindowFromID(scroll, FID_HORZSCROLL);
    BoxRecord* box = box_of(sizing);
    // The old positions are read before set_bar gives the bars new ranges, so that the user's
    // place survives a resize where it still fits.
    int vold = (SHORT)SHORT1FROMMR(WinSendMsg(vbar, SBM_QUERYPOS, 0, 0));
    int hold = (SHORT)SHORT1FROMMR(WinSendMsg(hbar, SBM_QUERYPOS, 0, 0));
    // Each scroll bar takes a strip of 16 pixels, one along the bottom and one at the right; the
    // view gets the rest.
    const int vw = std::max(W - 16, 0), vh = std::max(H - 16, 0);
    WinSetWindowPos(view, 0, 0, 16, vw, vh, SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(hbar, 0, 0, 0, vw, 16, SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(vbar, 0, vw, 16, 16, vh, SWP_MOVE | SWP_SIZE);
    if (!box) return;
    int Rx = 0, Ry = 0;
    box_measure(box, vw, vh, Rx, Ry);
    // The content never gets smaller than the view: a box that needs 100 in a view of 300 is laid
    // out at 300.
    const int cw = std::max(vw, Rx), ch = std::max(vh, Ry);
    // The last position shows the content's end at the viewport's edge: range minus page.
    auto set_bar = [](HWND bar, int old, int content, int page) {
        int last = content - page;
        WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT((SHORT)old), MPFROM2SHORT(0, (SHORT)last));
        WinSendMsg(bar, SBM_SETTHUMBSIZE, MPFROM2SHORT((SHORT)page, (SHORT)content), 0);
        // Compared as unsigned, a negative old position turns into a huge one, so this test
        // catches both ends. With content 500 and page 300 the last position is 200, and an old
        // position of 250 is pulled back to 200.
        if ((unsigned)old > (unsigned)std::max(last, 0))
            WinSendMsg(bar, SBM_SETPOS, MPFROMSHORT((SHORT)std::max(last, 0)), 0);
    };
    set_bar(vbar, vold, Ry, vh);
    set_bar(hbar, hold, Rx, vw);
    // The height that does not fit the view, 0 when everything fits; follow_scroll_bars needs it
    // to turn a bar position into a y coordinate.
    set_data_int(scroll, "_tl_cy", ch - vh);
    WinSetWindowPos(sizing, 0, 0, -(ch - vh), cw, ch, SWP_MOVE | SWP_SIZE);
    box_resize(box, cw, ch);
}

// Lays out the inside of a scroll box or split bar after it gets a new size; other classes are
// left alone. A split bar is skipped while either size is 0 or less, or while it has no stored
// percentage.
void inner_layout(HWND hwnd, int W, int H) {
    std::string cls = class_name(hwnd);
    if (cls == WC_TL_SCROLL) {
        scroll_layout(hwnd, W, H);
    } else if (cls == WC_TL_SPLITBAR && W > 0 && H > 0) {
        if (auto* p = static_cast<float*>(tl_window_get_data(hwnd, "_tl_percent")))
            split_layout(hwnd, *p, (int)data_int(hwnd, "_tl_type"), W, H);
    }
}

namespace {

// Lets the user drag the bar's outline, turns the place where it was dropped into a percentage and
// lays out both halves again. Tracking works in desktop coordinates, so the bar and its limits are
// mapped there first.
void drag_splitter(HWND hwnd) {
    auto* percent = static_cast<float*>(tl_window_get_data(hwnd, "_tl_percent"));
    const int type = (int)data_int(hwnd, "_tl_type");
    const int s = (int)data_int(hwnd, "_tl_start");
    RECTL rw{};
    WinQueryWindowRect(hwnd, &rw);
    RECTL rd = rw;
    WinMapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&rd), 2);
    RECTL splitter = rw;
    if (type == BOXHORZ) {
        splitter.xLeft = s;
        splitter.xRight = s + 4;
    } else {
        splitter.yBottom = s;
        splitter.yTop = s + 4;
    }
    if (!percent) return;
    TRACKINFO ti{};
    ti.cxBorder = ti.cyBorder = 1;
    ti.cxGrid = ti.cyGrid = 1;
    ti.cxKeyboard = ti.cyKeyboard = 8;
    ti.rclTrack = splitter;
    WinMapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<PPOINTL>(&ti.rclTrack), 2);
    ti.rclBoundary = rd;
    // Equal minimum and maximum sizes keep the tracked outline at the bar's own size, so that it
    // can be moved but not stretched.
    ti.ptlMinTrackSize = ti.ptlMaxTrackSize =
        POINTL{splitter.xRight - splitter.xLeft, splitter.yTop - splitter.yBottom};
    ti.fs = TF_MOVE | TF_ALLINBOUNDARY;
    // WinTrackRect returns only when the drag ends; after a cancelled drag the percentage and the
    // layout stay as they were.
    if (!WinTrackRect(HWND_DESKTOP, 0, &ti)) return;
    const int W = rd.xRight - rd.xLeft, H = rd.yTop - rd.yBottom;
    if (type == BOXHORZ) {
        int d = ti.rclTrack.xLeft - rd.xLeft;
        // The bar's start can travel W - 4 pixels, so W 204 and a drop at 50 give 25 percent. The
        // value is written into the window's stored float, where inner_layout finds it at the next
        // resize.
        if (W - 4 > 1 && d < W - 4) *percent = (float)d / (float)(W - 4) * 100.0f;
    } else {
        int d = ti.rclTrack.yBottom - rd.yBottom;
        // The offset counts from the bottom but the percentage belongs to the top half, hence the
        // subtraction: H 204 and a drop at 50 give 75.
        if (H - 4 > 1 && d < H - 4) *percent = 100.0f - (float)d / (float)(H - 4) * 100.0f;
    }
    split_layout(hwnd, *percent, type, W, H);
    split_layout(hwnd, *percent, type, W, H);
}

// One scroll command applied to a bar: the new position within its range.
int scrolled(int pos, int lo, int hi, int page, int command, int track) {
    switch (command) {
    case SB_LINEUP: return std::max(pos - 1, lo);
    case SB_LINEDOWN: return std::min(pos + 1, hi);
    case SB_PAGEUP: return std::max(pos - page, lo);
    case SB_PAGEDOWN: return std::min(pos + page, hi);
    // The dragged position is returned unchecked; the caller clamps it. Commands not listed here
    // keep the old position.
    case SB_SLIDERTRACK: return track;
    default: return pos;
    }
}

}  // namespace

MRESULT splitbar_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_ACTIVATE:
    case WM_SETFOCUS:
        return 0;
    case WM_PAINT: {
        const int s = (int)data_int(hwnd, "_tl_start");
        RECTL r{};
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        WinQueryWindowRect(hwnd, &r);
        POINTL a{r.xLeft, r.yBottom}, b{r.xRight, r.yTop};
        if (data_int(hwnd, "_tl_type") == BOXHORZ) {
            a.x = r.xLeft + s;
            b.x = r.xRight + s + 3;
        } else {
            a.y = r.yBottom + s;
            b.y = r.yTop + s + 3;
        }
        GpiSetColor(hps, CLR_PALEGRAY);
        GpiMove(hps, &a);
        GpiBox(hps, DRO_OUTLINEFILL, &b, 0, 0);
        WinEndPaint(hps);
        return 0;
    }
    case WM_MOUSEMOVE:
        // The pointer is set on each move and the message ends here, because default processing
        // would put the arrow back.
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP,
                                                       data_int(hwnd, "_tl_type") == BOXHORZ ? SPTR_SIZEWE : SPTR_SIZENS, FALSE));
        return 0;
    case WM_BUTTON1DOWN:
        drag_splitter(hwnd);
        return 0;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT scroll_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: {
        RECTL r{};
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        WinQueryWindowRect(hwnd, &r);
        WinFillRect(hps, &r, CLR_PALEGRAY);
        WinEndPaint(hps);
        break;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        HWND view = WinWindowFromID(hwnd, FID_CLIENT);
        HWND bar = WinWindowFromID(hwnd, msg == WM_VSCROLL ? FID_VERTSCROLL : FID_HORZSCROLL);
        SWP swp{};
        WinQueryWindowPos(view, &swp);
        // A page is the visible extent of the view along the bar that was used.
        const int page = msg == WM_VSCROLL ? swp.cy : swp.cx;
        MRESULT range = WinSendMsg(bar, SBM_QUERYRANGE, 0, 0);
        const int lo = (SHORT)SHORT1FROMMR(range), hi = (SHORT)SHORT2FROMMR(range);
        const int pos = (SHORT)SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, 0, 0));
        // Content smaller than the view has a last position below 0: it stays at 0 then, and a
        // dragged thumb stays within the bar.
        const int last = std::max(hi, lo);
        // mp2 carries the command in its high half and the slider position in its low half. With
        // range 0 to 200, position 150 and page 300, a page down stops at 200.
        const int next = std::clamp(scrolled(pos, lo, last, page, SHORT2FROMMP(mp2), (SHORT)SHORT1FROMMP(mp2)), lo, last);
        // The bar must get its new position first, as follow_scroll_bars reads it back from the
        // bar.
        WinSendMsg(bar, SBM_SETPOS, MPFROMSHORT((SHORT)next), 0);
        follow_scroll_bars(hwnd);
        break;
    }
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT status_text_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_MOUSEMOVE && mouse_move_handling(hwnd, mp1, mp2)) return 0;
    TlRecord* rec = record_of(hwnd);
    // Without a saved procedure there is nothing to hand messages on to, so default processing
    // takes over.
    if (!rec || !rec->oldproc) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (msg != WM_PAINT) return pass_on(hwnd, msg, mp1, mp2);
    RECTL r{};
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    WinQueryWindowRect(hwnd, &r);
    WinFillRect(hps, &r, CLR_PALEGRAY);
    sunken_frame(hps, r);
    // Longer texts are cut to fit, terminator included.
    char text[1024] = {0};
    WinQueryWindowText(hwnd, sizeof text, text);
    RECTL inner{r.xLeft + 3, r.yBottom + 1, r.xRight - 1, r.yTop - 1};
    GpiSetColor(hps, CLR_BLACK);
    // DT_TEXTATTRS draws in the colour set just above; without it the two colour arguments would
    // count.
    WinDrawText(hps, -1, text, &inner, 0, 0, DT_LEFT | DT_VCENTER | DT_TEXTATTRS);
    WinEndPaint(hps);
    return (MRESULT)1;
}

}  // namespace tl
