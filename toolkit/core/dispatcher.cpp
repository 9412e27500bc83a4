// The dispatcher: finds the handler record that matches a window message and calls it with
// the arguments translated into the toolkit's conventions (top-left coordinates, button
// numbers, key codes, item texts and indexes).
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>
#include "toolkit/core/internal.h"
#include "toolkit/core/signal_list.h"

namespace tl {

namespace {

constexpr LONG kKeyDown = 0x8000;  // in WinGetKeyState's answer

// Process-wide memories of the rules that must not report the same thing twice.
std::mutex memory_mutex;
HWND last_slider1_window = 0, last_slider2_window = 0;
long last_slider1_value = -1, last_slider2_value = -1;
HWND last_tree_window = 0;
void* last_tree_item = nullptr;
HWND emph_container = 0;
void* emph_record = nullptr;

// Re-entry guards, per thread: a handler on one thread must not silence another thread's lists.
thread_local bool item_select_busy = false;
thread_local bool tree_select_busy = false;

std::atomic<HWND> popup_target{0};
std::atomic<bool> popup_shown{false};

using F2 = int (*)(HWND, void*);
using F3i = int (*)(HWND, int, void*);
using F4 = int (*)(HWND, int, int, void*);
using F5 = int (*)(HWND, int, int, int, void*);
using FKey = int (*)(HWND, char, int, int, void*);
using FExpose = int (*)(HWND, TL_EXPOSE*, void*);
using FTitle = int (*)(HWND, char*, void*);
using FContext = int (*)(HWND, char*, int, int, void*, void*);
using FTreeSel = int (*)(HWND, void*, char*, void*, void*);
using FTreeExp = int (*)(HWND, void*, void*);
using FPage = int (*)(HWND, ULONG, void*);
using FTimer = int (*)(void*);

template <class F>
F as(TL_SIGFUNC f) { return reinterpret_cast<F>(f); }

class Guard {
public:
    explicit Guard(bool& flag) : flag_(flag) { flag_ = true; }
    ~Guard() { flag_ = false; }
private:
    bool& flag_;
};

// A record matches the window when it is the window or the frame whose client it is.
bool matches_window(const SignalHandler& h, HWND hwnd) {
    if (h.window == hwnd) return true;
    if (!is_handle(h.window)) return false;
    HWND client = WinWindowFromID(h.window, FID_CLIENT);
    return client && client == hwnd;
}

bool matches_with_capture(const SignalHandler& h, HWND hwnd) {
    if (matches_window(h, hwnd)) return true;
    HWND cap = WinQueryCapture(HWND_DESKTOP);
    return cap && cap == h.window;
}

int screen_height() { return (int)WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN); }

// The window whose client a menu's item commands must reach, or 0 when they may arrive anywhere.
HWND menu_owner(HWND menu) {
    if (tl_window_get_data(menu, "_tl_menubar")) return 0;
    HWND o = (HWND)(uintptr_t)tl_window_get_data(menu, "_tl_owner");
    HWND frame = 0;
    for (int guard = 0; o && guard < 64; ++guard) {
        HWND o2 = (HWND)(uintptr_t)tl_window_get_data(o, "_tl_owner");
        if (!o2) return 0;
        if (tl_window_get_data(o, "_tl_menubar")) {
            frame = o2;
            break;
        }
        o = o2;
    }
    if (!frame) return 0;
    HWND client = WinWindowFromID(frame, FID_CLIENT);
    return client ? client : frame;
}

char* record_title(void* rec) { return rec ? static_cast<RECORDCORE*>(rec)->pszIcon : nullptr; }
void* record_data(void* rec) {
    return rec ? reinterpret_cast<void*>(static_cast<RECORDCORE*>(rec)->hbmBitmap) : nullptr;
}

long slider_value(HWND slider) {
    return (long)(LONG)LONGFROMMR(WinSendMsg(slider, SLM_QUERYSLIDERINFO,
                                             MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0));
}

// The new scroll bar position for a scroll command, or -1 when the command moves nothing.
long scroll_step(HWND scrollbar, MPARAM mp2) {
    USHORT cmd = SHORT2FROMMP(mp2);
    long pos = (SHORT)SHORT1FROMMP(mp2);
    if (cmd == SB_SLIDERTRACK) return pos;
    long cur = (SHORT)SHORT1FROMMR(WinSendMsg(scrollbar, SBM_QUERYPOS, 0, 0));
    MRESULT range = WinSendMsg(scrollbar, SBM_QUERYRANGE, 0, 0);
    long lo = (SHORT)SHORT1FROMMR(range), hi = (SHORT)SHORT2FROMMR(range);
    long page = data_int(scrollbar, "_tl_scrollbar_visible");
    long v;
    switch (cmd) {
    case SB_LINEUP: v = cur - 1 < lo ? lo : cur - 1; break;
    case SB_LINEDOWN: v = cur + 1 > hi ? hi : cur + 1; break;
    case SB_PAGEUP: v = cur - page < lo ? lo : cur - page; break;
    case SB_PAGEDOWN: v = cur + page > hi ? hi : cur + page; break;
    default: return -1;
    }
    tl_scrollbar_set_pos(scrollbar, (unsigned)v);
    return v;
}

// Every expose handler of the window runs inside one paint: ending a paint validates the
// region, so a second begin would hand the later handlers an empty rectangle. PM's top edge
// is exclusive, hence no extra pixel in the conversion to top-left coordinates.
int expose(HWND hwnd, const std::vector<SignalHandler>& candidates) {
    int result = -1;
    HPS hps = 0;
    TL_EXPOSE ex{};
    for (const SignalHandler& h : candidates) {
        if (h.window != hwnd) continue;
        if (!hps) {
            RECTL r{};
            hps = WinBeginPaint(hwnd, 0, &r);
            ex = TL_EXPOSE{r.xLeft, window_height(hwnd) - r.yTop, r.xRight - r.xLeft, r.yTop - r.yBottom};
        }
        TL_EXPOSE mine = ex;  // a handler may scribble on its copy
        result = as<FExpose>(h.signalfunction)(hwnd, &mine, h.data);
    }
    if (hps) WinEndPaint(hps);
    return result;
}

}  // namespace

void set_popup_target(HWND hwnd) {
    popup_target = hwnd;
    popup_shown = true;
}

void clear_source_emphasis() {
    HWND cnr;
    void* rec;
    {
        std::lock_guard<std::mutex> lock(memory_mutex);
        cnr = emph_container;
        rec = emph_record;
        emph_container = 0;
        emph_record = nullptr;
    }
    if (cnr && WinIsWindow(g.hab, cnr))
        WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(rec), MPFROM2SHORT(FALSE, CRA_SOURCE));
}

// Containers and trees forget what the dispatcher remembers of records they remove, so that
// a later record at the same address is not taken for the old one.
void clear_source_emphasis_of(HWND cnr) {
    bool mine;
    {
        std::lock_guard<std::mutex> lock(memory_mutex);
        mine = cnr && emph_container == cnr;
    }
    if (mine) clear_source_emphasis();
}

void forget_tree_selection(HWND tree) {
    std::lock_guard<std::mutex> lock(memory_mutex);
    if (!tree || last_tree_window == tree) {
        last_tree_window = 0;
        last_tree_item = nullptr;
    }
}

// A scroll-step entry point for the box procedure: a scroll bar nobody handled still moves.
long box_scroll_step(HWND scrollbar, MPARAM mp2) { return scroll_step(scrollbar, mp2); }

namespace {

// Each rule below looks at one handler record. It gives the dispatcher's result when the
// record takes the message, and nothing when the next record is to be tried; `result` is
// what the dispatcher returns when no record takes it.
using Taken = std::optional<int>;

int mouse_button_number(ULONG received) {
    if (received == WM_BUTTON2DOWN || received == WM_BUTTON2UP) return 2;
    if (received == WM_BUTTON3DOWN || received == WM_BUTTON3UP) return 3;
    return 1;
}

// The point is the receiving window's, so it is measured from that window's top: a frame's
// handler sees its client's clicks where the client's handler would.
Taken mouse_button(const SignalHandler& h, HWND hwnd, ULONG received, MPARAM mp1) {
    if (!matches_with_capture(h, hwnd)) return {};
    int x = (SHORT)SHORT1FROMMP(mp1);
    int y = window_height(hwnd) - (SHORT)SHORT2FROMMP(mp1);
    return as<F5>(h.signalfunction)(h.window, x, y, mouse_button_number(received), h.data);
}

Taken mouse_motion(const SignalHandler& h, HWND hwnd, MPARAM mp1) {
    if (!matches_with_capture(h, hwnd)) return {};
    int state = 0;
    if (WinGetKeyState(HWND_DESKTOP, VK_BUTTON1) & kKeyDown) state |= 1;
    if (WinGetKeyState(HWND_DESKTOP, VK_BUTTON2) & kKeyDown) state |= 2;
    if (WinGetKeyState(HWND_DESKTOP, VK_BUTTON3) & kKeyDown) state |= 4;
    int x = (SHORT)SHORT1FROMMP(mp1);
    int y = window_height(hwnd) - (SHORT)SHORT2FROMMP(mp1);
    return as<F5>(h.signalfunction)(h.window, x, y, state, h.data);
}

Taken key_press(const SignalHandler& h, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if (h.window != hwnd && h.window != toplevel_frame(hwnd)) return {};
    USHORT flags = SHORT1FROMMP(mp1);
    if (flags & KC_KEYUP) return {};
    char ch = (flags & KC_CHAR) ? (char)(mp2 & 0xFF) : 0;
    int vk = (flags & KC_VIRTUALKEY) ? SHORT2FROMMP(mp2) : SHORT1FROMMP(mp2) + 128;
    return as<FKey>(h.signalfunction)(h.window, ch, vk, flags & (KC_SHIFT | KC_CTRL | KC_ALT), h.data);
}

// Menu items reach the client of the window whose menu bar holds them; items of pop-up
// menus, whose record names the item id as its window, go to the window they popped up for.
Taken menu_command(const SignalHandler& h, HWND hwnd, MPARAM mp1) {
    ULONG command = SHORT1FROMMP(mp1);
    if (h.id && h.id == command) {
        HWND owner = menu_owner(h.window);
        if (owner == hwnd || owner == 0) return as<F2>(h.signalfunction)((HWND)h.id, h.data);
    } else if (!is_handle(h.window) && h.window == command) {
        HWND w = popup_shown ? popup_target.load() : h.window;
        return as<F2>(h.signalfunction)(w, h.data);
    }
    return {};
}

// A pop-up menu over a container row: the row shows source emphasis until the menu ends; a
// tree row is selected first, as a click would.
Taken container_context_menu(const SignalHandler& h, HWND hwnd, HWND control, MPARAM mp2) {
    if (h.window != control) return {};
    void* item = PVOIDFROMMP(mp2);
    POINTL pt{};
    WinQueryPointerPos(HWND_DESKTOP, &pt);
    int x = pt.x, y = screen_height() - pt.y;
    if (item && tl_window_get_data(control, "_tl_container")) {
        clear_source_emphasis();
        {
            std::lock_guard<std::mutex> lock(memory_mutex);
            emph_container = control;
            emph_record = item;
        }
        WinSendMsg(control, CM_SETRECORDEMPHASIS, MPFROMP(item), MPFROM2SHORT(TRUE, CRA_SOURCE));
    } else if (item) {
        WinSendMsg(control, CM_SETRECORDEMPHASIS, MPFROMP(item), MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
        NOTIFYRECORDEMPHASIS nre{};
        nre.hwndCnr = h.window;
        nre.pRecord = static_cast<RECORDCORE*>(item);
        nre.fEmphasisMask = CRA_SELECTED;
        static_cast<RECORDCORE*>(item)->flRecordAttr |= CRA_SELECTED;
        dispatch(hwnd, WM_CONTROL, MPFROM2SHORT(0, CN_EMPHASIS), MPFROMP(&nre));
    }
    return as<FContext>(h.signalfunction)(h.window, record_title(item), x, y, h.data, record_data(item));
}

// A row newly selected; a tree reports the same row only once in a row.
Taken record_selected(const SignalHandler& h, MPARAM mp2, int result) {
    if (tree_select_busy) return result;
    auto* nre = reinterpret_cast<NOTIFYRECORDEMPHASIS*>(mp2);
    if (!nre || h.window != nre->hwndCnr || !nre->pRecord || !(nre->fEmphasisMask & CRA_SELECTED) ||
        !(nre->pRecord->flRecordAttr & CRA_SELECTED))
        return {};
    Guard busy(tree_select_busy);
    void* item = nre->pRecord;
    if (tl_window_get_data(h.window, "_tl_container"))
        return as<FTreeSel>(h.signalfunction)(h.window, nullptr, record_title(item), h.data, nullptr);
    {
        std::lock_guard<std::mutex> lock(memory_mutex);
        if (last_tree_window == h.window && last_tree_item == item) {
            last_tree_window = 0;
            last_tree_item = nullptr;
            return result;
        }
        last_tree_window = h.window;
        last_tree_item = item;
    }
    return as<FTreeSel>(h.signalfunction)(h.window, item, record_title(item), h.data, record_data(item));
}

// Whether a slider's value differs from the one last reported by this rule.
bool slider_value_is_new(HWND slider, long v, HWND& last_window, long& last_value) {
    std::lock_guard<std::mutex> lock(memory_mutex);
    if (v == last_value && slider == last_window) return false;
    last_value = v;
    last_window = slider;
    return true;
}

// TL_NOTIFY_SELECT: a slider that moved, or an item selected in a list (for a combo box only
// when its entry shows that item).
Taken slider_moved_or_item_selected(const SignalHandler& h, HWND hwnd, HWND control, ULONG ctlid, MPARAM mp2,
                                    int result) {
    if (class_is(h.window, WC_SLIDER)) {
        if (h.window != hwnd && h.window != control) return result;
        long v = slider_value(h.window);
        if (slider_value_is_new(h.window, v, last_slider1_window, last_slider1_value))
            result = as<F3i>(h.signalfunction)(h.window, (int)v, h.data);
        return result;
    }
    if (item_select_busy) return {};
    if (!(h.window == control || (ctlid == 0 && h.window == (HWND)mp2))) return {};
    Guard busy(item_select_busy);
    int index = (SHORT)SHORT1FROMMR(WinSendMsg(h.window, LM_QUERYSELECTION, MPFROMSHORT((USHORT)LIT_CURSOR), 0));
    char text[501] = {0};
    WinSendMsg(h.window, LM_QUERYITEMTEXT, MPFROM2SHORT((USHORT)index, 500), MPFROMP(text));
    if (ctlid != 0 && class_is(h.window, WC_COMBOBOX)) {
        char current[501] = {0};
        WinQueryWindowText(h.window, 500, current);
        if (current[0] && text[0] && std::strncmp(current, text, 500) == 0)
            result = as<F3i>(h.signalfunction)(h.window, index, h.data);
    } else {
        result = as<F3i>(h.signalfunction)(h.window, index, h.data);
    }
    return result;
}

// TL_NOTIFY_VALUE: a slider's value changed, or a scroll bar was scrolled.
Taken value_changed(const SignalHandler& h, HWND hwnd, HWND control, bool scroll, MPARAM mp2, int result) {
    if (!scroll) {
        if (h.window != hwnd && h.window != control) return result;
        long v = slider_value(h.window);
        if (slider_value_is_new(h.window, v, last_slider2_window, last_slider2_value)) {
            set_data_int(h.window, "_tl_slider_value", v);
            result = as<F3i>(h.signalfunction)(h.window, (int)v, h.data);
        }
        return result;
    }
    if (!is_handle(h.window) || h.window != control) return {};
    long v = scroll_step(control, mp2);
    if (v >= 0) {
        set_data_int(h.window, "_tl_scrollbar_value", v);
        as<F3i>(h.signalfunction)(h.window, (int)v, h.data);
    }
    return 0;
}

// Control notifications, and scroll bars, which report as TL_NOTIFY_VALUE.
Taken control_notification(const SignalHandler& h, HWND hwnd, bool scroll, MPARAM mp1, MPARAM mp2, int result) {
    ULONG code = scroll ? TL_NOTIFY_VALUE : SHORT2FROMMP(mp1);
    if (scroll) {
        if (h.message != TL_NOTIFY_VALUE) return {};
    } else if (!(h.message == code || (h.message == TL_NOTIFY_VALUE && code == TL_NOTIFY_SELECT))) {
        return {};
    }
    ULONG ctlid = SHORT1FROMMP(mp1);
    HWND control = tl_window_from_id(hwnd, ctlid);
    switch (code) {
    case CN_ENTER: {
        auto* nre = reinterpret_cast<NOTIFYRECORDENTER*>(mp2);
        char* title = nre ? record_title(nre->pRecord) : nullptr;
        if (h.window == control) return as<FTitle>(h.signalfunction)(h.window, title, h.data);
        return {};
    }
    case CN_EXPANDTREE:
        if (h.window == control) return as<FTreeExp>(h.signalfunction)(h.window, PVOIDFROMMP(mp2), h.data);
        return {};
    case CN_CONTEXTMENU: return container_context_menu(h, hwnd, control, mp2);
    case CN_EMPHASIS: return record_selected(h, mp2, result);
    case TL_NOTIFY_SELECT: return slider_moved_or_item_selected(h, hwnd, control, ctlid, mp2, result);
    case TL_NOTIFY_VALUE: return value_changed(h, hwnd, control, scroll, mp2, result);
    case BKN_PAGESELECTED: {
        auto* psn = reinterpret_cast<PAGESELECTNOTIFY*>(mp2);
        if (psn && psn->hwndBook == h.window) return as<FPage>(h.signalfunction)(h.window, psn->ulPageIdNew, h.data);
        return {};
    }
    default: return {};
    }
}

}  // namespace

int dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    const ULONG received = msg;
    switch (msg) {
    case WM_BUTTON2DOWN: case WM_BUTTON3DOWN: msg = WM_BUTTON1DOWN; break;
    case WM_BUTTON2UP: case WM_BUTTON3UP: msg = WM_BUTTON1UP; break;
    case WM_VSCROLL: case WM_HSCROLL: msg = WM_CONTROL; break;
    default: break;
    }
    const bool scroll = received == WM_VSCROLL || received == WM_HSCROLL;

    // Copy the candidates out so handlers run without the list's lock and may change the list.
    std::vector<SignalHandler> candidates;
    {
        SignalList& l = signal_list();
        std::lock_guard<std::recursive_mutex> lock(l.mutex);
        for (SignalHandler* h = l.root; h; h = h->next)
            if (h->message == msg || msg == WM_CONTROL) candidates.push_back(*h);
    }
    if (candidates.empty()) return -1;

    int result = -1;
    for (const SignalHandler& h : candidates) {
        Taken taken;
        switch (msg) {
        case WM_SETFOCUS:
            if (mp2 && matches_window(h, hwnd)) return as<F2>(h.signalfunction)(h.window, h.data);
            break;
        case WM_TIMER:
            if (h.id == (ULONG)mp1) {
                if (as<FTimer>(h.signalfunction)(h.data) == 0) tl_timer_disconnect((int)h.id);
                return 0;
            }
            result = 0;
            break;
        case WM_SIZE: {
            int w = SHORT1FROMMP(mp2), ht = SHORT2FROMMP(mp2);
            if (w && ht && matches_window(h, hwnd)) return as<F4>(h.signalfunction)(h.window, w, ht, h.data);
            break;
        }
        case WM_BUTTON1DOWN:
        case WM_BUTTON1UP: taken = mouse_button(h, hwnd, received, mp1); break;
        case WM_MOUSEMOVE: taken = mouse_motion(h, hwnd, mp1); break;
        case WM_CHAR: taken = key_press(h, hwnd, mp1, mp2); break;
        case WM_CLOSE:
            if (matches_window(h, hwnd)) {
                as<F2>(h.signalfunction)(h.window, h.data);
                return 0;
            }
            break;
        case WM_PAINT: return expose(hwnd, candidates);
        case WM_COMMAND: taken = menu_command(h, hwnd, mp1); break;
        case WM_CONTROL: taken = control_notification(h, hwnd, scroll, mp1, mp2, result); break;
        default: break;
        }
        if (taken) return *taken;
    }
    return result;
}

void press_click_default(HWND button) {
    if (!class_is(button, WC_BUTTON)) {
        WinSetFocus(HWND_DESKTOP, button);
        return;
    }
    TL_SIGFUNC f = nullptr;
    void* data = nullptr;
    if (find_clicked_record(button, &f, &data)) as<F2>(f)(button, data);
}

}  // namespace tl
