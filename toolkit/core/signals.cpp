// The process-wide handler list: connecting, the append rule, disconnecting.
// The list is shared by every thread that runs toolkit windows (the GUI thread and threads
// that build prompts of their own), so it is guarded; handlers never run under the lock.
#include <cstdio>
#include <cstring>
#include <mutex>
#include "toolkit/core/internal.h"
#include "toolkit/core/signal_list.h"

namespace tl {

struct SignalName {
    const char* name;
    ULONG message;
};

static const SignalName signal_table[] = {
    {"configure_event", WM_SIZE},
    {"key_press_event", WM_CHAR},
    {"button_press_event", WM_BUTTON1DOWN},
    {"button_release_event", WM_BUTTON1UP},
    {"motion_notify_event", WM_MOUSEMOVE},
    {"delete_event", WM_CLOSE},
    {"expose_event", WM_PAINT},
    {"clicked", WM_COMMAND},
    {"container-select", CN_ENTER},
    {"container-context", CN_CONTEXTMENU},
    {"item-select", TL_NOTIFY_SELECT},
    {"tree-select", CN_EMPHASIS},
    {"set-focus", WM_SETFOCUS},
    {"value_changed", TL_NOTIFY_VALUE},
    {"switch-page", BKN_PAGESELECTED},
    {"tree-expand", CN_EXPANDTREE},
};
// The numbers are fixed; the names only say where each comes from.
static_assert(WM_SIZE == 7 && WM_CHAR == 122 && WM_BUTTON1DOWN == 113 && WM_BUTTON1UP == 114 &&
              WM_MOUSEMOVE == 112 && WM_CLOSE == 41 && WM_PAINT == 35 && WM_COMMAND == 32 &&
              CN_ENTER == 106 && CN_CONTEXTMENU == 119 && CN_EMPHASIS == 108 && WM_SETFOCUS == 15 &&
              BKN_PAGESELECTED == 130 && CN_EXPANDTREE == 117);

int signal_from_name(const char* name) {
    if (!name) return 0;
    for (const auto& s : signal_table)
        if (strcasecmp(s.name, name) == 0) return (int)s.message;
    return 0;
}

SignalList& signal_list() {
    static SignalList list;
    return list;
}

void append_handler(ULONG message, HWND window, ULONG id, TL_SIGFUNC func, void* data) {
    SignalList& l = signal_list();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    SignalHandler** tail = &l.root;
    for (SignalHandler* h = l.root; h; h = h->next) {
        if (h->message == message && h->window == window && h->id == id && h->signalfunction == func) {
            h->data = data;
            return;
        }
        tail = &h->next;
    }
    *tail = new SignalHandler{nullptr, message, window, id, func, data};
}

// Unlinks and frees every record for which `match` holds.
template <class Match>
static void remove_if(Match match) {
    SignalList& l = signal_list();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    for (SignalHandler** p = &l.root; *p;) {
        if (match(**p)) {
            SignalHandler* dead = *p;
            *p = dead->next;
            delete dead;
        } else {
            p = &(*p)->next;
        }
    }
}

static bool matches_window(const SignalHandler& h, HWND window) {
    return h.window == window || (!is_handle(window) && h.id == window);
}

bool handler_id_in_use(ULONG id) {
    SignalList& l = signal_list();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    for (SignalHandler* h = l.root; h; h = h->next)
        if (h->id == id || h->window == id) return true;
    return false;
}

bool has_close_handler(HWND frame) {
    HWND client = WinWindowFromID(frame, FID_CLIENT);
    SignalList& l = signal_list();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    for (SignalHandler* h = l.root; h; h = h->next)
        if (h->message == WM_CLOSE && (h->window == frame || (client && h->window == client))) return true;
    return false;
}

// Only timer records: a timer id may equal a menu item id.
void remove_timer_handlers(ULONG id) {
    remove_if([id](const SignalHandler& h) { return h.id == id && h.message == WM_TIMER; });
}

void clear_handler_list() {
    // The entries are forgotten, not freed: handlers may still be running below us.
    SignalList& l = signal_list();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    l.root = nullptr;
}

SignalHandler* find_clicked_record(HWND button, TL_SIGFUNC* func, void** data) {
    SignalList& l = signal_list();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    for (SignalHandler* h = l.root; h; h = h->next) {
        if (h->message == WM_COMMAND && h->window == button) {
            if (func) *func = h->signalfunction;
            if (data) *data = h->data;
            return h;
        }
    }
    return nullptr;
}

}  // namespace tl

using namespace tl;

void tl_signal_connect(HWND window, const char* signame, TL_SIGFUNC sigfunc, void* data) {
    if (!window || !signame || !sigfunc) return;
    ULONG message = (ULONG)signal_from_name(signame);
    if (!message) return;
    ULONG id = 0;
    if (message == WM_COMMAND && !is_handle(window)) {
        char key[40];
        std::snprintf(key, sizeof key, "_tl_id%d", (int)window);
        HWND menu = (HWND)(uintptr_t)tl_window_get_data(g.hidden, key);
        tl_signal_disconnect_by_window(window);
        if (menu) {
            id = window;
            window = menu;
        }
    }
    append_handler(message, window, id, sigfunc, data);
}

// Window 0 would name the timers (their records have no window); it never names a window.
void tl_signal_disconnect_by_name(HWND window, const char* signame) {
    if (!window) return;
    ULONG message = (ULONG)signal_from_name(signame);
    if (!message) return;
    remove_if([&](const SignalHandler& h) { return matches_window(h, window) && h.message == message; });
}

void tl_signal_disconnect_by_window(HWND window) {
    if (!window) return;
    remove_if([&](const SignalHandler& h) { return matches_window(h, window); });
}

void tl_signal_disconnect_by_data(HWND window, void* data) {
    if (!window) return;
    remove_if([&](const SignalHandler& h) { return matches_window(h, window) && h.data == data; });
}
