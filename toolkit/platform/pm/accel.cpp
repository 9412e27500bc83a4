// Accelerator tables and the translation of keys into commands before they are dispatched:
// a frame's own table first, then the system's keys for its action bar.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/platform/pm/controls/controls.h"

namespace {

struct Tables {
    std::mutex mu;
    std::map<HACCEL, std::vector<ACCEL>> tables;
    std::map<HWND, HACCEL> frames;
    std::map<std::thread::id, HACCEL> queues;
    HACCEL next = 0xACC00000u;
};

Tables& tables() {
    static auto* t = new Tables;
    return *t;
}

bool is_class(HWND hwnd, const char* cls) {
    char name[16] = {0};
    return WinQueryClassName(hwnd, sizeof name, name) > 0 && std::strcmp(name, cls) == 0;
}

// The character a key message carries, lower case; Ctrl+letter may come as a control code.
int key_char(USHORT fs, USHORT ch) {
    if (!(fs & KC_CHAR) || ch == 0 || ch > 0xFF) return -1;
    if ((fs & KC_CTRL) && ch < 0x20) return 'a' + ch - 1;
    return std::tolower(ch);
}

bool matches(const ACCEL& a, USHORT fs, USHORT ch, USHORT vk, UCHAR scan) {
    bool up = fs & KC_KEYUP;
    if (a.fs & AF_LONEKEY) return up && (fs & KC_LONEKEY) && (fs & KC_VIRTUALKEY) && vk == a.key;
    if (up) return false;
    USHORT mods = fs & (KC_SHIFT | KC_CTRL | KC_ALT);
    USHORT want = static_cast<USHORT>(((a.fs & AF_SHIFT) ? KC_SHIFT : 0) | ((a.fs & AF_CONTROL) ? KC_CTRL : 0) |
                                      ((a.fs & AF_ALT) ? KC_ALT : 0));
    if (a.fs & AF_VIRTUALKEY) return (fs & KC_VIRTUALKEY) && vk == a.key && mods == want;
    if (a.fs & AF_SCANCODE) return (fs & KC_SCANCODE) && scan == a.key && mods == want;
    int c = key_char(fs, ch);
    if (c < 0 || c != std::tolower(a.key & 0xFF)) return false;
    // Shift makes many characters: it counts for letters, and elsewhere only when asked for.
    if (!std::isalpha(c) && !(a.fs & AF_SHIFT)) mods &= static_cast<USHORT>(~KC_SHIFT);
    return mods == want;
}

// A command whose item is disabled in the frame's action bar is not given.
bool command_disabled(HWND hwnd, USHORT cmd) {
    HWND menu = WinWindowFromID(hwnd, FID_MENU);
    if (!menu) return false;
    MRESULT attr = WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(cmd, TRUE), MPFROMSHORT(MIA_DISABLED));
    return (reinterpret_cast<ULONG_PTR>(attr) & MIA_DISABLED) != 0;
}

void become(PQMSG q, HWND hwnd, ULONG msg, USHORT cmd) {
    q->hwnd = hwnd;
    q->msg = msg;
    q->mp1 = MPFROMSHORT(cmd);
    q->mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
}

}  // namespace

HACCEL WinCreateAccelTable(HAB, const ACCELTABLE* p) {
    if (!p) return 0;
    Tables& t = tables();
    std::lock_guard<std::mutex> g(t.mu);
    HACCEL h = ++t.next;
    t.tables[h].assign(p->aaccel, p->aaccel + p->cAccel);
    return h;
}

BOOL WinDestroyAccelTable(HACCEL haccel) {
    Tables& t = tables();
    std::lock_guard<std::mutex> g(t.mu);
    if (!t.tables.erase(haccel)) return FALSE;
    for (auto it = t.frames.begin(); it != t.frames.end();) it = it->second == haccel ? t.frames.erase(it) : std::next(it);
    for (auto it = t.queues.begin(); it != t.queues.end();) it = it->second == haccel ? t.queues.erase(it) : std::next(it);
    return TRUE;
}

ULONG WinCopyAccelTable(HACCEL haccel, PACCELTABLE p, ULONG cbCopyMax) {
    Tables& t = tables();
    std::lock_guard<std::mutex> g(t.mu);
    auto it = t.tables.find(haccel);
    if (it == t.tables.end()) return 0;
    const auto& v = it->second;
    ULONG need = static_cast<ULONG>(offsetof(ACCELTABLE, aaccel) + sizeof(ACCEL) * std::max<size_t>(v.size(), 1));
    if (!p) return need;
    if (cbCopyMax < offsetof(ACCELTABLE, aaccel)) return 0;
    size_t room = (cbCopyMax - offsetof(ACCELTABLE, aaccel)) / sizeof(ACCEL);
    size_t n = std::min(room, v.size());
    p->cAccel = static_cast<USHORT>(n);
    p->codepage = 850;
    if (n) std::memcpy(p->aaccel, v.data(), n * sizeof(ACCEL));
    return static_cast<ULONG>(offsetof(ACCELTABLE, aaccel) + n * sizeof(ACCEL));
}

BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND hwndFrame) {
    if (hwndFrame && !WinIsWindow(0, hwndFrame)) return FALSE;
    Tables& t = tables();
    std::lock_guard<std::mutex> g(t.mu);
    if (haccel && !t.tables.count(haccel)) return FALSE;
    if (hwndFrame) {
        if (haccel) t.frames[hwndFrame] = haccel;
        else t.frames.erase(hwndFrame);
    } else {
        if (haccel) t.queues[std::this_thread::get_id()] = haccel;
        else t.queues.erase(std::this_thread::get_id());
    }
    return TRUE;
}

HACCEL WinQueryAccelTable(HAB, HWND hwndFrame) {
    Tables& t = tables();
    std::lock_guard<std::mutex> g(t.mu);
    if (!hwndFrame) {
        auto it = t.queues.find(std::this_thread::get_id());
        return it == t.queues.end() ? 0 : it->second;
    }
    auto it = t.frames.find(hwndFrame);
    return it == t.frames.end() ? 0 : it->second;
}

BOOL WinTranslateAccel(HAB, HWND hwnd, HACCEL haccel, PQMSG q) {
    if (!q || q->msg != WM_CHAR || !hwnd) return FALSE;
    USHORT fs = SHORT1FROMMP(q->mp1), ch = SHORT1FROMMP(q->mp2), vk = SHORT2FROMMP(q->mp2);
    UCHAR scan = static_cast<UCHAR>(reinterpret_cast<ULONG_PTR>(q->mp1) >> 24);
    ACCEL found{};
    {
        Tables& t = tables();
        std::lock_guard<std::mutex> g(t.mu);
        auto it = t.tables.find(haccel);
        if (it == t.tables.end()) return FALSE;
        bool any = false;
        for (const ACCEL& a : it->second)
            if (matches(a, fs, ch, vk, scan)) {
                found = a;
                any = true;
                break;
            }
        if (!any) return FALSE;
    }
    if (found.fs & AF_SYSCOMMAND) become(q, hwnd, WM_SYSCOMMAND, found.cmd);
    else if (found.fs & AF_HELP) become(q, hwnd, WM_HELP, found.cmd);
    else if (command_disabled(hwnd, found.cmd)) return FALSE;
    else become(q, hwnd, WM_COMMAND, found.cmd);
    return TRUE;
}

namespace pm {

// A frame going away takes its table with it, unless another frame or a queue uses it too.
void accel_frame_destroyed(HWND frame) {
    Tables& t = tables();
    std::lock_guard<std::mutex> g(t.mu);
    auto it = t.frames.find(frame);
    if (it == t.frames.end()) return;
    HACCEL h = it->second;
    t.frames.erase(it);
    for (const auto& f : t.frames)
        if (f.second == h) return;
    for (const auto& q : t.queues)
        if (q.second == h) return;
    t.tables.erase(h);
}

// Offers a key message to its window before it is handed out, as WinGetMsg does.
void translate_key_message(PQMSG q) {
    if (!q || q->msg != WM_CHAR || !q->hwnd) return;
    WinSendMsg(q->hwnd, WM_TRANSLATEACCEL, MPFROMP(q), 0);
}

// A frame's translation: its table (or its thread's), then the keys that reach its action
// bar. Keys meant for a menu in menu mode are left to the menu.
BOOL frame_translate_accel(HWND frame, PQMSG q) {
    if (!q || q->msg != WM_CHAR || is_class(q->hwnd, WC_MENU)) return FALSE;
    HACCEL own = WinQueryAccelTable(0, frame);
    // The thread's table serves its top-level frames, not the frames boxes are made of.
    if (!own && WinQueryWindow(frame, QW_PARENT) == HWND_DESKTOP) own = WinQueryAccelTable(0, 0);
    if (own && WinTranslateAccel(0, frame, own, q)) return TRUE;
    HWND menu = WinWindowFromID(frame, FID_MENU);
    if (!menu) return FALSE;
    USHORT fs = SHORT1FROMMP(q->mp1), vk = SHORT2FROMMP(q->mp2);
    bool plain = !(fs & (KC_SHIFT | KC_CTRL | KC_ALT));
    bool f10 = !(fs & (KC_KEYUP | KC_PREVDOWN)) && (fs & KC_VIRTUALKEY) && vk == VK_F10 && plain;
    bool lone_alt = (fs & KC_KEYUP) && (fs & KC_LONEKEY) && (fs & KC_VIRTUALKEY) && vk == VK_ALT;
    if (f10 || lone_alt) {
        become(q, frame, WM_SYSCOMMAND, SC_APPMENU);
        return TRUE;
    }
    // Alt+letter: the action bar takes it when one of its items has that mnemonic.
    return WinSendMsg(menu, WM_TRANSLATEACCEL, MPFROMP(q), 0) ? TRUE : FALSE;
}

}  // namespace pm
