// Small questions about windows that several toolkit parts ask: class, top-level frame,
// height, slider range, entry-field child, and the owner fix-up of buttons.
#include <cstring>
#include <vector>
#include "toolkit/core/internal.h"

namespace tl {

std::string class_name(HWND hwnd) {
    char buf[100] = {0};
    if (!is_handle(hwnd)) return std::string();
    WinQueryClassName(hwnd, 99, buf);
    return std::string(buf);
}

bool class_is(HWND hwnd, const char* name) { return class_name(hwnd) == name; }

HWND toplevel_frame(HWND hwnd) {
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    if (parent == g.desktop || parent == HWND_DESKTOP) return hwnd;
    for (int guard = 0; parent && guard < 10000; ++guard) {
        HWND next = WinQueryWindow(parent, QW_PARENT);
        if (next == g.desktop || next == HWND_DESKTOP) return parent;
        if (!next) return hwnd;
        parent = next;
    }
    return hwnd;
}

int window_height(HWND hwnd) {
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    return swp.cy;
}

ULONG slider_pixel_range(HWND hwnd) {
    MRESULT r = WinSendMsg(hwnd, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 0);
    return SHORT2FROMMR(r);
}

// The direct children of a window in the window manager's order.
std::vector<HWND> children_of(HWND hwnd) {
    std::vector<HWND> out;
    HENUM he = WinBeginEnumWindows(hwnd);
    for (HWND c; (c = WinGetNextWindow(he)) != 0;) out.push_back(c);
    WinEndEnumWindows(he);
    return out;
}

HWND first_entryfield_child(HWND hwnd) {
    for (HWND c : children_of(hwnd))
        if (class_is(c, WC_ENTRYFIELD)) return c;
    return 0;
}

void fix_button_owners(HWND hwnd, HWND owner) {
    for (HWND c : children_of(hwnd)) {
        std::string cls = class_name(c);
        if (cls == WC_BUTTON && owner)
            WinSetOwner(c, owner);
        else if (cls == WC_TL_CLIENT)
            owner = c;
        fix_button_owners(c, owner);
    }
}

}  // namespace tl
