// Frame windows ("#1"): standard windows built from FCF_* flags with their frame controls,
// formatting when sized, borders, tracking (moving and sizing), minimise / maximise /
// restore, the system commands, and the messages a frame hands on to its client. A "#1"
// created without frame flags is a plain container that paints its background.
#include <algorithm>
#include <cstring>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/gpi/gpi.h"
#include "toolkit/platform/pm/controls/controls.h"
#include "toolkit/platform/pm/controls/look.h"
#include "toolkit/platform/pm/wm.h"

namespace pm {
bool track_loop(HWND hwnd, TRACKINFO* ti, const std::function<void(const RECTL&)>& moved);
MRESULT sysmenu_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT minmax_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
extern const char kSysMenuClass[];
extern const char kMinMaxClass[];
BOOL frame_translate_accel(HWND frame, PQMSG q);
void accel_frame_destroyed(HWND frame);
}  // namespace pm

using namespace pm;

namespace {

// With several FS_* bits set the first match decides: sizing border, then dialog border, then thin
// line. Painting, layout, hit testing and WM_CALCFRAMERECT all take the width from here, so they
// agree on where the inside begins.
LONG border_width(ULONG style) {
    if (style & FS_SIZEBORDER) return WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
    if (style & FS_DLGBORDER) return WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
    if (style & FS_BORDER) return WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
    return 0;
}

HWND client_of(HWND frame) { return WinWindowFromID(frame, FID_CLIENT); }

// Asked only in the default branch of frame_proc, so a message with its own case there, such as
// WM_CLOSE or WM_ACTIVATE, is not decided here. Everything from WM_USER up passes, as do the DDE
// messages.
bool forwards_to_client(ULONG msg) {
    switch (msg) {
    case WM_COMMAND: case WM_CONTROL: case WM_VSCROLL: case WM_HSCROLL: case WM_HELP:
    case WM_INITMENU: case WM_MENUSELECT: case WM_MENUEND: case WM_DRAWITEM: case WM_MEASUREITEM:
    case WM_CONTROLPOINTER:
        return true;
    default:
        return msg >= WM_USER || (msg >= WM_DDE_FIRST && msg <= WM_DDE_LAST);
    }
}

// The border stands out of the desktop and the inside lies sunk into it: a light outer
// edge top and left, a black one bottom and right, a shadowed second ring, and a sunken
// line round the title bar and client. A thin border is a single line.
// A minimised frame is its icon with the title below, highlighted while it is active; a
// title too long for the icon's width keeps its first letters and ends in dots.
void paint_minimized(HWND hwnd, HPS hps) {
    namespace look = ctl::look;
    RECTL r = look::window_rect(hwnd);
    look::fill(hps, r, look::kFace);
    look::raised(hps, r, 1);
    LONG icon_size = WinQuerySysValue(HWND_DESKTOP, SV_CXICON);
    // Asked by message rather than read from the Window, so a procedure that subclasses the frame
    // can supply its own icon. Zero falls back to the system's application icon.
    HPOINTER icon = static_cast<HPOINTER>(WinSendMsg(hwnd, WM_QUERYICON, 0, 0));
    if (!icon) icon = WinQuerySysPointer(HWND_DESKTOP, SPTR_APPICON, FALSE);
    LONG icon_bottom = r.yTop - 3 - icon_size;
    if (icon) WinDrawPointer(hps, (r.xRight - icon_size) / 2, icon_bottom, icon, DP_NORMAL);
    char title[256] = {0};
    WinQueryWindowText(hwnd, sizeof title, title);
    std::string shown = look::cut_to_width(hps, title, r.xRight - r.xLeft - 6);
    if (shown.empty()) return;
    LONG w = look::text_width(hps, shown), lh = look::line_height(hps);
    LONG x = (r.xRight - w) / 2, y = std::max<LONG>(r.yBottom + 2, icon_bottom - 2 - lh);
    bool active = WinQueryActiveWindow(HWND_DESKTOP) == hwnd;
    if (active) look::fill(hps, look::rect(x - 2, y, x + w + 2, y + lh), look::kHilite);
    look::text_at(hps, x, y + look::descender(hps), shown, active ? look::kHiliteText : look::kText, r.xRight - 2);
}

void paint_frame(HWND hwnd) {
    namespace look = ctl::look;
    look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps) return;
    RECTL r = look::window_rect(hwnd);
    ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    if (style & WS_MINIMIZED) return paint_minimized(hwnd, hps);
    LONG back = look::pp_rgb(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, look::kFace);
    // The background covers just the update area, while the border below is drawn from the full
    // window rectangle, so its rings keep their place however small the update is.
    look::fill(hps, p.update(), back);
    LONG b = border_width(style);
    if (b <= 0) return;
    LONG border = look::pp_rgb(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, look::kShadow);
    // A width of one has no room for the separate rings below.
    if (b == 1) {
        look::outline(hps, r, border);
        return;
    }
    look::bevel(hps, r, look::kLight, look::kDark, 1);
    look::bevel(hps, look::inset(r, 1), back, border, 1);
    // The last ring lies against the inside of the border. With b = 4 the rings sit at insets 0, 1
    // and 3, and the one at inset 2 keeps the background colour.
    look::bevel(hps, look::inset(r, b - 1), border, look::kLight, 1);
}

// Which edges a press at p (frame coordinates) grabs on a sizing border.
ULONG edges_at(HWND hwnd, POINTL p) {
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    // At least one pixel counts as border, so the comparisons below have an edge to test even when
    // the style gives no width.
    LONG b = std::max<LONG>(border_width(WinQueryWindowULong(hwnd, QWL_STYLE)), 1);
    LONG corner = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    ULONG e = 0;
    // Near the top and bottom the side zones widen from b to the title bar's height, which makes
    // the corners easier to hit. With b = 4 and corner = 20, a press at (12, 2) is near_l and
    // within the bottom border, so it grabs left and bottom together; at (30, 2) it grabs the
    // bottom alone.
    bool near_l = p.x < b + (p.y < corner || p.y >= r.yTop - corner ? corner - b : 0);
    bool near_r = p.x >= r.xRight - b - (p.y < corner || p.y >= r.yTop - corner ? corner - b : 0);
    if (p.x < b || (near_l && (p.y < b || p.y >= r.yTop - b))) e |= TF_LEFT;
    if (p.x >= r.xRight - b || (near_r && (p.y < b || p.y >= r.yTop - b))) e |= TF_RIGHT;
    if (p.y < b) e |= TF_BOTTOM;
    if (p.y >= r.yTop - b) e |= TF_TOP;
    // Zero means the press was inside the border, and WM_BUTTON1DOWN then starts no tracking.
    return e;
}

// Moves or sizes the frame with the pointer; flags are the TF_* edges, or TF_MOVE. The limits come
// from the frame's own WM_QUERYTRACKINFO, so a subclass can change them before the loop starts.
MRESULT track_frame(HWND hwnd, ULONG flags) {
    TRACKINFO ti{};
    WinSendMsg(hwnd, WM_QUERYTRACKINFO, MPFROMLONG(flags), MPFROMP(&ti));
    SWP before;
    // Kept because the callback moves the real window during tracking; a loop that ends without
    // success needs this place to put the frame back.
    WinQueryWindowPos(hwnd, &before);
    // Moves and sizes follow the pointer live: the frame itself is the feedback.
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    bool ok = track_loop(parent == HWND_DESKTOP ? HWND_DESKTOP : parent, &ti, [&](const RECTL& r) {
        WinSetWindowPos(hwnd, 0, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom,
                        SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
    });
    if (!ok)
        WinSetWindowPos(hwnd, 0, before.x, before.y, before.cx, before.cy, SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
    return ok ? TRUE : FALSE;
}

}  // namespace

namespace pm {

// Places the frame controls and the client inside the frame.
void frame_format(HWND frame) {
    // Rectangles are worked out under the lock and applied after it is released, because
    // WinSetWindowPos leads to messages whose handlers take the lock again.
    struct Place {
        HWND h;
        RECTL r;
    };
    std::vector<Place> places;
    {
        State& s = wm();
        Lock lk(s.mu);
        Window* f = find(frame);
        if (!f) return;
        LONG b = border_width(f->style);
        // The std::max keeps the inside from turning over when the frame is smaller than its
        // borders: with b = 4 and a width of 6 the right edge is 4, not 2, giving an empty inside.
        RECTL in{b, b, std::max(b, f->cx - b), std::max(b, f->cy - b)};
        LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
        Window* title = child_with_id(f, FID_TITLEBAR);
        Window* sys = child_with_id(f, FID_SYSMENU);
        Window* mm = child_with_id(f, FID_MINMAX);
        Window* menu = child_with_id(f, FID_MENU);
        Window* vs = child_with_id(f, FID_VERTSCROLL);
        Window* hs = child_with_id(f, FID_HORZSCROLL);
        Window* client = child_with_id(f, FID_CLIENT);
        bool minimized = f->style & WS_MINIMIZED;
        // Accepts a null window, so absent controls need no test at the call, and flattens an
        // inverted rectangle to zero size instead of passing on a negative width or height.
        auto put = [&](Window* w, RECTL r) {
            if (!w) return;
            if (r.xRight < r.xLeft) r.xRight = r.xLeft;
            if (r.yTop < r.yBottom) r.yTop = r.yBottom;
            places.push_back(Place{w->h, r});
        };
        LONG top = in.yTop;
        if (minimized) {
            // The frame shows as its icon: every frame control folds away until restored.
            for (Window* w : {title, sys, mm, menu, vs, hs, client}) put(w, RECTL{0, 0, 0, 0});
            // Cleared so that the normal layout below finds nothing to place and cannot undo the
            // zero rectangles just recorded.
            title = sys = mm = menu = vs = hs = client = nullptr;
        }
        // Any one of the three claims the whole title row. The system menu takes a square at the
        // left, the buttons take the right end and the title bar what remains between them.
        if (title || sys || mm) {
            LONG y0 = std::max(in.yBottom, top - th);
            LONG left = in.xLeft, right = in.xRight;
            if (sys) {
                put(sys, RECTL{left, y0, left + th, top});
                left += th;
            }
            if (mm) {
                // Minimise and hide share one button, so both flags together count once.
                // FCF_MINBUTTON with FCF_MAXBUTTON and a title height of 20 gives a strip 40 wide.
                int buttons = 0;
                if (f->frame_flags & (FCF_MINBUTTON | FCF_HIDEBUTTON)) ++buttons;
                if (f->frame_flags & FCF_MAXBUTTON) ++buttons;
                if (f->frame_flags & FCF_CLOSEBUTTON) ++buttons;
                LONG w = buttons * th;
                // Bounded by left, so in a narrow frame the buttons give up width rather than
                // cover the system menu.
                put(mm, RECTL{std::max(left, right - w), y0, right, top});
                right = std::max(left, right - w);
            }
            put(title, RECTL{left, y0, right, top});
            top = y0;
        }
        // What is left shrinks as each control takes its strip, so the order of these blocks is
        // the layout. For a 300 by 200 frame with b = 4, title and menu 20 high and bars 16 thick,
        // it starts as (4, 4)-(296, 176); the menu lowers the top to 156, the horizontal bar lifts
        // the bottom to 20, the vertical bar moves the right edge to 280, and the client gets (4,
        // 20)-(280, 156).
        RECTL rest{in.xLeft, in.yBottom, in.xRight, top};
        if (menu) {
            LONG mh = WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
            LONG y0 = std::max(rest.yBottom, rest.yTop - mh);
            put(menu, RECTL{rest.xLeft, y0, rest.xRight, rest.yTop});
            rest.yTop = y0;
        }
        LONG sw = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
        if (hs) {
            LONG y1 = std::min(rest.yTop, rest.yBottom + sw);
            // Stops short by the vertical bar's width, leaving the corner between the two bars
            // free. The vertical bar in turn starts above this one, since rest.yBottom is raised
            // first.
            put(hs, RECTL{rest.xLeft, rest.yBottom, rest.xRight - (vs ? sw : 0), y1});
            rest.yBottom = y1;
        }
        if (vs) {
            LONG x0 = std::max(rest.xLeft, rest.xRight - sw);
            put(vs, RECTL{x0, rest.yBottom, rest.xRight, rest.yTop});
            rest.xRight = x0;
        }
        put(client, rest);
    }
    for (const Place& p : places)
        WinSetWindowPos(p.h, 0, p.r.xLeft, p.r.yBottom, p.r.xRight - p.r.xLeft, p.r.yTop - p.r.yBottom,
                        SWP_MOVE | SWP_SIZE | SWP_NOADJUST);
}

// Handles what concerns the frame itself, hands application messages to the client through the
// default branch, and leaves the rest to WinDefWindowProc. A case that returns without calling on
// keeps its message from both.
MRESULT frame_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE: {
        const auto* fcd = static_cast<const FRAMECDATA*>(PVOIDFROMMP(mp1));
        ULONG fl = fcd ? fcd->flCreateFlags : 0;
        {
            State& s = wm();
            Lock lk(s.mu);
            // Stored for frame_format, which counts the title bar buttons from these flags.
            // Without creation data they are zero and no control is made below.
            if (Window* f = find(hwnd)) f->frame_flags = fl;
        }
        char title[256] = {0};
        WinQueryWindowText(hwnd, sizeof title, title);
        // The controls start with no size and get their place from frame_format. The frame is both
        // parent and owner: the parent link lets WinWindowFromID find them, and the owner link
        // brings their unhandled keys back here.
        if (fl & FCF_SYSMENU)
            WinCreateWindow(hwnd, kSysMenuClass, "", WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP, FID_SYSMENU, nullptr, nullptr);
        if (fl & FCF_TITLEBAR)
            WinCreateWindow(hwnd, WC_TITLEBAR, title, WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP, FID_TITLEBAR, nullptr, nullptr);
        if (fl & (FCF_MINBUTTON | FCF_MAXBUTTON | FCF_HIDEBUTTON | FCF_CLOSEBUTTON))
            WinCreateWindow(hwnd, kMinMaxClass, "", WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP, FID_MINMAX, nullptr, nullptr);
        // Scroll bars come from the controls when they are there; SBS_VERT is 1.
        if (fl & FCF_VERTSCROLL)
            WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE | 1, 0, 0, 0, 0, hwnd, HWND_TOP, FID_VERTSCROLL, nullptr, nullptr);
        if (fl & FCF_HORZSCROLL)
            WinCreateWindow(hwnd, WC_SCROLLBAR, "", WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP, FID_HORZSCROLL, nullptr, nullptr);
        return FALSE;
    }
    case WM_SIZE:
    case WM_FORMATFRAME:
    case WM_UPDATEFRAME:
        // WM_SIZE arrives by way of WinDefWindowProc, which derives it from WM_WINDOWPOSCHANGED.
        // The other two ask for the same layout without a change of size, for instance after a
        // control was added or removed.
        frame_format(hwnd);
        return msg == WM_FORMATFRAME ? 0 : 0;
    case WM_PAINT:
        paint_frame(hwnd);
        return 0;
    case WM_PRESPARAMCHANGED:
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETWINDOWPARAMS: {
        // The frame's own text is stored first, then copied to the title bar, which is a window
        // with a text of its own. Other parameters leave the title bar alone.
        MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
        const auto* wp = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
        HWND title = WinWindowFromID(hwnd, FID_TITLEBAR);
        if (title && wp && (wp->fsStatus & WPM_TEXT)) WinSetWindowText(title, wp->pszText);
        return r;
    }
    case WM_ACTIVATE: {
        if (HWND title = WinWindowFromID(hwnd, FID_TITLEBAR)) WinSendMsg(title, TBM_SETHILITE, mp1, 0);
        // WinSetFocus records the new active frame before it sends this message, so the repaint
        // already sees the right state.
        if (WinQueryWindowULong(hwnd, QWL_STYLE) & WS_MINIMIZED) WinInvalidateRect(hwnd, nullptr, FALSE);  // its title's highlight
        if (HWND client = client_of(hwnd)) WinSendMsg(client, msg, mp1, mp2);
        return 0;
    }
    case WM_MINMAXFRAME:
        // The client hears of it first (layouts depend on it); the frame then moves.
        if (HWND client = client_of(hwnd)) WinSendMsg(client, msg, mp1, mp2);
        return FALSE;
    case WM_CLOSE:
        // With a client, closing is the client's decision, and its answer is returned. Without one
        // the default procedure posts WM_QUIT and ends the message loop.
        if (HWND client = client_of(hwnd)) return WinSendMsg(client, msg, mp1, mp2);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_SYSCOMMAND: {
        switch (SHORT1FROMMP(mp1)) {
        // Posted, not sent, so the command returns to its sender before the window may be
        // destroyed.
        case SC_CLOSE: WinPostMsg(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MINIMIZE); return 0;
        case SC_MAXIMIZE: WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MAXIMIZE); return 0;
        case SC_RESTORE: WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_RESTORE); return 0;
        case SC_HIDE: WinShowWindow(hwnd, FALSE); return 0;
        case SC_MOVE: return track_frame(hwnd, TF_MOVE);
        case SC_SIZE: return track_frame(hwnd, TF_RIGHT | TF_BOTTOM);
        case SC_APPMENU:
            // The action bar from the keyboard: its first item selected, nothing opened yet.
            if (HWND menu = WinWindowFromID(hwnd, FID_MENU)) WinSendMsg(menu, MM_STARTMENUMODE, MPFROMSHORT(FALSE), 0);
            return 0;
        default: return 0;
        }
    }
    case WM_CHAR: {
        // mp1 holds the KC_* flags in its low half; mp2 holds the character in its low half and
        // the virtual key in its high half, which is why the tests below read different halves.
        USHORT fs = SHORT1FROMMP(mp1);
        // Key-up is excluded so that one press gives one close. It goes out as SC_CLOSE and so
        // follows the same path as the system menu's command.
        if ((fs & KC_VIRTUALKEY) && (fs & KC_ALT) && !(fs & KC_KEYUP) && SHORT2FROMMP(mp2) == VK_F4) {
            WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
            return TRUE;
        }
        // Enter that no control kept presses the frame's default button, as in a dialog; a
        // focused push button takes Enter itself.
        bool enter = ((fs & KC_VIRTUALKEY) && (SHORT2FROMMP(mp2) == VK_NEWLINE || SHORT2FROMMP(mp2) == VK_ENTER)) ||
                     ((fs & KC_CHAR) && SHORT1FROMMP(mp2) == '\r');
        // If there is no default button the key is not consumed; it runs on to WinDefWindowProc,
        // which offers it to the owner.
        if (enter && !(fs & (KC_KEYUP | KC_ALT | KC_CTRL))) {
            if (HWND def = pm_default_button(hwnd)) {
                WinSendMsg(def, BM_CLICK, 0, 0);
                return TRUE;
            }
        }
        // Tab that no control kept moves the focus through the frame's controls, in a plain
        // frame as in a dialog.
        if ((fs & KC_VIRTUALKEY) && !(fs & (KC_KEYUP | KC_ALT)) && (SHORT2FROMMP(mp2) == VK_TAB || SHORT2FROMMP(mp2) == VK_BACKTAB)) {
            // Shift+Tab may come as VK_BACKTAB or as VK_TAB with the shift flag; both walk
            // backwards.
            bool back = SHORT2FROMMP(mp2) == VK_BACKTAB || (fs & KC_SHIFT);
            // If the focus is on none of the frame's items, the walk starts at its first or last
            // one. A frame without items yields 0: the focus stays, yet the key still counts as
            // used.
            if (HWND next = WinEnumDlgItem(hwnd, WinQueryFocus(HWND_DESKTOP), back ? EDI_PREVTABITEM : EDI_NEXTTABITEM))
                WinSetFocus(HWND_DESKTOP, next);
            return TRUE;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_DESTROY:
        accel_frame_destroyed(hwnd);
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_TRANSLATEACCEL:
        // Frames nest (boxes are frames too): what this one does not take goes on up.
        if (frame_translate_accel(hwnd, static_cast<PQMSG>(PVOIDFROMMP(mp1)))) return TRUE;
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_QUERYTRACKINFO: {
        auto* ti = static_cast<TRACKINFO*>(PVOIDFROMMP(mp2));
        if (!ti) return FALSE;
        SWP p;
        WinQueryWindowPos(hwnd, &p);
        LONG b = std::max<LONG>(border_width(WinQueryWindowULong(hwnd, QWL_STYLE)), 1);
        SIZEL sz = screen_size();
        ti->cxBorder = ti->cyBorder = b;
        ti->cxGrid = ti->cyGrid = 1;
        ti->cxKeyboard = ti->cyKeyboard = 8;
        // In the parent's coordinates, the same ones track_frame hands to WinSetWindowPos.
        ti->rclTrack = RECTL{p.x, p.y, p.x + p.cx, p.y + p.cy};
        ti->rclBoundary = RECTL{-32767, -32767, 32767, 32767};
        // Leaves room for three title bar heights across and one up inside the border: with b = 4
        // and a title height of 20 the least size is 68 by 28.
        ti->ptlMinTrackSize = POINTL{2 * b + 3 * WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR),
                                     2 * b + WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR)};
        // Twice the screen, or the present size if that is larger, so that an oversized frame is
        // not above its own limit when tracking begins.
        ti->ptlMaxTrackSize = POINTL{std::max<LONG>(sz.cx * 2, p.cx), std::max<LONG>(sz.cy * 2, p.cy)};
        ti->fs = LONGFROMMP(mp1);
        return TRUE;
    }
    case WM_TRACKFRAME: return track_frame(hwnd, LONGFROMMP(mp1));
    case WM_BUTTON1DBLCLK:
        // An icon opens again on a double click, as its title bar would.
        if (!(WinQueryWindowULong(hwnd, QWL_STYLE) & WS_MINIMIZED)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
        WinPostMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), MPFROM2SHORT(CMDSRC_OTHER, TRUE));
        return TRUE;
    case WM_BUTTON1DOWN: {
        // The casts to SHORT restore the sign, as a position left of or below the frame is
        // negative and would otherwise read as a large number.
        POINTL p{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
        ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
        // A minimised or maximised frame has its size set by that state, so its border does not
        // start sizing. The press is consumed either way.
        if ((style & FS_SIZEBORDER) && !(style & (WS_MINIMIZED | WS_MAXIMIZED))) {
            if (ULONG e = edges_at(hwnd, p)) return track_frame(hwnd, e);
        }
        return TRUE;
    }
    // Converts the rectangle in place, by the same strips frame_format takes off. It measures the
    // controls that exist now, so adding or removing one changes the result.
    case WM_CALCFRAMERECT: {
        auto* r = static_cast<RECTL*>(PVOIDFROMMP(mp1));
        if (!r) return FALSE;
        State& s = wm();
        LONG b, th = 0, mh = 0, vw = 0, hh = 0;
        {
            Lock lk(s.mu);
            Window* f = find(hwnd);
            if (!f) return FALSE;
            b = border_width(f->style);
            if (child_with_id(f, FID_TITLEBAR) || child_with_id(f, FID_SYSMENU) || child_with_id(f, FID_MINMAX))
                th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
            if (child_with_id(f, FID_MENU)) mh = WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
            if (child_with_id(f, FID_VERTSCROLL)) vw = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
            if (child_with_id(f, FID_HORZSCROLL)) hh = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
        }
        // For b = 4, title and menu 20 high and bars 16 thick, the frame (0, 0)-(300, 200) gives
        // the client (4, 20)-(280, 156), and the opposite sign leads back. Nothing is clamped,
        // which keeps the two directions exact inverses.
        LONG sgn = mp2 ? 1 : -1;  // TRUE: frame to client
        r->xLeft += sgn * b;
        r->yBottom += sgn * (b + hh);
        r->xRight -= sgn * (b + vw);
        r->yTop -= sgn * (b + th + mh);
        return TRUE;
    }
    case WM_QUERYFRAMECTLCOUNT: {
        ULONG n = 0;
        for (ULONG id : {FID_SYSMENU, FID_TITLEBAR, FID_MINMAX, FID_MENU, FID_VERTSCROLL, FID_HORZSCROLL})
            if (WinWindowFromID(hwnd, id)) ++n;
        return n;
    }
    case WM_SETICON: {
        State& s = wm();
        {
            Lock lk(s.mu);
            if (Window* f = find(hwnd)) f->icon = static_cast<HPOINTER>(mp1);
        }
        if (HWND sys = WinWindowFromID(hwnd, FID_SYSMENU)) WinInvalidateRect(sys, nullptr, FALSE);
        return TRUE;
    }
    case WM_QUERYICON: {
        State& s = wm();
        Lock lk(s.mu);
        Window* f = find(hwnd);
        // Zero, for no icon set or an unknown window, makes paint_minimized use the system icon.
        return f ? f->icon : 0;
    }
    default:
        // A frame without a client, such as a plain container, lets these fall to the default
        // procedure, which sends WM_HELP on to the owner.
        if (forwards_to_client(msg)) {
            if (HWND client = client_of(hwnd)) return WinSendMsg(client, msg, mp1, mp2);
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm

// Builds the frame, then its client, then lays both out, and only then applies the size state and
// shows the result. Returns 0 if either window cannot be created.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flClientStyle, HMODULE, ULONG, HWND* phwndClient) {
    if (phwndClient) *phwndClient = 0;
    ULONG fl = pflCreateFlags ? *pflCreateFlags : 0;
    // Held back so the frame does not appear half built; the same bits of flStyle are acted on at
    // the end.
    ULONG style = flStyle & ~(WS_VISIBLE | WS_MINIMIZED | WS_MAXIMIZED);
    if (fl & FCF_BORDER) style |= FS_BORDER;
    if (fl & FCF_DLGBORDER) style |= FS_DLGBORDER;
    if (fl & FCF_SIZEBORDER) style |= FS_SIZEBORDER;
    if (fl & FCF_TASKLIST) style |= FS_TASKLIST;
    if (fl & FCF_NOBYTEALIGN) style |= FS_NOBYTEALIGN;
    if (fl & FCF_SHELLPOSITION) style |= FS_SHELLPOSITION;
    if (fl & FCF_SYSMODAL) style |= FS_SYSMODAL;
    // Reaches frame_proc as mp1 of WM_CREATE, where the flags decide which controls are made.
    FRAMECDATA fcd{sizeof(FRAMECDATA), fl, 0, 0};
    LONG x = 0, y = 0, cx = 0, cy = 0;
    if (fl & FCF_SHELLPOSITION) {
        // The shell cascades new windows down from the top left.
        static int cascade = 0;
        SIZEL sz = screen_size();
        cx = sz.cx * 5 / 8;
        cy = sz.cy * 5 / 8;
        // Eight places 24 apart, then from the start again. y counts from the bottom, so each step
        // lowers it: on a 1024 by 768 screen the windows are 640 by 480, the first at (32, 256),
        // the second at (56, 232). Without FCF_SHELLPOSITION the frame starts with zero size.
        int step = (cascade++ % 8) * 24;
        x = 32 + step;
        y = sz.cy - cy - 32 - step;
    }
    HWND frame = WinCreateWindow(hwndParent, WC_FRAME, pszTitle, style, x, y, cx, cy, 0, HWND_TOP, 0, &fcd, nullptr);
    if (!frame) return 0;
    HWND client = 0;
    if (pszClientClass && *pszClientClass) {
        // Created with WS_VISIBLE whatever the caller passed, so that showing the frame is enough
        // to show the client too.
        client = WinCreateWindow(frame, pszClientClass, nullptr, flClientStyle | WS_VISIBLE, 0, 0, 0, 0, frame,
                                 HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
        if (!client) {
            // Removes the frame and the controls made with it; *phwndClient is still the 0 written
            // on entry.
            WinDestroyWindow(frame);
            return 0;
        }
    }
    // Called directly because the client did not exist when the frame was created and still has no
    // size.
    frame_format(frame);
    if (fl & FCF_TASKLIST) {
        SWCNTRL sw{};
        sw.hwnd = frame;
        sw.uchVisibility = (flStyle & WS_VISIBLE) ? SWL_VISIBLE : SWL_INVISIBLE;
        sw.fbJump = SWL_JUMPABLE;
        std::strncpy(sw.szSwtitle, pszTitle ? pszTitle : "", MAXNAMEL);
        WinAddSwitchEntry(&sw);
    }
    // Done before the frame is shown, so it first appears in its final state. Maximised wins if
    // both bits are set.
    if (flStyle & WS_MAXIMIZED) {
        WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
    } else if (flStyle & WS_MINIMIZED) {
        WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_MINIMIZE);
    }
    if (flStyle & WS_VISIBLE) WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE);
    // Filled in last: while the client handles its creation, sizing and activation messages, the
    // caller's variable still holds 0.
    if (phwndClient) *phwndClient = client;
    return frame;
}

// Goes through the window procedure, so a subclassed frame can answer with its own measures. The
// result replaces *prcl; fClient nonzero turns a frame rectangle into a client one, zero the
// reverse.
BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient) {
    return WinSendMsg(hwndFrame, WM_CALCFRAMERECT, MPFROMP(prcl), MPFROMLONG(fClient ? 1 : 0)) ? TRUE : FALSE;
}
