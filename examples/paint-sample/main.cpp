// paint-sample: one frame window whose client paints shapes, a bitmap, an icon and text.
// A click with the first button toggles the lamp (the square at the top right) between red
// and green and counts; typed characters appear on the last line. Each click and key is
// also reported on standard output and in the client's window text, so that scripts can
// follow along.
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/platform/platform.h"

namespace {

int clicks = 0;
std::string typed;

void paint(HWND hwnd) {
    RECTL upd;
    HPS hps = WinBeginPaint(hwnd, 0, &upd);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    LONG w = r.xRight, h = r.yTop;
    WinFillRect(hps, &r, CLR_PALEGRAY);

    // A filled box with an outline, an ellipse and a triangle.
    GpiSetColor(hps, CLR_BLUE);
    POINTL a{20, h - 120}, b{140, h - 40};
    GpiMove(hps, &a);
    GpiBox(hps, DRO_OUTLINEFILL, &b, 0, 0);
    GpiSetColor(hps, CLR_RED);
    POINTL c{230, h - 80};
    GpiMove(hps, &c);
    ARCPARAMS ap{60, 35, 0, 0};
    GpiSetArcParams(hps, &ap);
    GpiFullArc(hps, DRO_OUTLINEFILL, MAKEFIXED(1, 0));
    GpiSetColor(hps, CLR_DARKGREEN);
    POINTL t0{310, h - 120}, tri[] = {{390, h - 120}, {350, h - 40}, {310, h - 120}};
    GpiBeginArea(hps, BA_NOBOUNDARY | BA_ALTERNATE);
    GpiMove(hps, &t0);
    GpiPolyLine(hps, 3, tri);
    GpiEndArea(hps);

    // A fan of lines.
    GpiSetColor(hps, CLR_DARKBLUE);
    for (LONG i = 0; i <= 8; ++i) {
        POINTL from{20, 20}, to{20 + i * 15, 140 - i * 15};
        GpiMove(hps, &from);
        GpiLine(hps, &to);
    }

    // The compiled-in bitmap and icon.
    HBITMAP bmp = GpiLoadBitmap(hps, 0, 2001, 0, 0);
    POINTL at{180, 30};
    WinDrawBitmap(hps, bmp, nullptr, &at, 0, 0, DBM_NORMAL);
    GpiDeleteBitmap(bmp);
    HPOINTER icon = WinLoadPointer(HWND_DESKTOP, 0, 2000);
    WinDrawPointer(hps, 250, 30, icon, DP_NORMAL);
    WinDestroyPointer(icon);

    // The lamp and the texts.
    RECTL lamp{w - 60, h - 60, w - 20, h - 20};
    WinFillRect(hps, &lamp, clicks % 2 ? CLR_GREEN : CLR_RED);
    WinDrawBorder(hps, &lamp, 1, 1, CLR_BLACK, CLR_BLACK, DB_STANDARD);
    RECTL line{10, h - 170, w - 10, h - 140};
    WinDrawText(hps, -1, "Hello from ~Trellis", &line, CLR_BLACK, CLR_PALEGRAY, DT_CENTER | DT_VCENTER | DT_MNEMONIC);
    char count[64];
    std::snprintf(count, sizeof count, "Clicks: %d", clicks);
    RECTL cl{10, h - 200, w - 10, h - 172};
    WinDrawText(hps, -1, count, &cl, CLR_DARKRED, CLR_PALEGRAY, DT_CENTER | DT_VCENTER);
    RECTL tl{300, 20, w - 10, 50};
    std::string shown = "Typed: " + typed;
    WinDrawText(hps, -1, shown.c_str(), &tl, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_VCENTER | DT_ERASERECT);
    WinEndPaint(hps);
}

// The client's window text mirrors what it shows, so that scripts can wait for it.
void set_status(HWND hwnd) {
    std::string s = "Clicks: " + std::to_string(clicks) + ", Typed: " + typed;
    WinSetWindowText(hwnd, s.c_str());
}

MRESULT client_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_PAINT:
            paint(hwnd);
            return 0;
        case WM_BUTTON1DOWN:
            ++clicks;
            std::printf("paint-sample: click %d at %d,%d\n", clicks, static_cast<short>(SHORT1FROMMP(mp1)),
                        static_cast<short>(SHORT2FROMMP(mp1)));
            std::fflush(stdout);
            set_status(hwnd);
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        case WM_CHAR: {
            ULONG flags = SHORT1FROMMP(mp1);
            USHORT ch = SHORT1FROMMP(mp2);
            if ((flags & KC_CHAR) && !(flags & KC_KEYUP) && ch >= 32 && ch < 256) {
                typed += static_cast<char>(ch);
                std::printf("paint-sample: typed %s\n", typed.c_str());
                std::fflush(stdout);
                set_status(hwnd);
                WinInvalidateRect(hwnd, nullptr, FALSE);
                return MRFROMLONG(TRUE);
            }
            break;
        }
        default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

int main() {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "PaintSample", client_proc, CS_SIZEREDRAW, 0);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "PaintSample", "Paint Sample", 0, 0, 0, &client);
    if (!frame) {
        std::fprintf(stderr, "paint-sample: cannot create the window\n");
        return 1;
    }
    WinSetWindowPos(frame, HWND_TOP, 100, 100, 480, 360, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    set_status(client);
    WinSetFocus(HWND_DESKTOP, client);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    std::printf("paint-sample: closed after %d clicks\n", clicks);
    return 0;
}
