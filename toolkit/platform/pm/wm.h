// The window manager's own state, shared by its source files and by no one else.
//
// Everything here is guarded by one lock, wm().mu. It is never held while a window procedure,
// a graphics call or any other outside code runs: code reads what it needs under the lock,
// lets go, then calls out, and looks a window up again by handle afterwards (it may be gone).
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "toolkit/platform/display/region.h"
#include "toolkit/platform/pm/pm.h"

namespace pm {

using Clock = std::chrono::steady_clock;

// Posted by the input to activate a frame on its own thread; handled inside the queue and
// never seen by a window procedure.
constexpr ULONG WM_PM_ACTIVATE = 0x0FF0;

// Benchmarks can have the longest stretch the lock is held measured (pm_lock_hold_*), in
// wall time and in the holding thread's processor time.
extern std::atomic<bool> g_measure_lock_holds;
struct HoldStart {
    Clock::time_point wall{};
    long long cpu_ns = 0;
};
HoldStart lock_hold_start();
void note_lock_hold(const HoldStart& since);

// The lock on the shared state, held from construction until it is let go, also while
// waiting on a condition.
class Lock {
public:
    explicit Lock(std::mutex& m) : lk_(m) { held(); }
    ~Lock() {
        if (lk_.owns_lock()) released();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void lock() {
        lk_.lock();
        held();
    }
    void unlock() {
        released();
        lk_.unlock();
    }
    bool owns_lock() const { return lk_.owns_lock(); }
    void wait(std::condition_variable& cv) {
        released();
        cv.wait(lk_);
        held();
    }
    template <class Duration>
    void wait_for(std::condition_variable& cv, Duration d) {
        released();
        cv.wait_for(lk_, d);
        held();
    }
    void wait_until(std::condition_variable& cv, Clock::time_point t) {
        released();
        cv.wait_until(lk_, t);
        held();
    }

private:
    void held() { since_ = g_measure_lock_holds.load(std::memory_order_relaxed) ? lock_hold_start() : HoldStart{}; }
    void released() {
        if (since_.wall != Clock::time_point{}) note_lock_hold(since_);
    }
    std::unique_lock<std::mutex> lk_;
    HoldStart since_{};
};

struct Queue;

// Handles have their top bit set. Counting goes on from the last one given; past the
// largest value it starts again at the first, passing over handles still in use.
constexpr ULONG kFirstHandle = 0x80000001u;
template <class InUse>
ULONG next_free_handle(ULONG& counter, const InUse& in_use) {
    for (;;) {
        ULONG h = counter++;
        if (counter < kFirstHandle) counter = kFirstHandle;
        if (h >= kFirstHandle && !in_use.count(h)) return h;
    }
}

struct Window;

// The live windows by handle. Handles are handed out in sequence, so their low bits alone
// spread them over the table: a look-up is an index and, nearly always, one comparison.
class WindowTable {
public:
    using Entry = std::pair<HWND, Window*>;
    Window* find(HWND h) const {
        if (slots_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Entry& e = slots_[i];
            if (e.first == h) return e.second;
            if (e.first == kEmpty) return nullptr;
        }
    }
    size_t count(HWND h) const { return find(h) ? 1 : 0; }
    size_t size() const { return live_; }
    void insert(HWND h, Window* w) {
        if (2 * (used_ + 1) > slots_.size()) rehash();
        const size_t mask = slots_.size() - 1;
        size_t i = h & mask;
        while (slots_[i].first != kEmpty && slots_[i].first != kGone) i = (i + 1) & mask;
        if (slots_[i].first == kEmpty) ++used_;
        slots_[i] = Entry{h, w};
        ++live_;
    }
    void erase(HWND h) {
        if (slots_.empty()) return;
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            Entry& e = slots_[i];
            if (e.first == kEmpty) return;
            if (e.first == h) {
                e = Entry{kGone, nullptr};
                --live_;
                return;
            }
        }
    }

    // Iterates over the live entries only.
    class iterator {
    public:
        iterator(std::vector<Entry>* v, size_t i) : v_(v), i_(i) { skip(); }
        Entry& operator*() const { return (*v_)[i_]; }
        iterator& operator++() {
            ++i_;
            skip();
            return *this;
        }
        bool operator!=(const iterator& o) const { return i_ != o.i_; }

    private:
        void skip() {
            while (i_ < v_->size() && ((*v_)[i_].first == kEmpty || (*v_)[i_].first == kGone)) ++i_;
        }
        std::vector<Entry>* v_;
        size_t i_;
    };
    iterator begin() { return iterator(&slots_, 0); }
    iterator end() { return iterator(&slots_, slots_.size()); }

private:
    // Never handles: those are 0x10000 and above.
    static constexpr HWND kEmpty = 0, kGone = 1;
    void rehash() {
        std::vector<Entry> old;
        old.swap(slots_);
        size_t n = 64;
        while (n < 4 * (live_ + 1)) n *= 2;
        slots_.assign(n, Entry{kEmpty, nullptr});
        used_ = live_ = 0;
        for (const Entry& e : old)
            if (e.first != kEmpty && e.first != kGone) insert(e.first, e.second);
    }
    std::vector<Entry> slots_;
    size_t used_ = 0;  // live and gone
    size_t live_ = 0;
};

struct WindowClass {
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cb_words = 0;
};

struct Window {
    HWND h = 0;
    const WindowClass* cls = nullptr;
    PFNWP proc = nullptr;
    ULONG style = 0;
    USHORT id = 0;
    Window* parent = nullptr;
    HWND owner = 0;
    // Children in z-order: first is the topmost. Siblings: prev is above, next below.
    Window* first = nullptr;
    Window* last = nullptr;
    Window* prev = nullptr;
    Window* next = nullptr;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    std::vector<std::uintptr_t> words;
    std::string text;
    std::map<ULONG, std::vector<BYTE>> presparams;
    Queue* queue = nullptr;
    Region invalid;                 // window coordinates
    bool in_paint_list = false;
    bool destroying = false;        // inside a tree whose WM_DESTROY messages are going out
    bool destroy_root = false;      // the window WinDestroyWindow was called for
    bool update_disabled = false;
    unsigned paint_generation = 0;  // counts WinBeginPaint, so dispatch can tell if it painted
    // Frames.
    ULONG frame_flags = 0;          // FCF_* it was built with
    LONG restore[4] = {0, 0, 0, 0}; // x, y, cx, cy before minimise / maximise
    HWND focus_save = 0;
    HPOINTER icon = 0;
    ULONG frame_user_flags = 0;     // QWS_FLAGS
    ULONG frame_result = 0;         // QWS_RESULT
};

// A message sent from another thread, waiting in the receiver's queue. It lives on the
// sender's stack; the sender waits until `done`.
struct SentMsg {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = 0, mp2 = 0;
    std::function<MRESULT()>* call = nullptr;  // a window-manager task instead of a message
    MRESULT result = 0;
    std::atomic<bool> done{false};  // read without the lock while the sender spins
    bool failed = false;
    Queue* sender = nullptr;
};

struct Timer {
    HWND hwnd = 0;
    ULONG id = 0;
    ULONG interval = 0;
    Clock::time_point due;
};

struct Queue {
    HMQ h = 0;
    HAB hab = 0;
    std::thread::id thread;
    TID tid = 0;
    std::deque<QMSG> posted;
    std::deque<SentMsg*> sent;
    std::vector<HWND> paint;        // windows that may need WM_PAINT
    std::vector<Timer> timers;
    std::condition_variable cv;
    bool waiting = false;           // blocked in WinGetMsg / WinWaitMsg with nothing to do
    bool active = false;            // took a message and has not come back for the next
    // Messages from other threads being processed now, innermost last; an entry becomes
    // null when its sender leaves before the answer.
    std::vector<SentMsg*> handling;
    bool closing = false;           // WinDestroyMsgQueue is destroying its windows
    bool dead = false;              // ended: refuses messages, and no thread's queue any more
    int in_use = 0;                 // frames of its thread inside the queue's code; the last
                                    // one out frees a queue that ended meanwhile
    QMSG last{};                    // the message last taken, for WinQueryMsgPos / Time
    std::atomic<unsigned> stamp{0}; // bumped by every wake, so a spinning waiter sees news
};

struct State {
    std::mutex mu;
    WindowTable windows;
    std::unordered_map<std::string, std::unique_ptr<WindowClass>> classes;
    std::unordered_map<HMQ, Queue*> queues;
    std::unordered_map<HENUM, std::vector<HWND>> enums;
    std::unordered_map<HENUM, size_t> enum_pos;
    Window desktop;
    Window object;
    bool classes_registered = false;
    HWND next_handle = kFirstHandle;
    HMQ next_queue = kFirstHandle;
    HAB next_hab = kFirstHandle;
    HENUM next_enum = kFirstHandle;
    ULONG next_timer_id = 0x8000;
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;
    POINTL pointer{0, 0};
    HWND under_pointer = 0;         // for WM_MOUSEENTER / WM_MOUSELEAVE
    bool buttons[4] = {false, false, false, false};
    std::map<LONG, bool> keys_down;
    // Double clicks.
    int last_down_button = 0;
    HWND last_down_hwnd = 0;
    POINTL last_down_pos{0, 0};
    Clock::time_point last_down_time;
    bool last_down_was_dblclk = false;
    Clock::time_point start = Clock::now();
    // Tracking (WinTrackRect): mouse and keys go to this queue, addressed to track_hwnd.
    Queue* track_queue = nullptr;
    HWND track_hwnd = 0;
    // Told whenever a queue runs out of work, for pm_wait_idle.
    std::condition_variable idle_cv;
    // The desktop background still to paint.
    Region desktop_dirty;
    bool desktop_painting = false;
    // Bumped whenever a change could alter any window's visible region, so that presentation
    // spaces handed out earlier catch up before they draw. Written under the lock.
    std::atomic<unsigned> layout_stamp{0};
};

State& wm();

// Looks up a real window (not the desktop or object window); null when it does not exist.
Window* find(HWND h);
// Also accepts HWND_DESKTOP and HWND_OBJECT.
Window* find_any(HWND h);
// As find and find_any, but a missing window also sets PMERR_INVALID_HWND for the caller.
Window* find_window(HWND h);
Window* find_any_window(HWND h);
// The calling thread's queue, or null.
Queue* current_queue();
void set_error(ERRORID e);
ULONG now_ms();

// Tree helpers (lock held).
void link_child(Window* parent, Window* w, HWND insert_behind);  // HWND_TOP, HWND_BOTTOM or a sibling
void unlink_child(Window* w);
bool is_showing(const Window* w);       // visible itself and every ancestor up to the desktop
bool is_visible_chain(const Window* w); // WS_VISIBLE up to the root, desktop or object
POINTL screen_origin(const Window* w);  // of its bottom-left corner, on the root's plane
Window* root_of(Window* w);              // &desktop or &object
bool is_frame(const Window* w);
Window* child_with_id(Window* parent, USHORT id);
// Whether `hwnd` is `owner` or among its owners, so that owning it would close a loop.
bool owner_cycle_locked(HWND hwnd, HWND owner);

// Messages.
MRESULT send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Runs `fn` on the thread that owns `hwnd` (directly when that is this thread) and returns
// its result; 0 when the window or its thread is gone.
MRESULT run_on_owner(HWND hwnd, std::function<MRESULT()> fn);
bool post_locked(Queue* q, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void wake(Queue* q);

// Painting (lock held unless noted).
// Adds to a window's update region (window coordinates); children as PM does: always when
// the window does not clip them, else only when asked. `skip` and its subtree are left out.
void invalidate_locked(Window* w, const Region& r_window, bool children, const Window* skip = nullptr);
// Something on `parent`'s plane (root coordinates) was uncovered: everything under it there
// repaints, `skip` excepted.
void expose_locked(Window* parent, const Region& r_root, const Window* skip);
void invalidate_subtree_locked(Window* w);
RECTL screen_rect(const Window* w);  // its rectangle on the root's plane
// On the root's plane; only within `limit` (root coordinates) when one is given.
Region visible_region_locked(const Window* w, bool clip_children, const RECTL* limit = nullptr);
void drop_paint_locked(Window* w);
// Windows moved, resized, restacked, reparented, shown or hidden, or changed their clipping
// styles (lock held).
void layout_changed_locked();
// Paints what is pending of the desktop's background. Lock NOT held.
void flush_desktop();
// Declared before a Lock, it paints the desktop after the lock is let go.
struct DesktopFlush {
    DesktopFlush() = default;
    DesktopFlush(const DesktopFlush&) = delete;
    DesktopFlush& operator=(const DesktopFlush&) = delete;
    ~DesktopFlush() { flush_desktop(); }
};

// Focus bookkeeping when a subtree goes away (lock held).
void forget_window_locked(Window* w);

// Timers.
void stop_window_timers_locked(Window* w);

// Frames.
MRESULT frame_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT titlebar_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void register_frame_classes();
void frame_format(HWND frame);
Window* top_level_of(Window* w);  // the ancestor whose parent is the desktop, or null
void switch_forget_window(HWND hwnd);
void switch_window_visibility(HWND hwnd, bool visible);

// The desktop's tray server, on a thread of its own (unless TRELLIS_TRAY=0).
void tray_start();

}  // namespace pm
