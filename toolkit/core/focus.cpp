// Keyboard focus traversal in layout order: Tab, Shift+Tab and the initial focus.
// PM's dialog navigation knows nothing of boxes, so the toolkit walks its own box tree.
#include "toolkit/core/internal.h"

namespace tl {

namespace {

enum Mode { nested = 0, start = 1, wrap = 2, initial = 3 };

struct Memory {
    HWND last = 0;
    HWND first = 0;
    bool to_end = false;
};

// One memory per direction; Tab and Shift+Tab run on the thread that owns the window.
thread_local Memory next_memory, prev_memory;

bool focusable(HWND hwnd) {
    if (!hwnd || !WinIsWindowEnabled(hwnd)) return false;
    // A hidden widget, or one inside a hidden box or page, must not take the keys unseen.
    if (!WinIsWindowVisible(hwnd)) return false;
    std::string cls = class_name(hwnd);
    if (cls != WC_COLORSELECT && tl_window_get_data(hwnd, "_tl_disabled")) return false;
    static const char* const classes[] = {WC_COMBOBOX, WC_BUTTON, WC_ENTRYFIELD, WC_LISTBOX, WC_MLE, WC_SPINBUTTON, WC_CONTAINER, WC_SLIDER};
    for (const char* c : classes)
        if (cls == c) return true;
    return false;
}

void give_focus(HWND hwnd) { WinSetFocus(HWND_DESKTOP, hwnd); }

int walk(bool forward, BoxRecord* b, HWND w, int m, HWND def);

int walk_into(bool forward, HWND box, HWND w, int m, HWND def) {
    BoxRecord* s = box_of(box);
    if (!s) return 0;
    return walk(forward, s, w, m == initial ? initial : nested, def);
}

// `forward` is focus next and the initial focus: children from the highest index down, so
// that the widget seen just before W is the one after it in layout order.
int walk(bool forward, BoxRecord* b, HWND w, int m, HWND def) {
    Memory& mem = forward ? next_memory : prev_memory;
    if (m == wrap) {
        if (mem.last) give_focus(mem.last);
        return 0;
    }
    if (m == start) {
        mem.last = w;
        mem.first = 0;
        mem.to_end = false;
    }
    for (int n = 0; n < b->count; ++n) {
        int i = forward ? b->count - 1 - n : n;
        if (i >= b->count || !b->items) break;  // a focus handler may have changed the box
        const BoxItem k = b->items[i];
        if (k.type == TYPEBOX) {
            if (walk_into(forward, k.hwnd, w, m, def) == 1) return 1;
            continue;
        }
        if (k.hwnd == w) {
            if (mem.last == w && mem.first)
                give_focus(mem.first);
            else if (mem.last == w && !mem.first)
                mem.to_end = true;
            else
                give_focus(mem.last);
            if (!mem.to_end) return 1;
        }
        if (focusable(k.hwnd)) {
            if (m == initial && (!def || def == k.hwnd)) {
                give_focus(k.hwnd);
                return 1;
            }
            if (!mem.first) mem.first = k.hwnd;
            mem.last = k.hwnd;
            continue;
        }
        std::string cls = class_name(k.hwnd);
        if (cls == WC_TL_SPLITBAR) {
            HWND tl = (HWND)(uintptr_t)tl_window_get_data(k.hwnd, "_tl_topleft");
            HWND br = (HWND)(uintptr_t)tl_window_get_data(k.hwnd, "_tl_bottomright");
            HWND a = forward ? br : tl, c = forward ? tl : br;
            if (walk_into(forward, a, w, m, def) == 1) return 1;
            if (walk_into(forward, c, w, m, def) == 1) return 1;
        } else if (cls == WC_NOTEBOOK) {
            ULONG page = LONGFROMMR(WinSendMsg(k.hwnd, BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, BKA_MAJOR)));
            HWND pw = page ? (HWND)LONGFROMMR(WinSendMsg(k.hwnd, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(page), 0)) : 0;
            if (pw && walk_into(forward, pw, w, m, def) == 1) return 1;
        } else if (cls == WC_TL_SCROLL) {
            HWND inner = (HWND)(uintptr_t)tl_window_get_data(k.hwnd, "_tl_box");
            if (walk_into(forward, inner, w, m, def) == 1) return 1;
        }
    }
    return 0;
}

BoxRecord* traversal_root(HWND w) {
    HWND frame = toplevel_frame(w);
    HWND client = WinWindowFromID(frame, FID_CLIENT);
    return box_of(client ? client : frame);
}

int move_focus(bool forward, HWND w) {
    BoxRecord* b = traversal_root(w);
    if (!b) {
        // A widget placed in a frame the toolkit did not build: that frame's own order.
        HWND frame = toplevel_frame(w);
        HWND next = frame ? WinEnumDlgItem(frame, w, forward ? EDI_NEXTTABITEM : EDI_PREVTABITEM) : 0;
        if (next) give_focus(next);
        return next ? 1 : 0;
    }
    if (walk(forward, b, w, start, 0) == 0) walk(forward, b, w, wrap, 0);
    return 1;
}

}  // namespace

int focus_next(HWND hwnd) { return move_focus(true, hwnd); }
int focus_previous(HWND hwnd) { return move_focus(false, hwnd); }

int initial_focus(HWND frame) {
    HWND client = WinWindowFromID(frame, FID_CLIENT);
    if (!client) return 1;
    if (BoxRecord* b = box_of(client)) walk(true, b, frame, initial, b->defaultitem);
    return 0;
}

}  // namespace tl

void* tl_window_default(HWND window, HWND item) {
    using namespace tl;
    if (!is_handle(window)) return nullptr;
    BoxRecord* b = box_of(WinWindowFromID(window, FID_CLIENT));
    if (b) b->defaultitem = item;
    return b;
}
