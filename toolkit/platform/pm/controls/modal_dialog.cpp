// The frame, client and modal loop shared by the message box and the file dialog.
#include "toolkit/platform/pm/controls/modal_dialog.h"
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>
#include <vector>

namespace ctl {
namespace {

// Runs modal dialogs on the calling thread. create_modal_dialog builds a hidden frame and client
// of the class that register_dialog_frame registers, enters both in g_dialogs and subclasses the
// frame; the caller then adds its controls and a handler. run_modal_dialog shows the frame and
// dispatches messages until the handler sets done, then unregisters and destroys the windows. The
// maps hold the address of the caller's ModalDialog, so that object must not move or die between
// the two calls.
constexpr const char kClientClass[] = "TrellisSystemDialog";

// Guards both maps. It is held for lookups and updates only and released before a handler or a
// window call runs, because those can re-enter the procedures here and a std::mutex cannot be
// locked twice by one thread.
std::mutex g_mutex;
std::unordered_map<HWND, ModalDialog*> g_dialogs;  // client and frame to their dialog
std::unordered_map<HWND, PFNWP> g_frame_procs;

ModalDialog* dialog_of(HWND hwnd) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_dialogs.find(hwnd);
    return it == g_dialogs.end() ? nullptr : it->second;
}

// Messages that arrive before create_modal_dialog has entered the client in the map, such as those
// sent during its creation, find no dialog and get the default treatment.
MRESULT dialog_client_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ModalDialog* d = dialog_of(hwnd);
    if (d && d->handler) {
        MRESULT r = 0;
        if (d->handler(msg, mp1, mp2, &r)) return r;
    }
    switch (msg) {
    case WM_PAINT: {
        look::Paint p(hwnd);
        if (p.hps()) look::fill(p.hps(), look::window_rect(hwnd), look::colors_of(hwnd, look::kText, look::kFace).back);
        return 0;
    }
    case WM_ERASEBACKGROUND: return FALSE;
    default: break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The frame of a dialog that must stay where it is refuses to be moved.
MRESULT dialog_frame_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP old = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_frame_procs.find(hwnd);
        if (it != g_frame_procs.end()) old = it->second;
    }
    ModalDialog* d = dialog_of(hwnd);
    // A move can start from the title bar (WM_TRACKFRAME) or from the system menu (SC_MOVE), so
    // both are stopped.
    if (d && !d->moveable) {
        if (msg == WM_TRACKFRAME) return FALSE;
        if (msg == WM_SYSCOMMAND && SHORT1FROMMP(mp1) == SC_MOVE) return 0;
    }
    // The old procedure was copied out above, so the frame still gets its WM_DESTROY after the
    // entry is gone.
    if (msg == WM_DESTROY) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_frame_procs.erase(hwnd);
    }
    return old ? old(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void register_dialog_frame(HAB hab) { WinRegisterClass(hab, kClientClass, dialog_client_proc, CS_SIZEREDRAW | CS_CLIPCHILDREN, 4); }

bool create_modal_dialog(ModalDialog& d, HWND owner, const char* title, LONG cx, LONG cy) {
    // The desktop and the object window cannot be disabled or centred on, so they count as no
    // owner.
    d.owner = (owner == HWND_DESKTOP || owner == HWND_OBJECT) ? 0 : owner;
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER | FCF_CLOSEBUTTON;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kClientClass, title ? title : "", 0, 0, 0, &client);
    if (!frame || !client) return false;
    if (d.owner) WinSetOwner(frame, d.owner);
    d.frame = frame;
    d.client = client;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_dialogs[client] = &d;
        g_dialogs[frame] = &d;
    }
    PFNWP old = WinSubclassWindow(frame, dialog_frame_proc);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_frame_procs[frame] = old;
    }
    RECTL r{0, 0, cx, cy};
    // FALSE turns the client rectangle into the frame rectangle around it, so cx and cy stay the
    // size of the client.
    WinCalcFrameRect(frame, &r, FALSE);
    LONG fw = r.xRight - r.xLeft, fh = r.yTop - r.yBottom;
    LONG sw = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), sh = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    LONG x = (sw - fw) / 2, y = (sh - fh) / 2;
    if (d.owner) {
        SWP o{};
        // The owner may be a child window, whose position is relative to its parent, so the climb
        // ends at the window directly on the desktop.
        HWND top = d.owner;
        while (WinQueryWindow(top, QW_PARENT) != HWND_DESKTOP && WinQueryWindow(top, QW_PARENT)) top = WinQueryWindow(top, QW_PARENT);
        if (WinQueryWindowPos(top, &o) && o.cx > 0) x = o.x + (o.cx - fw) / 2, y = o.y + (o.cy - fh) / 2;
    }
    // The inner max keeps the upper bound from going below zero when the frame is larger than the
    // screen; std::clamp needs ordered bounds.
    x = std::clamp<LONG>(x, 0, std::max<LONG>(0, sw - fw));
    y = std::clamp<LONG>(y, 0, std::max<LONG>(0, sh - fh));
    WinSetWindowPos(frame, HWND_TOP, x, y, fw, fh, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
    return true;
}

ULONG run_modal_dialog(ModalDialog& d) {
    if (!d.frame) return 0;
    HAB hab = WinQueryAnchorBlock(d.frame);
    // An owner that was already disabled must stay so afterwards, hence the note of its state.
    bool owner_was_enabled = d.owner && WinIsWindowEnabled(d.owner);
    if (owner_was_enabled) WinEnableWindow(d.owner, FALSE);
    WinSetWindowPos(d.frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
    if (d.initial_focus) WinSetFocus(HWND_DESKTOP, d.initial_focus);
    QMSG q{};
    bool quit = false;
    while (!d.done) {
        if (!WinGetMsg(hab, &q, 0, 0, 0)) {
            quit = true;
            break;
        }
        WinDispatchMsg(hab, &q);
    }
    // The owner is enabled before the frame goes away, so that it can take the activation.
    if (owner_was_enabled) WinEnableWindow(d.owner, TRUE);
    {
        // Unregistering first keeps the messages of the destruction away from the handler.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_dialogs.erase(d.client);
        g_dialogs.erase(d.frame);
    }
    // The queue handle has to be read while the frame still exists.
    HMQ hmq = WinQueryWindowULong(d.frame, QWL_HMQ);
    WinDestroyWindow(d.frame);
    if (d.owner) WinSetActiveWindow(HWND_DESKTOP, d.owner);
    // The loop that asked to end must see its WM_QUIT too.
    if (quit && hmq) WinPostQueueMsg(hmq, WM_QUIT, q.mp1, q.mp2);
    return d.result;
}

void move_button_focus(HWND client, int step) {
    std::vector<HWND> buttons;
    HENUM e = WinBeginEnumWindows(client);
    for (HWND w; (w = WinGetNextWindow(e)) != 0;) {
        char cls[8] = {};
        WinQueryClassName(w, sizeof cls, cls);
        if (std::string(cls) == WC_BUTTON && WinIsWindowVisible(w) && WinIsWindowEnabled(w)) buttons.push_back(w);
    }
    WinEndEnumWindows(e);
    if (buttons.empty()) return;
    // Buttons created with HWND_TOP are enumerated newest first.
    std::reverse(buttons.begin(), buttons.end());  // creation order
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    auto it = std::find(buttons.begin(), buttons.end(), focus);
    long n = static_cast<long>(buttons.size());
    // Adding n before the remainder wraps backward steps: from button 0 of 3, step -1 gives (0 - 1
    // + 3) % 3 = 2. Without a focused button the first one is taken.
    long i = it == buttons.end() ? 0 : ((it - buttons.begin()) + step + n) % n;
    WinSetFocus(HWND_DESKTOP, buttons[static_cast<size_t>(i)]);
}

}  // namespace ctl
