// Threads, mutexes that keep the GUI thread pumping, events, shared memory and timers.
#include <atomic>
#include <string>
#include "tests/toolkit/fixture.h"

using namespace tltest;

namespace {

// Pits the GUI thread against a second thread for most of the toolkit's synchronisation calls, and
// checks the result code of each step. The thread functions and callbacks take no captures, so the
// two sides meet through statics and file-level objects whose atomics serve as flags. While a test
// waits for its worker it pumps messages or takes the toolkit's own lock, so calls sent to the GUI
// thread can still be served. The later tests rely on that: a worker has windows made here, and a
// dialog wait is ended from here.
class ToolkitThreads : public Toolkit {};

TEST_F(ToolkitThreads, TrylockReportsOwnershipAtOnce) {
    HMTX m = tl_mutex_new();
    ASSERT_NE(m, 0u);
    static HMTX shared;
    static std::atomic<int> stage;
    shared = m;
    // The handshake runs 1 (worker owns the mutex), 2 (worker may let go), 3 (worker has let go).
    // The static outlives the test body, so it is set back before the thread starts.
    stage = 0;
    tl_thread_new([](void*) {
        tl_mutex_lock(shared);
        stage = 1;
        while (stage != 2) DosSleep(1);
        tl_mutex_unlock(shared);
        stage = 3;
    }, nullptr, 0);
    ASSERT_TRUE(pump_until([] { return stage == 1; }));
    // 2 means another thread owns the mutex. After stage 3 the same call answers 0, which makes
    // this thread the owner and the unlock below valid.
    EXPECT_EQ(tl_mutex_trylock(m), 2);
    stage = 2;
    ASSERT_TRUE(pump_until([] { return stage == 3; }));
    EXPECT_EQ(tl_mutex_trylock(m), 0);
    EXPECT_EQ(tl_mutex_unlock(m), 0);
    EXPECT_EQ(tl_mutex_close(m), 0);
}

TEST_F(ToolkitThreads, EventsPostWaitAndReset) {
    HEV ev = tl_event_new();
    ASSERT_NE(ev, 0u);
    // A timeout of 0 turns the wait into a poll: 2 while the event is not posted, 0 once it is.
    EXPECT_EQ(tl_event_wait(ev, 0), 2);
    EXPECT_EQ(tl_event_post(ev), 0);
    // Waiting does not consume the post, which is why the next post answers 1 and the first reset
    // still answers 0.
    EXPECT_EQ(tl_event_wait(ev, 0), 0);
    EXPECT_EQ(tl_event_post(ev), 1) << "already posted";
    EXPECT_EQ(tl_event_reset(ev), 0);
    EXPECT_EQ(tl_event_reset(ev), 1) << "already reset";
    // Close takes the handle's address and answers 1 for a null pointer too, so its result does
    // not tell the two cases apart.
    EXPECT_EQ(tl_event_close(&ev), 1);
    EXPECT_EQ(tl_event_close(nullptr), 1);
}

TEST_F(ToolkitThreads, NamedEventsAndMemoryAreShared) {
    // The process id keeps test runs at the same time from meeting under one name. The event and
    // the memory both use it without clashing.
    std::string name = "tltest" + std::to_string(getpid());
    HEV a = tl_named_event_new(name.c_str());
    ASSERT_NE(a, 0u);
    HEV b = tl_named_event_get(name.c_str());
    ASSERT_NE(b, 0u);
    EXPECT_EQ(tl_named_event_post(a), 0);
    // Posted through one handle and seen through the other, so both stand for the same event.
    EXPECT_EQ(tl_named_event_wait(b, 0), 0);
    EXPECT_EQ(tl_named_event_close(b), 0);
    EXPECT_EQ(tl_named_event_close(a), 0);
    EXPECT_EQ(tl_named_event_close(a), 3) << "a closed handle";

    void* mem = nullptr;
    void* again = nullptr;
    ASSERT_EQ(tl_named_memory_new(&mem, 4096, name.c_str()), 1);
    EXPECT_EQ(tl_named_memory_new(&again, 4096, name.c_str()), 0) << "the name is taken";
    static_cast<char*>(mem)[0] = 'T';
    void* seen = nullptr;
    // The size is passed as 0 here, and the existing block is still found by its name.
    ASSERT_EQ(tl_named_memory_get(&seen, 0, name.c_str()), 1);
    EXPECT_EQ(static_cast<char*>(seen)[0], 'T');
    EXPECT_EQ(tl_named_memory_free(nullptr, seen), 0);
    EXPECT_EQ(tl_named_memory_free(nullptr, mem), 0);
}

std::atomic<int> ticks_once{0}, ticks_kept{0};
int once(void*) { ++ticks_once; return 0; }
int kept(void*) { ++ticks_kept; return 1; }

TEST_F(ToolkitThreads, TimersRunUntilTheirCallbackSaysStop) {
    // Without a callback no timer is made and the answer is 0, so 0 is never a usable timer number
    // below.
    EXPECT_EQ(tl_timer_connect(10, nullptr, nullptr), 0);
    int a = tl_timer_connect(5, once, nullptr);
    int b = tl_timer_connect(5, kept, nullptr);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    // Both timers run at 5 ms, so five ticks of the kept one leave time for a wrong second tick of
    // the other to show.
    ASSERT_TRUE(pump_until([] { return ticks_kept >= 5; }));
    EXPECT_EQ(ticks_once.load(), 1) << "a callback that returns 0 fires exactly once";
    tl_timer_disconnect(b);
    int seen = ticks_kept;
    pump(60);
    // One tick may already be on its way at the disconnect: with 5 seen, 6 is accepted. A timer
    // still running would add about twelve in 60 ms.
    EXPECT_LE(ticks_kept.load(), seen + 1);
}

// A worker creates windows on the GUI thread through tl_window_call, thousands of times,
// while the GUI thread itself waits for the same mutex.
struct Stress {
    HMTX mutex = 0;
    HWND hidden = 0;
    TID gui = 0;
    std::atomic<int> made{0};
    std::atomic<int> wrong_thread{0};
    std::atomic<bool> done{false};
};
Stress stress;

void make_and_drop(void*) {
    // Counted rather than asserted here; the test checks the total after the worker has finished.
    if (tl_thread_id() != stress.gui) ++stress.wrong_thread;
    HWND box = tl_box_new(BOXVERT, 0);
    HWND text = tl_text_new("made", 0);
    tl_box_pack_start(box, text, 10, 10, 0, 0, 0);
    tl_window_destroy(box);
    ++stress.made;
}

void worker(void*) {
    for (int i = 0; i < 3000; ++i) {
        tl_mutex_lock(stress.mutex);
        // The mutex stays held across the call, so the GUI thread must run make_and_drop even
        // while it waits in tl_mutex_lock. A lock that stopped pumping would leave both threads
        // stuck.
        tl_window_call(stress.hidden, make_and_drop, nullptr);
        tl_mutex_unlock(stress.mutex);
    }
    // Set after the last unlock, so once the test sees it the worker is through with the mutex and
    // it can be closed.
    stress.done = true;
}

TEST_F(ToolkitThreads, WorkerCreatesWindowsWhileTheGuiThreadWaitsForTheMutex) {
    stress.mutex = tl_mutex_new();
    stress.hidden = tl_hidden_window();
    stress.gui = tl_thread_id();
    ASSERT_NE(tl_thread_new(worker, nullptr, 0), -1);
    int locked = 0;
    while (!stress.done) {
        ASSERT_EQ(tl_mutex_lock(stress.mutex), 0);
        ++locked;
        tl_mutex_unlock(stress.mutex);
        // Gives the message loop a turn outside the lock before the next attempt.
        tl_main_sleep(0);
    }
    EXPECT_EQ(stress.made.load(), 3000);
    EXPECT_EQ(stress.wrong_thread.load(), 0);
    EXPECT_GT(locked, 0);
    tl_mutex_close(stress.mutex);
}

}  // namespace

namespace {

struct Waiter {
    TL_DIALOG* dialog = nullptr;
    std::atomic<bool> waiting{false};
    // -1 stands for a wait that has not returned; the test dismisses with 7 to tell the two apart.
    std::atomic<intptr_t> result{-1};
};
Waiter waiter;

// A thread that owns no window waits for a dialog that the GUI thread dismisses.
TEST_F(ToolkitThreads, DialogWaitEndsOnAThreadWithoutWindows) {
    waiter.dialog = tl_dialog_new((void*)5);
    ASSERT_NE(waiter.dialog, nullptr);
    EXPECT_EQ(waiter.dialog->data, (void*)5);
    tl_thread_new([](void*) {
        waiter.waiting = true;
        waiter.result = (intptr_t)tl_dialog_wait(waiter.dialog);
    }, nullptr, 0);
    ASSERT_TRUE(pump_until([] { return waiter.waiting.load(); }));
    // The flag is raised just before the wait is entered, so this pause lets the worker get into
    // it.
    pump(50);
    EXPECT_EQ(waiter.result.load(), -1) << "still waiting";
    EXPECT_EQ(tl_dialog_dismiss(waiter.dialog, (void*)7), 0);
    EXPECT_TRUE(pump_until([] { return waiter.result.load() == 7; }));
}

int dismiss_with_three(HWND, void* d) { return tl_dialog_dismiss(static_cast<TL_DIALOG*>(d), (void*)3); }

TEST_F(ToolkitThreads, DialogWaitRunsTheLoopOfItsOwnThread) {
    HWND f = window(200, 100);
    HWND b = tl_button_new("Done", 0);
    tl_box_pack_start(f, b, 80, 30, 0, 0, 0);
    tl_window_show(f);
    tl_window_redraw(f);
    TL_DIALOG* d = tl_dialog_new(nullptr);
    tl_signal_connect(b, "clicked", TL_SIGNAL_FUNC(dismiss_with_three), d);
    pm_wait_idle(1000);
    // No second thread helps here: if the click is still queued when the wait begins, the wait
    // itself must dispatch it to reach dismiss_with_three.
    click(b);
    EXPECT_EQ((intptr_t)tl_dialog_wait(d), 3);
}

}  // namespace
