// The title bar ("#9") and the two small frame controls beside it: the system-menu button
// (FID_SYSMENU: a click opens the window menu, a double click closes) and the minimise / maximise / close buttons
// (FID_MINMAX). Pressing the title bar moves its frame; a double click maximises it.
#include <cstring>

#include "toolkit/platform/gpi/gpi.h"
#include "toolkit/platform/pm/controls/controls.h"
#include "toolkit/platform/pm/controls/look.h"
#include "toolkit/platform/pm/wm.h"

namespace pm {

extern const char kSysMenuClass[] = "PM.SysMenu";
extern const char kMinMaxClass[] = "PM.MinMax";

namespace {

constexpr LONG kTitlePad = 4;  // between the title text and the ends of its bar

HWND frame_of(HWND h) { return WinQueryWindow(h, QW_PARENT); }

void syscommand(HWND h, USHORT sc) {
    WinPostMsg(frame_of(h), WM_SYSCOMMAND, MPFROMSHORT(sc), MPFROM2SHORT(CMDSRC_OTHER, TRUE));
}

// The buttons of FID_MINMAX, left to right, as system commands.
std::vector<USHORT> minmax_buttons(HWND h) {
    HWND frame = frame_of(h);
    ULONG fl = 0, style = WinQueryWindowULong(frame, QWL_STYLE);
    {
        State& s = wm();
        Lock lk(s.mu);
        if (Window* f = find(frame)) fl = f->frame_flags;
    }
    std::vector<USHORT> b;
    if (fl & FCF_HIDEBUTTON) b.push_back(SC_HIDE);
    else if (fl & FCF_MINBUTTON) b.push_back((style & WS_MINIMIZED) ? SC_RESTORE : SC_MINIMIZE);
    if (fl & FCF_MAXBUTTON) b.push_back((style & WS_MAXIMIZED) ? SC_RESTORE : SC_MAXIMIZE);
    if (fl & FCF_CLOSEBUTTON) b.push_back(SC_CLOSE);
    return b;
}

void draw_glyph(HPS hps, const RECTL& r, USHORT sc) {
    LONG cx = (r.xLeft + r.xRight) / 2, cy = (r.yBottom + r.yTop) / 2;
    LONG d = (r.yTop - r.yBottom) / 4;
    GpiSetColor(hps, ctl::look::kDark);  // the space is in RGB colours
    POINTL a, b;
    switch (sc) {
    case SC_MINIMIZE:
    case SC_HIDE:
        a = {cx - d, cy - d};
        b = {cx + d, cy - d + 1};
        GpiMove(hps, &a);
        GpiBox(hps, DRO_FILL, &b, 0, 0);
        break;
    case SC_MAXIMIZE:
        a = {cx - d, cy - d};
        b = {cx + d, cy + d};
        GpiMove(hps, &a);
        GpiBox(hps, DRO_OUTLINE, &b, 0, 0);
        break;
    case SC_RESTORE:
        a = {cx - d / 2, cy - d / 2};
        b = {cx + d / 2, cy + d / 2};
        GpiMove(hps, &a);
        GpiBox(hps, DRO_OUTLINE, &b, 0, 0);
        break;
    case SC_CLOSE:
        a = {cx - d, cy - d};
        b = {cx + d, cy + d};
        GpiMove(hps, &a);
        GpiLine(hps, &b);
        a = {cx - d, cy + d};
        b = {cx + d, cy - d};
        GpiMove(hps, &a);
        GpiLine(hps, &b);
        break;
    default: break;
    }
}

// The window menu: the system commands, those that do nothing now greyed. The menu comes
// from the controls ("#4"); without them the button only closes on a double click.
void open_window_menu(HWND sys) {
    HWND frame = frame_of(sys);
    ULONG style = WinQueryWindowULong(frame, QWL_STYLE);
    ULONG fl = 0;
    {
        State& s = wm();
        Lock lk(s.mu);
        if (Window* f = find(frame)) fl = f->frame_flags;
    }
    HWND menu = WinCreateWindow(HWND_OBJECT, WC_MENU, "", WS_VISIBLE, 0, 0, 2000, 1000, sys, HWND_TOP, 0, nullptr, nullptr);
    if (!menu) return;
    bool normal = !(style & (WS_MINIMIZED | WS_MAXIMIZED));
    struct Item {
        USHORT id;
        const char* text;
        bool enabled;
    } items[] = {
        {SC_RESTORE, "Restore", !normal},
        {SC_MOVE, "Move", !(style & WS_MAXIMIZED)},
        {SC_SIZE, "Size", normal && (style & FS_SIZEBORDER)},
        {SC_MINIMIZE, "Minimize", !(style & WS_MINIMIZED) && (fl & FCF_MINBUTTON)},
        {SC_MAXIMIZE, "Maximize", !(style & WS_MAXIMIZED) && (fl & FCF_MAXBUTTON)},
        {0, nullptr, true},
        {SC_CLOSE, "Close", true},
    };
    for (const Item& it : items) {
        MENUITEM mi{};
        mi.iPosition = MIT_END;
        mi.afStyle = it.text ? MIS_TEXT : MIS_SEPARATOR;
        mi.afAttribute = it.enabled ? 0 : MIA_DISABLED;
        mi.id = it.id;
        WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(it.text ? it.text : ""));
    }
    WinSetWindowPtr(sys, 0, reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(menu)));
    POINTL below{0, 0};
    WinMapWindowPoints(sys, HWND_DESKTOP, &below, 1);
    if (!WinPopupMenu(HWND_DESKTOP, sys, menu, below.x, below.y, 0, PU_MOUSEBUTTON1 | PU_KEYBOARD | PU_HCONSTRAIN | PU_VCONSTRAIN)) {
        WinDestroyWindow(menu);
        WinSetWindowPtr(sys, 0, nullptr);
    }
}

// Posted to the button when its menu has ended, so that the menu goes once it is done.
constexpr ULONG kMenuDone = WM_USER;
constexpr ULONG kMenuTimer = 1;

// A frame button's face: raised like a push button, pressed in while the pointer holds it.
void button_face(HPS hps, const RECTL& r, bool pressed) {
    ctl::look::fill(hps, r, ctl::look::kFace);
    if (pressed) ctl::look::sunken(hps, r, 2);
    else ctl::look::raised(hps, r, 2);
}

// The title centred while it fits; in a narrow bar its first letters stay and the end is
// cut, as a reader looks for the start of a name.
void paint_title(HWND hwnd) {
    ctl::look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps) return;
    RECTL r = ctl::look::window_rect(hwnd);
    bool on = WinQueryWindowULong(hwnd, 0) != 0;
    // Inactive: dark text on the face colour, which reads as well as the active colours.
    ctl::look::fill(hps, r, on ? ctl::look::kHilite : ctl::look::kFace);
    char text[256] = {0};
    WinQueryWindowText(hwnd, sizeof text, text);
    RECTL t = ctl::look::rect(r.xLeft + kTitlePad, r.yBottom, r.xRight - kTitlePad, r.yTop);
    std::string shown = ctl::look::cut_to_width(hps, text, t.xRight - t.xLeft);
    ctl::look::text(hps, t, shown, on ? ctl::look::kHiliteText : ctl::look::kText, DT_CENTER | DT_VCENTER);
}

}  // namespace

MRESULT titlebar_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case TBM_SETHILITE:
        WinSetWindowULong(hwnd, 0, mp1 ? 1 : 0);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case TBM_QUERYHILITE: return WinQueryWindowULong(hwnd, 0);
    case WM_PAINT:
        paint_title(hwnd);
        return 0;
    case WM_SETWINDOWPARAMS: {
        MRESULT r = WinDefWindowProc(hwnd, msg, mp1, mp2);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_BUTTON1DOWN:
        if (!(WinQueryWindowULong(frame_of(hwnd), QWL_STYLE) & WS_MAXIMIZED))
            WinSendMsg(frame_of(hwnd), WM_TRACKFRAME, MPFROMLONG(TF_MOVE), 0);
        return TRUE;
    case WM_BUTTON1DBLCLK: {
        HWND frame = frame_of(hwnd);
        ULONG style = WinQueryWindowULong(frame, QWL_STYLE);
        ULONG fl = 0;
        {
            State& s = wm();
            Lock lk(s.mu);
            if (Window* f = find(frame)) fl = f->frame_flags;
        }
        if (style & (WS_MAXIMIZED | WS_MINIMIZED)) syscommand(hwnd, SC_RESTORE);
        else if (fl & FCF_MAXBUTTON) syscommand(hwnd, SC_MAXIMIZE);
        return TRUE;
    }
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT sysmenu_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: {
        ctl::look::Paint p(hwnd);
        HPS hps = p.hps();
        if (!hps) return 0;
        RECTL r = ctl::look::window_rect(hwnd);
        bool open = WinQueryWindowPtr(hwnd, 0) != nullptr;  // its menu is up
        button_face(hps, r, open);
        LONG shift = open ? 1 : 0;
        HPOINTER icon = static_cast<HPOINTER>(WinSendMsg(frame_of(hwnd), WM_QUERYICON, 0, 0));
        if (icon) {
            WinStretchPointer(hps, r.xLeft + 3 + shift, r.yBottom + 3 - shift, r.xRight - r.xLeft - 6, r.yTop - r.yBottom - 6, icon,
                              DP_NORMAL);
        } else {
            LONG cy = (r.yBottom + r.yTop) / 2 - shift;
            ctl::look::fill(hps, ctl::look::rect(r.xLeft + 5 + shift, cy - 1, r.xRight - 5 + shift, cy + 2), ctl::look::kDark);
        }
        return 0;
    }
    case WM_BUTTON1DBLCLK:
        WinStopTimer(0, hwnd, kMenuTimer);
        syscommand(hwnd, SC_CLOSE);
        return TRUE;
    case WM_BUTTON1DOWN:
        // The menu waits out the double-click time: a second press closes instead.
        if (!WinQueryWindowPtr(hwnd, 0))
            WinStartTimer(0, hwnd, kMenuTimer, static_cast<ULONG>(WinQuerySysValue(HWND_DESKTOP, SV_DBLCLKTIME)));
        return TRUE;
    case WM_TIMER:
        if (mp1 != kMenuTimer) return 0;
        WinStopTimer(0, hwnd, kMenuTimer);
        if (!WinQueryWindowPtr(hwnd, 0)) open_window_menu(hwnd);
        return 0;
    case WM_COMMAND:
        // A choice from the window menu is a system command of the frame.
        WinPostMsg(frame_of(hwnd), WM_SYSCOMMAND, MPFROMSHORT(SHORT1FROMMP(mp1)), MPFROM2SHORT(CMDSRC_MENU, TRUE));
        return 0;
    case WM_MENUEND:
        WinPostMsg(hwnd, kMenuDone, 0, 0);
        return 0;
    case kMenuDone:
        if (HWND menu = static_cast<HWND>(reinterpret_cast<std::uintptr_t>(WinQueryWindowPtr(hwnd, 0)))) {
            WinSetWindowPtr(hwnd, 0, nullptr);
            WinDestroyWindow(menu);
        }
        return 0;
    case WM_DESTROY:
        if (HWND menu = static_cast<HWND>(reinterpret_cast<std::uintptr_t>(WinQueryWindowPtr(hwnd, 0)))) WinDestroyWindow(menu);
        return 0;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The button of FID_MINMAX under x, or -1.
int minmax_button_at(HWND hwnd, LONG x, LONG y, size_t count) {
    RECTL r = ctl::look::window_rect(hwnd);
    if (count == 0 || x < 0 || y < 0 || x >= r.xRight || y >= r.yTop) return -1;
    LONG w = std::max<LONG>(1, r.xRight / static_cast<LONG>(count));
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(x / w), count - 1));
}

// Window word 0 of FID_MINMAX: the pressed button plus one, 0 when none is.
void set_pressed(HWND hwnd, int index) {
    if (WinQueryWindowULong(hwnd, 0) == static_cast<ULONG>(index + 1)) return;
    WinSetWindowULong(hwnd, 0, static_cast<ULONG>(index + 1));
    WinInvalidateRect(hwnd, nullptr, FALSE);
}

MRESULT minmax_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_PAINT: {
        ctl::look::Paint p(hwnd);
        HPS hps = p.hps();
        if (!hps) return 0;
        RECTL r = ctl::look::window_rect(hwnd);
        auto buttons = minmax_buttons(hwnd);
        LONG w = buttons.empty() ? 0 : (r.xRight - r.xLeft) / static_cast<LONG>(buttons.size());
        ULONG pressed = WinQueryWindowULong(hwnd, 0);
        for (size_t i = 0; i < buttons.size(); ++i) {
            RECTL b{r.xLeft + static_cast<LONG>(i) * w, r.yBottom, r.xLeft + static_cast<LONG>(i + 1) * w, r.yTop};
            bool down = pressed == i + 1;
            button_face(hps, b, down);
            draw_glyph(hps, down ? ctl::look::rect(b.xLeft + 1, b.yBottom - 1, b.xRight + 1, b.yTop - 1) : b, buttons[i]);
        }
        return 0;
    }
    case WM_BUTTON1DOWN: {
        WinSetCapture(HWND_DESKTOP, hwnd);
        auto buttons = minmax_buttons(hwnd);
        set_pressed(hwnd, minmax_button_at(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1)),
                                           buttons.size()));
        return TRUE;
    }
    case WM_BUTTON1UP: {
        WinSetCapture(HWND_DESKTOP, 0);
        set_pressed(hwnd, -1);
        auto buttons = minmax_buttons(hwnd);
        int i = minmax_button_at(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1)), buttons.size());
        if (i >= 0) syscommand(hwnd, buttons[static_cast<size_t>(i)]);
        return TRUE;
    }
    case WM_WINDOWPOSCHANGED: WinInvalidateRect(hwnd, nullptr, FALSE); return WinDefWindowProc(hwnd, msg, mp1, mp2);
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

void register_frame_classes() {
    WinRegisterClass(0, WC_FRAME, frame_proc, CS_FRAME | CS_CLIPCHILDREN, 32);
    WinRegisterClass(0, WC_TITLEBAR, titlebar_proc, 0, 4);
    WinRegisterClass(0, kSysMenuClass, sysmenu_proc, 0, 4);
    WinRegisterClass(0, kMinMaxClass, minmax_proc, 0, 4);
}

}  // namespace pm
