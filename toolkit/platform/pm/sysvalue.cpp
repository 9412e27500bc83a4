// System values: the screen's size and the sizes of the standard window parts.
#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/pm/wm.h"

// Answers queries for system metrics from a single switch. Screen dimensions are read from
// screen_size() on each call, while the other values are constants, and the window argument is
// ignored. The title bar code takes its double-click time from here.
LONG WinQuerySysValue(HWND, LONG sv) {
    switch (sv) {
    case SV_CXSCREEN:
    case SV_CXFULLSCREEN: return screen_size().cx;
    case SV_CYSCREEN: return screen_size().cy;
    // The height left under one title bar, the 22 of SV_CYTITLEBAR: a screen 768 high gives 746.
    case SV_CYFULLSCREEN: return screen_size().cy - 22;
    case SV_SWAPBUTTON: return 0;
    // In milliseconds: the system-menu button passes it to WinStartTimer, so its menu opens half a
    // second after a single press.
    case SV_DBLCLKTIME: return 500;
    case SV_CXDBLCLK:
    case SV_CYDBLCLK: return 4;
    case SV_CXSIZEBORDER:
    case SV_CYSIZEBORDER: return 4;
    case SV_CXBORDER:
    case SV_CYBORDER: return 1;
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME: return 3;
    case SV_CYTITLEBAR: return 22;
    case SV_CXVSCROLL:
    case SV_CYHSCROLL: return 16;
    case SV_CYVSCROLLARROW:
    case SV_CXHSCROLLARROW:
    case SV_CXVSCROLLARROW:
    case SV_CYHSCROLLARROW: return 16;
    case SV_CYVSLIDER:
    case SV_CXHSLIDER: return 16;
    case SV_CXMINMAXBUTTON:
    case SV_CYMINMAXBUTTON: return 20;
    case SV_CYMENU: return 22;
    case SV_CXICON:
    case SV_CYICON: return 32;
    case SV_CXPOINTER:
    case SV_CYPOINTER: return 32;
    case SV_CMOUSEBUTTONS: return 3;
    case SV_MOUSEPRESENT: return 1;
    case SV_CTIMERS: return 1000;
    case SV_CURSORRATE: return 530;
    case SV_FIRSTSCROLLRATE: return 200;
    case SV_SCROLLRATE: return 50;
    case SV_CXMINMAXSPACE: return 160;
    case SV_CYMINMAXSPACE: return 30;
    case SV_CXMOTIONSTART:
    case SV_CYMOTIONSTART: return 4;
    case SV_DEBUG: return 0;
    case SV_ALARM: return 1;
    // An unknown index gives 0, which a caller cannot tell from a real 0 such as SV_SWAPBUTTON's.
    default: return 0;
    }
}

BOOL WinAlarm(HWND, ULONG) { return TRUE; }
