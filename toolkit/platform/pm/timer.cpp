// Timers. A timer of a window delivers WM_TIMER to that window's queue; one without a window
// to the queue of the thread that started it. WM_TIMER is made when the queue has nothing
// else, and never piles up: a late timer fires once.
#include <algorithm>

#include "toolkit/platform/pm/wm.h"

namespace pm {

void stop_window_timers_locked(Window* w) {
    if (!w->queue) return;
    auto& t = w->queue->timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == w->h; }), t.end());
}

}  // namespace pm

using namespace pm;

ULONG WinStartTimer(HAB, HWND hwnd, ULONG id, ULONG timeout) {
    State& s = wm();
    Lock lk(s.mu);
    Queue* q;
    if (hwnd) {
        Window* w = find(hwnd);
        if (!w || !w->queue) {
            set_error(PMERR_INVALID_HWND);
            return 0;
        }
        q = w->queue;
    } else {
        q = current_queue();
        if (!q) {
            set_error(PMERR_NO_MSG_QUEUE);
            return 0;
        }
    }
    if (!hwnd) {
        // Window-less timers get an id of the system's, from a range user ids do not reach.
        id = s.next_timer_id++;
        if (s.next_timer_id == 0) s.next_timer_id = 0x8000;
    } else if (!id) {
        set_error(PMERR_INVALID_PARAMETER);
        return 0;
    }
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(timeout);
    for (Timer& t : q->timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = timeout;
            t.due = due;
            wake(q);
            return id;
        }
    q->timers.push_back(Timer{hwnd, id, timeout, due});
    wake(q);
    return id;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG id) {
    State& s = wm();
    Lock lk(s.mu);
    Queue* q = nullptr;
    if (hwnd) {
        Window* w = find_window(hwnd);
        if (!w) return FALSE;
        q = w->queue;
    } else {
        q = current_queue();
    }
    if (!q) return FALSE;
    auto& t = q->timers;
    auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
    if (it == t.end()) {
        set_error(PMERR_TIMER_NOT_FOUND);
        return FALSE;
    }
    t.erase(it);
    // A WM_TIMER already taken is not recalled; one not yet made never will be.
    return TRUE;
}
