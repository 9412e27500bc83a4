// Anchor blocks, one message queue per thread, and the messages that flow through them:
// sent messages first, then posted ones, then WM_PAINT, then WM_TIMER.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "toolkit/platform/automation/driver.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/pm/input.h"
#include "toolkit/platform/pm/wm.h"

void pm_register_system_controls(HAB hab);

namespace pm {

namespace {

// Per-thread anchor and queue. The destructor runs when the thread ends: a queue that was
// never destroyed is ended then, so that senders waiting on it are released.
struct ThreadState {
    HAB hab = 0;
    Queue* queue = nullptr;
    ERRORID error = 0;
    ~ThreadState();
};
thread_local ThreadState t_state;

void end_queue_locked(Queue* q);

ThreadState::~ThreadState() {
    if (!queue) return;
    DesktopFlush flush;
    State& s = wm();
    Lock lk(s.mu);
    Queue* q = queue;
    queue = nullptr;
    // Windows of a thread that has gone cannot run their procedures any more: drop them
    // from the tree without messages.
    std::vector<HWND> mine;
    for (auto& [h, w] : s.windows)
        if (w->queue == q) mine.push_back(h);
    for (HWND h : mine) {
        Window* w = find(h);
        if (!w) continue;
        // Only subtree roots of this queue; children of those go with them.
        bool under_mine = false;
        for (Window* a = w->parent; a && a != &s.desktop && a != &s.object; a = a->parent)
            if (a->queue == q) under_mine = true;
        if (under_mine) continue;
        if (is_showing(w)) {
            w->style &= ~WS_VISIBLE;
            layout_changed_locked();
            expose_locked(w->parent, Region(screen_rect(w)), w);
        }
        forget_window_locked(w);
    }
    end_queue_locked(q);
}

void release_senders_locked(Queue* q) {
    for (SentMsg* m : q->sent) {
        Queue* sender = m->sender;
        m->failed = true;
        m->result = 0;
        m->done = true;
        wake(sender);
    }
    q->sent.clear();
}

// The queue stops taking messages and leaves the thread; it is freed at once, or by the
// last frame of its thread still inside its code (QueueUse).
void end_queue_locked(Queue* q) {
    State& s = wm();
    q->dead = true;
    release_senders_locked(q);
    s.queues.erase(q->h);
    if (s.track_queue == q) s.track_queue = nullptr;
    if (q->in_use == 0) delete q;
}

// Held by every frame that keeps using its thread's queue across calls out (taking a
// message, waiting for an answer), so that a procedure that destroys the queue meanwhile
// does not free it under that frame. The lock is held when it is made; it is taken again
// if the frame is left while it was let go (the thread ending inside a procedure).
class QueueUse {
public:
    QueueUse(Lock& lk, Queue* q) : lk_(lk), q_(q) { q_->in_use++; }
    ~QueueUse() {
        if (!lk_.owns_lock()) lk_.lock();
        if (--q_->in_use == 0 && q_->dead) delete q_;
    }
    QueueUse(const QueueUse&) = delete;
    QueueUse& operator=(const QueueUse&) = delete;

private:
    Lock& lk_;
    Queue* q_;
};

// A reply across threads usually comes within microseconds; a short spin that yields the
// processor saves two sleeps and wake-ups per round trip. Lock held on entry and exit.
template <class Ready>
bool spin_briefly(Lock& lk, Ready ready) {
    lk.unlock();
    bool got = false;
    for (int i = 0; i < 200 && !got; ++i) {
        std::this_thread::yield();
        got = ready();
    }
    lk.lock();
    return got;
}

bool matches(const QMSG& m, HWND filter, ULONG first, ULONG last) {
    if (filter && m.hwnd != filter) {
        // A filter window also accepts its descendants' messages.
        Window* w = find(m.hwnd);
        bool below = false;
        for (Window* a = w ? w->parent : nullptr; a; a = a->parent)
            if (a->h == filter) below = true;
        if (!below) return false;
    }
    if (first == 0 && last == 0) return true;
    if (first <= last) return m.msg >= first && m.msg <= last;
    return m.msg >= first || m.msg <= last;  // an inverted range excludes the middle
}

QMSG make_msg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    QMSG m{};
    m.hwnd = hwnd;
    m.msg = msg;
    m.mp1 = mp1;
    m.mp2 = mp2;
    m.time = now_ms();
    m.ptl = wm().pointer;
    return m;
}

// Processes one message sent from another thread. Lock held on entry and exit. The sender
// is answered however the processing ends: with the procedure's result, or with 0 when the
// thread ends inside the procedure (DosExit), which unwinds through here.
void process_sent_locked(Lock& lk, Queue* me) {
    SentMsg* m = me->sent.front();
    me->sent.pop_front();
    me->handling.push_back(m);
    struct Answer {
        Lock& lk;
        Queue* me;
        MRESULT result = 0;
        bool failed = true;
        ~Answer() {
            if (!lk.owns_lock()) lk.lock();
            SentMsg* m = me->handling.back();  // sends are answered innermost first
            me->handling.pop_back();
            if (!m) return;                    // its sender has gone
            Queue* sender = m->sender;
            m->result = result;
            m->failed = failed;
            m->done = true;
            wake(sender);
        }
    } answer{lk, me};
    if (m->call) {
        // A copy: the sender's stack, where the task lives, goes if the sender ends meanwhile.
        std::function<MRESULT()> task = *m->call;
        lk.unlock();
        answer.result = task();
        lk.lock();
        answer.failed = false;
        return;
    }
    Window* w = find_any(m->hwnd);
    if (w && (w->queue == me || w->queue == nullptr) && w->proc) {
        PFNWP pfn = w->proc;
        HWND hwnd = m->hwnd;
        ULONG msg = m->msg;
        MPARAM mp1 = m->mp1, mp2 = m->mp2;
        lk.unlock();
        answer.result = pfn(hwnd, msg, mp1, mp2);
        lk.lock();
        answer.failed = false;
    }
}

// Picks the next window of the queue to paint: parents before their children, so that a
// parent that does not clip its children never paints over them afterwards.
Window* next_paint_locked(Queue* q, HWND filter) {
    auto& list = q->paint;
    for (size_t i = 0; i < list.size();) {
        Window* w = find(list[i]);
        if (!w || w->queue != q || w->invalid.empty() || !is_showing(w)) {
            if (w) {
                w->in_paint_list = false;
                if (!is_showing(w)) w->invalid.clear();
            }
            list[i] = list.back();
            list.pop_back();
            continue;
        }
        if (w->update_disabled) {
            ++i;
            continue;
        }
        Window* pick = w;
        for (Window* a = w->parent; a && a->queue == q; a = a->parent)
            if (a->in_paint_list && !a->invalid.empty() && !a->update_disabled) pick = a;
        if (filter && pick->h != filter) {
            ++i;
            continue;
        }
        return pick;
    }
    return nullptr;
}

bool in_range(ULONG msg, ULONG first, ULONG last) {
    if (first == 0 && last == 0) return true;
    if (first <= last) return msg >= first && msg <= last;
    return msg >= first || msg <= last;
}

// The heart of WinGetMsg / WinPeekMsg / WinWaitMsg. Returns true with *out filled when a
// message was found; `remove` takes it; `block` waits for one.
bool take_locked(Lock& lk, Queue* me, QMSG* out, HWND filter, ULONG first, ULONG last,
                 bool remove, bool block) {
    State& s = wm();
    QueueUse use(lk, me);
    me->active = false;
    for (;;) {
        // A procedure run from here may have destroyed the queue.
        if (me->dead) {
            set_error(PMERR_NO_MSG_QUEUE);
            return false;
        }
        if (!me->sent.empty()) {
            process_sent_locked(lk, me);
            continue;
        }
        bool found = false;
        for (size_t i = 0; i < me->posted.size();) {
            QMSG& m = me->posted[i];
            // Messages for windows destroyed since they were posted are dropped.
            if (m.hwnd && !find_any(m.hwnd)) {
                me->posted.erase(me->posted.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (m.msg == WM_PM_ACTIVATE) {
                HWND frame = m.hwnd;
                me->posted.erase(me->posted.begin() + static_cast<std::ptrdiff_t>(i));
                lk.unlock();
                WinSetActiveWindow(HWND_DESKTOP, frame);
                lk.lock();
                if (me->dead) break;
                i = 0;
                continue;
            }
            if (!matches(m, filter, first, last)) {
                ++i;
                continue;
            }
            *out = m;
            if (remove) me->posted.erase(me->posted.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
            break;
        }
        if (me->dead) continue;
        if (found) {
            me->active = remove;
            if (remove) me->last = *out;
            return true;
        }
        if (in_range(WM_PAINT, first, last)) {
            if (Window* w = next_paint_locked(me, filter)) {
                *out = make_msg(w->h, WM_PAINT, 0, 0);
                me->active = remove;
                if (remove) me->last = *out;
                return true;
            }
        }
        Clock::time_point now = Clock::now();
        Clock::time_point next_due = Clock::time_point::max();
        if (in_range(WM_TIMER, first, last)) {
            Timer* best = nullptr;
            for (Timer& t : me->timers) {
                if (filter && t.hwnd != filter) continue;
                if (t.due <= now && (!best || t.due < best->due)) best = &t;
                next_due = std::min(next_due, t.due);
            }
            if (best) {
                *out = make_msg(best->hwnd, WM_TIMER, best->id, 0);
                if (remove) {
                    best->due = now + std::chrono::milliseconds(best->interval);
                    me->last = *out;
                }
                me->active = remove;
                return true;
            }
        }
        if (!block) {
            s.idle_cv.notify_all();
            return false;
        }
        unsigned seen = me->stamp.load(std::memory_order_acquire);
        if (spin_briefly(lk, [&] { return me->stamp.load(std::memory_order_acquire) != seen; })) continue;
        if (me->stamp.load(std::memory_order_acquire) != seen) continue;
        me->waiting = true;
        s.idle_cv.notify_all();
        if (next_due == Clock::time_point::max())
            lk.wait(me->cv);
        else
            lk.wait_until(me->cv, next_due);
        me->waiting = false;
        (void)s;
    }
}

}  // namespace

std::atomic<bool> g_measure_lock_holds{false};
namespace {
std::atomic<long long> g_longest_hold_ns{0}, g_longest_hold_cpu_ns{0};

long long thread_cpu_ns() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void raise_to(std::atomic<long long>& longest, long long ns) {
    long long seen = longest.load(std::memory_order_relaxed);
    while (ns > seen && !longest.compare_exchange_weak(seen, ns, std::memory_order_relaxed)) {
    }
}
}  // namespace

HoldStart lock_hold_start() { return HoldStart{Clock::now(), thread_cpu_ns()}; }

void note_lock_hold(const HoldStart& since) {
    raise_to(g_longest_hold_cpu_ns, thread_cpu_ns() - since.cpu_ns);
    raise_to(g_longest_hold_ns, std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - since.wall).count());
}

State& wm() {
    static State* s = [] {
        auto* st = new State;  // never destroyed: threads may end after static destruction
        st->desktop.h = HWND_DESKTOP;
        st->desktop.style = WS_VISIBLE | WS_CLIPCHILDREN;
        st->desktop.proc = WinDefWindowProc;
        st->object.h = HWND_OBJECT;
        st->object.proc = WinDefWindowProc;
        return st;
    }();
    return *s;
}

Window* find(HWND h) {
    if (h < 0x10000) return nullptr;
    return wm().windows.find(h);
}

Window* find_any(HWND h) {
    if (h == HWND_DESKTOP) return &wm().desktop;
    if (h == HWND_OBJECT) return &wm().object;
    return find(h);
}

Window* find_window(HWND h) {
    Window* w = find(h);
    if (!w) set_error(PMERR_INVALID_HWND);
    return w;
}

Window* find_any_window(HWND h) {
    Window* w = find_any(h);
    if (!w) set_error(PMERR_INVALID_HWND);
    return w;
}

Queue* current_queue() { return t_state.queue; }
void set_error(ERRORID e) { t_state.error = e; }
ULONG now_ms() {
    return static_cast<ULONG>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - wm().start).count());
}

void wake(Queue* q) {
    if (!q) return;
    q->stamp.fetch_add(1, std::memory_order_release);
    q->cv.notify_all();
}



bool post_locked(Queue* q, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!q || q->dead) return false;
    // Mouse moves are not worth queueing up: a newer one replaces one still waiting.
    if (msg == WM_MOUSEMOVE && !q->posted.empty()) {
        QMSG& b = q->posted.back();
        if (b.msg == WM_MOUSEMOVE && b.hwnd == hwnd) {
            b = make_msg(hwnd, msg, mp1, mp2);
            wake(q);
            return true;
        }
    }
    q->posted.push_back(make_msg(hwnd, msg, mp1, mp2));
    wake(q);
    return true;
}

MRESULT send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinSendMsg(hwnd, msg, mp1, mp2); }

namespace {
MRESULT send_to_queue(Lock& lk, Queue* target, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2,
                      std::function<MRESULT()>* call) {
    Queue* me = t_state.queue;
    if (!me) {
        set_error(PMERR_NO_MSG_QUEUE);
        return 0;
    }
    if (target->dead) return 0;
    QueueUse use(lk, me);
    SentMsg m;
    m.hwnd = hwnd;
    m.msg = msg;
    m.mp1 = mp1;
    m.mp2 = mp2;
    m.call = call;
    m.sender = me;
    target->sent.push_back(&m);
    wake(target);
    // The message lives on this stack: should the thread end while it waits (DosExit in a
    // procedure answering someone else), it is taken back from wherever it is. A target
    // that has not answered is still there: a queue that ends answers what it holds.
    struct Withdraw {
        Lock& lk;
        Queue* target;
        SentMsg& m;
        ~Withdraw() {
            if (!lk.owns_lock()) lk.lock();
            if (m.done) return;
            auto& q = target->sent;
            q.erase(std::remove(q.begin(), q.end(), &m), q.end());
            for (SentMsg*& h : target->handling)
                if (h == &m) h = nullptr;
        }
    } withdraw{lk, target, m};
    bool was_active = me->active;
    while (!m.done) {
        // While waiting, answer what others send us: two threads sending to each other
        // must not deadlock.
        if (!me->sent.empty()) {
            process_sent_locked(lk, me);
            continue;
        }
        unsigned seen = me->stamp.load(std::memory_order_acquire);
        if (spin_briefly(lk, [&] { return m.done.load() || me->stamp.load(std::memory_order_acquire) != seen; })) continue;
        if (m.done || me->stamp.load(std::memory_order_acquire) != seen) continue;
        lk.wait(me->cv);
    }
    me->active = was_active;
    if (m.failed) set_error(PMERR_SENDER_DIED);
    return m.result;
}
}  // namespace

MRESULT run_on_owner(HWND hwnd, std::function<MRESULT()> fn) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find_any(hwnd);
    if (!w) return 0;
    Queue* q = w->queue;
    if (!q || q == t_state.queue) {
        lk.unlock();
        return fn();
    }
    return send_to_queue(lk, q, hwnd, 0, 0, 0, &fn);
}

}  // namespace pm

using namespace pm;

HAB WinInitialize(ULONG) {
    State& s = wm();
    bool first = false;
    {
        Lock lk(s.mu);
        if (t_state.hab) return t_state.hab;
        t_state.hab = s.next_hab++;
        if (!s.classes_registered) {
            s.classes_registered = true;
            first = true;
        }
    }
    if (first) {
        register_frame_classes();
        pm_register_system_controls(t_state.hab);
        tray_start();
        // Scripts drive whatever program brings up the window system.
        automation_start_driver_if_requested();
    }
    return t_state.hab;
}

BOOL WinTerminate(HAB hab) {
    if (!hab || hab != t_state.hab) return FALSE;
    if (t_state.queue) WinDestroyMsgQueue(t_state.queue->h);
    t_state.hab = 0;
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG) {
    State& s = wm();
    Lock lk(s.mu);
    if (!hab || hab != t_state.hab) {
        set_error(PMERR_NOT_IN_A_PM_SESSION);
        return 0;
    }
    if (t_state.queue) {
        set_error(PMERR_MSG_QUEUE_ALREADY_EXISTS);
        return 0;
    }
    auto* q = new Queue;
    q->h = next_free_handle(s.next_queue, s.queues);
    q->hab = hab;
    q->thread = std::this_thread::get_id();
    q->tid = dos_current_tid();  // the number of the thread's information block
    s.queues[q->h] = q;
    t_state.queue = q;
    return q->h;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    DesktopFlush flush;
    State& s = wm();
    Queue* q = t_state.queue;
    if (!q || q->h != hmq) {
        set_error(PMERR_INVALID_HMQ);
        return FALSE;
    }
    {
        Lock lk(s.mu);
        if (q->closing) return TRUE;  // a WM_DESTROY handler of the queue's windows asks again
        q->closing = true;
    }
    // The queue's windows are destroyed first, with their WM_DESTROY on this thread: every
    // window of the queue whose parent is not, then whatever their procedures made meanwhile.
    for (int round = 0; round < 8; ++round) {
        std::vector<HWND> roots;
        {
            Lock lk(s.mu);
            for (auto& [h, w] : s.windows)
                if (w->queue == q && !w->destroying && !(w->parent && w->parent->queue == q)) roots.push_back(h);
        }
        if (roots.empty()) break;
        for (HWND h : roots) WinDestroyWindow(h);
    }
    Lock lk(s.mu);
    std::vector<HWND> left;
    for (auto& [h, w] : s.windows)
        if (w->queue == q) left.push_back(h);
    for (HWND h : left)
        if (Window* w = find(h)) forget_window_locked(w);
    // From here the thread has no queue; a WinGetMsg or a wait for an answer that this
    // call runs inside of comes back to find it ended and frees it on the way out.
    t_state.queue = nullptr;
    end_queue_locked(q);
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find(hwnd);
    if (!w) return hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT ? t_state.hab : 0;
    return w->queue ? w->queue->hab : 0;
}

ERRORID WinGetLastError(HAB) {
    ERRORID e = t_state.error;
    t_state.error = 0;
    return e;
}

BOOL WinQueryQueueInfo(HMQ hmq, PMQINFO pmqi, ULONG cbCopy) {
    if (!pmqi) return FALSE;
    State& s = wm();
    Lock lk(s.mu);
    auto it = s.queues.find(hmq);
    if (it == s.queues.end()) return FALSE;
    MQINFO info{};
    info.cb = sizeof(MQINFO);
    info.pid = static_cast<PID>(::getpid());
    info.tid = it->second->tid;
    info.cmsgs = static_cast<ULONG>(it->second->posted.size());
    std::memcpy(pmqi, &info, std::min<size_t>(cbCopy, sizeof info));
    return TRUE;
}

ULONG WinQueryQueueStatus(HWND) {
    State& s = wm();
    Lock lk(s.mu);
    Queue* q = t_state.queue;
    if (!q) return 0;
    return static_cast<ULONG>(q->posted.size() + q->sent.size() + q->paint.size());
}

BOOL WinQueryWindowProcess(HWND hwnd, PID* ppid, TID* ptid) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find(hwnd);
    if (!w || !w->queue) return FALSE;
    if (ppid) *ppid = static_cast<PID>(::getpid());
    if (ptid) *ptid = w->queue->tid;
    return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find_any_window(hwnd);
    if (!w) return 0;
    Queue* me = t_state.queue;
    if (!me) {
        set_error(PMERR_NO_MSG_QUEUE);
        return 0;
    }
    Queue* q = w->queue;
    if (!q || q == me) {
        PFNWP pfn = w->proc;
        lk.unlock();
        return pfn ? pfn(hwnd, msg, mp1, mp2) : 0;
    }
    return send_to_queue(lk, q, hwnd, msg, mp1, mp2, nullptr);
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    State& s = wm();
    Lock lk(s.mu);
    if (hwnd == 0) return post_locked(t_state.queue, 0, msg, mp1, mp2) ? TRUE : FALSE;
    Window* w = find_window(hwnd);
    if (!w) return FALSE;
    return post_locked(w->queue, hwnd, msg, mp1, mp2) ? TRUE : FALSE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    State& s = wm();
    Lock lk(s.mu);
    auto it = s.queues.find(hmq);
    if (it == s.queues.end()) {
        set_error(PMERR_INVALID_HMQ);
        return FALSE;
    }
    return post_locked(it->second, 0, msg, mp1, mp2) ? TRUE : FALSE;
}

namespace pm {
void translate_key_message(PQMSG q);
}

namespace {

// Keys taken off the queue become their accelerators' commands first; not while the thread
// tracks a frame with the keyboard, whose loop reads the keys itself.
void offer_for_translation(Lock& lk, Queue* me, PQMSG q) {
    if (q->msg != WM_CHAR || wm().track_queue == me) return;
    lk.unlock();
    translate_key_message(q);
    lk.lock();
}

}  // namespace

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last) {
    if (!pqmsg) return FALSE;
    State& s = wm();
    Lock lk(s.mu);
    Queue* me = t_state.queue;
    if (!me) {
        set_error(PMERR_NO_MSG_QUEUE);
        std::memset(pqmsg, 0, sizeof *pqmsg);
        return FALSE;
    }
    if (!take_locked(lk, me, pqmsg, hwndFilter, first, last, true, true)) {
        std::memset(pqmsg, 0, sizeof *pqmsg);
        return FALSE;
    }
    offer_for_translation(lk, me, pqmsg);
    return pqmsg->msg == WM_QUIT ? FALSE : TRUE;
}

BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG fl) {
    if (!pqmsg) return FALSE;
    State& s = wm();
    Lock lk(s.mu);
    Queue* me = t_state.queue;
    if (!me) {
        set_error(PMERR_NO_MSG_QUEUE);
        return FALSE;
    }
    bool got = take_locked(lk, me, pqmsg, hwndFilter, first, last, (fl & PM_REMOVE) != 0, false);
    if (got && (fl & PM_REMOVE)) offer_for_translation(lk, me, pqmsg);
    return got ? TRUE : FALSE;
}

BOOL WinWaitMsg(HAB, ULONG first, ULONG last) {
    State& s = wm();
    Lock lk(s.mu);
    Queue* me = t_state.queue;
    if (!me) return FALSE;
    QMSG m;
    return take_locked(lk, me, &m, 0, first, last, false, true) ? TRUE : FALSE;
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
    if (!pqmsg || !pqmsg->hwnd) return 0;
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find(pqmsg->hwnd);
    if (!w || !w->proc) return 0;
    if (w->queue != t_state.queue) {
        lk.unlock();
        return WinSendMsg(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
    }
    PFNWP pfn = w->proc;
    unsigned gen = w->paint_generation;
    lk.unlock();
    MRESULT r = pfn(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
    if (pqmsg->msg == WM_PAINT) {
        // A procedure that did not paint would be asked again and again: take its
        // update region as handled, as if it had painted.
        lk.lock();
        Window* after = find(pqmsg->hwnd);
        if (after && after->paint_generation == gen) after->invalid.clear();
    }
    return r;
}

BOOL WinInSendMsg(HAB) {
    State& s = wm();
    Lock lk(s.mu);
    return t_state.queue && !t_state.queue->handling.empty() ? TRUE : FALSE;
}

BOOL WinQueryMsgPos(HAB, PPOINTL pptl) {
    if (!pptl) return FALSE;
    State& s = wm();
    Lock lk(s.mu);
    if (!t_state.queue) return FALSE;
    *pptl = t_state.queue->last.ptl;
    return TRUE;
}

ULONG WinQueryMsgTime(HAB) {
    State& s = wm();
    Lock lk(s.mu);
    return t_state.queue ? t_state.queue->last.time : 0;
}

bool pm_wait_idle(ULONG ms) {
    State& s = wm();
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    Lock lk(s.mu);
    for (;;) {
        // Everything is looked at under the lock, where no message is ever between places:
        // a thread that posts or sends is itself still busy while it does.
        bool idle = s.desktop_dirty.empty() && !s.desktop_painting;
        for (auto& [h, q] : s.queues) {
            (void)h;
            if (!idle) break;
            if (q == t_state.queue) continue;  // the caller's own queue cannot drain while it waits
            if (!q->posted.empty() || !q->sent.empty() || q->active || !q->handling.empty()) idle = false;
            for (HWND pw : q->paint) {
                Window* w = find(pw);
                if (w && !w->invalid.empty() && is_showing(w) && !w->update_disabled) idle = false;
            }
        }
        if (idle) return true;
        if (Clock::now() >= deadline) return false;
        // Woken when a queue runs dry; the short time-out covers threads that never wait.
        lk.wait_for(s.idle_cv, std::chrono::milliseconds(1));
    }
}

void pm_lock_hold_measure(bool on) {
    g_longest_hold_ns = 0;
    g_longest_hold_cpu_ns = 0;
    g_measure_lock_holds = on;
}

long long pm_lock_hold_longest_ns(bool processor_time) {
    return processor_time ? g_longest_hold_cpu_ns.load() : g_longest_hold_ns.load();
}

void pm_reset_for_tests() {
    if (t_state.queue) WinDestroyMsgQueue(t_state.queue->h);
    State& s = wm();
    Lock lk(s.mu);
    for (Window* root : {&s.desktop, &s.object})
        while (root->first) forget_window_locked(root->first);
    s.classes.clear();
    s.classes_registered = false;
    s.enums.clear();
    s.enum_pos.clear();
    s.focus = s.active = s.capture = s.under_pointer = 0;
    s.keys_down.clear();
    for (bool& b : s.buttons) b = false;
    s.last_down_button = 0;
    s.last_down_hwnd = 0;
    s.pointer = POINTL{0, 0};
    t_state.hab = 0;
}
