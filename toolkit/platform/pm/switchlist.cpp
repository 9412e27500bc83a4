// The task list: one entry per program window that asks for one, with its title and
// visibility, kept in step when the window is shown, hidden or destroyed.
#include <cstring>
#include <vector>

#include "toolkit/platform/pm/wm.h"

namespace pm {

namespace {
// Keeps one list of entries, each pairing a handle with a copy of the caller's SWCNTRL, and lets
// callers add, change, find, remove and copy them out. The Win functions and
// switch_window_visibility take the window manager's lock themselves, while switch_forget_window
// relies on its caller holding it. Entries stay in the order they were added.
struct Entry {
    HSWITCH h;
    SWCNTRL c;
};
std::vector<Entry>& entries() {
    // Never deleted, so the list stays usable while static objects are destroyed at exit.
    static std::vector<Entry>* e = new std::vector<Entry>;
    return *e;
}
HSWITCH next_switch = 0x80000001u;

// The result points into the vector, so it holds only until an entry is added or erased; callers
// keep the lock while using it.
Entry* entry(HSWITCH h) {
    for (Entry& e : entries())
        if (e.h == h) return &e;
    return nullptr;
}
}  // namespace

// Lock held.
void switch_forget_window(HWND hwnd) {
    auto& v = entries();
    // Erasing shifts the next entry into slot i, so i advances only when nothing was erased.
    for (size_t i = 0; i < v.size();)
        if (v[i].c.hwnd == hwnd) v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
}

void switch_window_visibility(HWND hwnd, bool visible) {
    Lock lk(wm().mu);
    for (Entry& e : entries())
        if (e.c.hwnd == hwnd) e.c.uchVisibility = visible ? SWL_VISIBLE : SWL_INVISIBLE;
}

}  // namespace pm

using namespace pm;

HSWITCH WinAddSwitchEntry(const SWCNTRL* p) {
    if (!p) return 0;
    Lock lk(wm().mu);
    Entry e{next_switch++, *p};
    e.c.szSwtitle[MAXNAMEL] = 0;
    entries().push_back(e);
    return e.h;
}

ULONG WinChangeSwitchEntry(HSWITCH h, const SWCNTRL* p) {
    if (!p) return 1;
    Lock lk(wm().mu);
    Entry* e = entry(h);
    if (!e) return 1;
    e->c = *p;
    e->c.szSwtitle[MAXNAMEL] = 0;
    return 0;
}

ULONG WinQuerySwitchEntry(HSWITCH h, PSWCNTRL p) {
    if (!p) return 1;
    Lock lk(wm().mu);
    Entry* e = entry(h);
    if (!e) return 1;
    *p = e->c;
    return 0;
}

HSWITCH WinQuerySwitchHandle(HWND hwnd, PID) {
    Lock lk(wm().mu);
    for (Entry& e : entries())
        if (e.c.hwnd == hwnd) return e.h;
    return 0;
}

ULONG WinRemoveSwitchEntry(HSWITCH h) {
    Lock lk(wm().mu);
    auto& v = entries();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].h == h) {
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
            return 0;
        }
    return 1;
}

ULONG WinQuerySwitchList(HAB, PSWBLOCK blk, ULONG cb) {
    Lock lk(wm().mu);
    auto& v = entries();
    if (blk && cb >= sizeof(ULONG)) {
        size_t fit = (cb - offsetof(SWBLOCK, aswentry)) / sizeof(SWENTRY);
        // With room for 3 and 5 entries listed, 3 are copied but 5 is returned, which tells the
        // caller to bring a larger block.
        size_t n = std::min(fit, v.size());
        blk->cswentry = static_cast<ULONG>(n);
        for (size_t i = 0; i < n; ++i) {
            blk->aswentry[i].hswitch = v[i].h;
            blk->aswentry[i].swctl = v[i].c;
        }
    }
    return static_cast<ULONG>(v.size());
}
