// The desktop's tray: a strip in the bottom-right corner of the screen that shows the icons
// programs put there. Programs find it through a DDE initiate for "SystrayServer" / "TRAY",
// then post WM_USER + 1 (window, icon) to show an icon and WM_USER + 2 (window) to take it
// away. A click on an icon goes back to that window as the button message with 0x2000
// added, the pointer's desktop position in the first parameter. The strip is hidden while
// it holds no icon, so the desktop looks as before until someone uses it.
//
// The tray runs on a thread of its own, so that it answers and paints whatever the programs'
// threads are doing.
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/platform/gpi/gpi.h"
#include "toolkit/platform/pm/controls/look.h"
#include "toolkit/platform/pm/wm.h"

namespace pm {

namespace {

constexpr ULONG WM_TRAY_ADD = WM_USER + 1, WM_TRAY_REMOVE = WM_USER + 2;
constexpr ULONG kTrayEvent = 0x2000;
constexpr LONG kIcon = 16, kCell = 24, kPad = 3;
constexpr char kClass[] = "TrellisTray";

struct TrayIcon {
    HWND owner;
    HPOINTER icon;
};
// Only the tray's own thread touches the icons: its window procedure adds, removes and
// paints them. Per thread, so that a tray started afresh never shares them with the old one.
thread_local std::vector<TrayIcon> g_icons;

// Icons of windows that have gone since: nobody is left to take them away.
void drop_orphans() {
    std::erase_if(g_icons, [](const TrayIcon& t) { return !WinIsWindow(0, t.owner); });
}

// Sized for its icons at the desktop's bottom-right corner, on top; hidden when empty.
void arrange(HWND tray) {
    drop_orphans();
    if (g_icons.empty()) {
        WinShowWindow(tray, FALSE);
        return;
    }
    LONG w = 2 * kPad + static_cast<LONG>(g_icons.size()) * kCell, h = 2 * kPad + kCell;
    LONG sw = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
    WinSetWindowPos(tray, HWND_TOP, std::max<LONG>(0, sw - w), 0, w, h, SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
    WinInvalidateRect(tray, nullptr, FALSE);
}

void paint(HWND tray) {
    ctl::look::Paint p(tray);
    HPS hps = p.hps();
    if (!hps) return;
    RECTL r = ctl::look::window_rect(tray);
    ctl::look::fill(hps, r, ctl::look::kFace);
    ctl::look::raised(hps, r);
    for (size_t i = 0; i < g_icons.size(); ++i) {
        LONG x = kPad + static_cast<LONG>(i) * kCell + (kCell - kIcon) / 2, y = kPad + (kCell - kIcon) / 2;
        WinStretchPointer(hps, x, y, kIcon, kIcon, g_icons[i].icon, DP_NORMAL);
    }
}

// The icon under a point of the tray window, or null.
const TrayIcon* icon_at(MPARAM mp1) {
    LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)) - kPad;
    if (x < 0) return nullptr;
    size_t i = static_cast<size_t>(x / kCell);
    return i < g_icons.size() ? &g_icons[i] : nullptr;
}

// The toolkit knows presses and releases; a double click is a second press to it.
ULONG press_or_release(ULONG msg) {
    switch (msg) {
    case WM_BUTTON1DBLCLK: return WM_BUTTON1DOWN;
    case WM_BUTTON2DBLCLK: return WM_BUTTON2DOWN;
    case WM_BUTTON3DBLCLK: return WM_BUTTON3DOWN;
    default: return msg;
    }
}

MRESULT tray_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_DDE_INITIATE: {
        const auto* d = static_cast<const DDEINIT*>(PVOIDFROMMP(mp2));
        if (d && d->pszAppName && d->pszTopic && std::strcmp(d->pszAppName, "SystrayServer") == 0 &&
            std::strcmp(d->pszTopic, "TRAY") == 0)
            WinDdeRespond(HWNDFROMMP(mp1), hwnd, d->pszAppName, d->pszTopic, nullptr);
        return MRFROMLONG(TRUE);
    }
    case WM_TRAY_ADD: {
        HWND owner = HWNDFROMMP(mp1);
        auto icon = static_cast<HPOINTER>(LONGFROMMP(mp2));
        if (!WinIsWindow(0, owner)) return 0;
        // One icon per window: showing another replaces it.
        bool found = false;
        for (TrayIcon& t : g_icons)
            if (t.owner == owner) t.icon = icon, found = true;
        if (!found) g_icons.push_back(TrayIcon{owner, icon});
        arrange(hwnd);
        return MRFROMLONG(TRUE);
    }
    case WM_TRAY_REMOVE:
        std::erase_if(g_icons, [owner = HWNDFROMMP(mp1)](const TrayIcon& t) { return t.owner == owner; });
        arrange(hwnd);
        return MRFROMLONG(TRUE);
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(FALSE);
    case WM_BUTTON1DOWN: case WM_BUTTON1UP: case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DOWN: case WM_BUTTON2UP: case WM_BUTTON2DBLCLK:
    case WM_BUTTON3DOWN: case WM_BUTTON3UP: case WM_BUTTON3DBLCLK: {
        const TrayIcon* t = icon_at(mp1);
        if (!t) return MRFROMLONG(TRUE);
        if (!WinIsWindow(0, t->owner)) {
            arrange(hwnd);
            return MRFROMLONG(TRUE);
        }
        POINTL at{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &at, 1);
        WinPostMsg(t->owner, press_or_release(msg) | kTrayEvent,
                   MPFROM2SHORT(static_cast<USHORT>(at.x), static_cast<USHORT>(at.y)), mp2);
        return MRFROMLONG(TRUE);
    }
    case WM_CONTEXTMENU:
        return MRFROMLONG(TRUE);
    case WM_DESTROY:
        g_icons.clear();
        break;
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The running tray's queue, so that a window manager started afresh (tests) ends the old one.
std::mutex g_mu;
HMQ g_queue = 0;

void run(std::mutex* mu, std::condition_variable* cv, bool* ready) {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (hmq && WinRegisterClass(hab, kClass, tray_proc, CS_SIZEREDRAW, 0))
        WinCreateWindow(HWND_DESKTOP, kClass, "", 0, 0, 0, 0, 0, 0, HWND_BOTTOM, 0, nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lk(g_mu);
        g_queue = hmq;
    }
    {
        // Told under the lock: the starter's lock and condition are gone once it sees `ready`.
        std::lock_guard<std::mutex> lk(*mu);
        *ready = true;
        cv->notify_all();
    }
    if (!hmq) return;
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
    g_icons.clear();
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

}  // namespace

// Called by the first WinInitialize of a window manager; TRELLIS_TRAY=0 leaves the desktop
// without a tray, as a system without a tray server is.
void tray_start() {
    const char* v = std::getenv("TRELLIS_TRAY");
    if (v && std::strcmp(v, "0") == 0) return;
    {
        std::lock_guard<std::mutex> lk(g_mu);
        if (g_queue) WinPostQueueMsg(g_queue, WM_QUIT, 0, 0);
        g_queue = 0;
    }
    // Programs look for the tray right after starting: it is there before this returns.
    std::mutex mu;
    std::condition_variable cv;
    bool ready = false;
    std::thread(run, &mu, &cv, &ready).detach();
    std::unique_lock<std::mutex> lk(mu);
    cv.wait(lk, [&] { return ready; });
}

}  // namespace pm
