// Threads and queues that end at awkward moments: a thread that ends inside a procedure
// answering another thread's send, or while it waits for an answer itself, and a queue
// destroyed by a procedure running inside WinGetMsg or inside its own thread's wait.
#include "tests/platform/pm/pm_test_util.h"

#include <atomic>
#include <future>
#include <memory>

#include "toolkit/platform/dos/dos.h"

using namespace pmtest;

namespace {

class Lifetimes : public PmTest {};

// Runs `f` on a thread of its own with a queue; false when it has not come back within
// five seconds (the thread is then left behind: it is stuck for good).
template <class F>
bool finishes(F f) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> fut = done->get_future();
    std::thread t([f, done] {
        HAB hab = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(hab, 0);
        f();
        WinDestroyMsgQueue(q);
        WinTerminate(hab);
        done->set_value();
    });
    if (fut.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        t.detach();
        return false;
    }
    t.join();
    return true;
}

// Polls for what another thread's end brings about (its thread-local clean-up runs after
// DosWaitThread has seen it go); false after five seconds.
template <class F>
bool eventually(F pred) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// How a thread leaves in the middle of a procedure.
enum class Leave { exit_thread, destroy_queue_then_exit };

struct EndingThread {
    Leave how;
    std::atomic<HWND> window{0};
    std::atomic<bool> ended{false};
};

MRESULT ends_its_thread(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER) {
        auto* t = static_cast<EndingThread*>(WinQueryWindowPtr(h, 0));
        if (t->how == Leave::destroy_queue_then_exit) WinDestroyMsgQueue(static_cast<HMQ>(WinQueryWindowULong(h, QWL_HMQ)));
        t->ended = true;
        DosExit(EXIT_THREAD, 0);
    }
    return WinDefWindowProc(h, m, a, b);
}

void ending_thread_main(ULONG_PTR p) {
    auto* t = reinterpret_cast<EndingThread*>(p);
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    HWND w = WinCreateWindow(HWND_OBJECT, "ender", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    WinSetWindowPtr(w, 0, t);
    t->window = w;
    QMSG q;
    while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
}

TEST_F(Lifetimes, AThreadThatEndsWhileAnsweringASendReleasesTheSenderWithZero) {
    ASSERT_TRUE(WinRegisterClass(hab, "ender", ends_its_thread, 0, sizeof(void*)));
    for (Leave how : {Leave::exit_thread, Leave::destroy_queue_then_exit}) {
        SCOPED_TRACE(how == Leave::exit_thread ? "DosExit" : "WinDestroyMsgQueue, then DosExit");
        auto t = std::make_shared<EndingThread>();
        t->how = how;
        TID tid = 0;
        ASSERT_EQ(DosCreateThread(&tid, ending_thread_main, reinterpret_cast<ULONG_PTR>(t.get()), 0, 0), 0u);
        while (!t->window) std::this_thread::yield();
        HWND w = t->window;
        MRESULT r = 1;
        ERRORID err = 0;
        ASSERT_TRUE(finishes([&r, &err, w] {
            r = WinSendMsg(w, WM_USER, 0, 0);
            err = WinGetLastError(0);
        })) << "the sender was never released";
        EXPECT_TRUE(t->ended);
        EXPECT_EQ(r, 0u);
        EXPECT_EQ(err, ERRORID(PMERR_SENDER_DIED));
        ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), 0u);
        EXPECT_TRUE(eventually([&] { return !WinIsWindow(hab, w); }));
    }
}

// The mirror case: a thread that ends while its own send waits in another queue takes the
// message (which lives on its stack) back, so the other thread never processes it.
std::atomic<bool> g_release_blocker{false}, g_blocker_entered{false};
MRESULT blocker(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER) {
        g_blocker_entered = true;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!g_release_blocker && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
    return recorder_proc(h, m, a, b);
}

struct Waiter {
    HWND target = 0;
    std::atomic<HWND> window{0};
    std::atomic<bool> sending{false};
};

MRESULT exits_when_asked(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER + 1) DosExit(EXIT_THREAD, 0);
    return WinDefWindowProc(h, m, a, b);
}

void waiter_main(ULONG_PTR p) {
    auto* w = reinterpret_cast<Waiter*>(p);
    HAB hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    w->window = WinCreateWindow(HWND_OBJECT, "exiter", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    // Queued behind the blocked procedure; a send to this thread arrives while it waits.
    w->sending = true;
    WinSendMsg(w->target, WM_USER + 5, 0, 0);
    ADD_FAILURE() << "the waiting thread was to end inside its wait";
}

TEST_F(Lifetimes, AThreadThatEndsWhileItsOwnSendWaitsTakesTheMessageBack) {
    ASSERT_TRUE(WinRegisterClass(hab, "blocker", blocker, 0, 0));
    ASSERT_TRUE(WinRegisterClass(hab, "exiter", exits_when_asked, 0, 0));
    g_release_blocker = false;
    g_blocker_entered = false;
    HWND busy = 0;
    PumpThread b([&](HAB) { busy = WinCreateWindow(HWND_OBJECT, "blocker", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr); });
    ASSERT_TRUE(WinPostMsg(busy, WM_USER, 0, 0));  // keeps its thread inside the procedure
    while (!g_blocker_entered) std::this_thread::yield();
    auto w = std::make_shared<Waiter>();
    w->target = busy;
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(&tid, waiter_main, reinterpret_cast<ULONG_PTR>(w.get()), 0, 0), 0u);
    while (!w->sending) std::this_thread::yield();
    HWND waiting = w->window;
    // The waiting thread answers this inside its wait, and ends there.
    MRESULT r = 1;
    ASSERT_TRUE(finishes([&r, waiting] { r = WinSendMsg(waiting, WM_USER + 1, 0, 0); }));
    EXPECT_EQ(r, 0u);
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), 0u);
    take_log();
    g_release_blocker = true;
    // The other thread goes on with its queue; the ended thread's message is not in it.
    EXPECT_EQ(WinSendMsg(busy, WM_USER + 6, 0, 0), 0u);
    auto seen = only(take_log(), {WM_USER + 5, WM_USER + 6});
    EXPECT_EQ(seen, (std::vector<std::pair<HWND, ULONG>>{{busy, WM_USER + 6}}));
    b.stop();
}

// A procedure that destroys its own thread's queue while a WinGetMsg or a wait for an
// answer of that thread is running underneath it.
struct QueueEnder {
    std::atomic<HWND> window{0};
    HWND bounce = 0;  // main's window, for the nested case
    std::atomic<bool> calls_failed{false};
    std::atomic<bool> loop_ended{false};
    std::atomic<bool> send_returned{false};
    std::atomic<MRESULT> answer{0};
};
QueueEnder* g_ender = nullptr;

MRESULT destroys_own_queue(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER) {
        WinDestroyMsgQueue(static_cast<HMQ>(WinQueryWindowULong(h, QWL_HMQ)));
        // Meanwhile everything that needs the queue fails cleanly.
        QMSG q;
        bool failed = !WinPeekMsg(0, &q, 0, 0, 0, PM_REMOVE) && !WinPostMsg(0, WM_USER, 0, 0) &&
                      WinCreateWindow(HWND_OBJECT, "recorder", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr) == 0 &&
                      WinGetLastError(0) == PMERR_NO_MSG_QUEUE && !WinInSendMsg(0);
        g_ender->calls_failed = failed;
        return 42;
    }
    return recorder_proc(h, m, a, b);
}

// On main's thread: sends back to the window that sent to it, so that window's procedure
// runs inside its own thread's wait for this answer.
MRESULT bounces_back(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER + 2) return WinSendMsg(static_cast<HWND>(a), WM_USER, 0, 0) + 1;
    return WinDefWindowProc(h, m, a, b);
}

TEST_F(Lifetimes, AQueueDestroyedUnderWinGetMsgOrUnderAWaitEndsWhenItsThreadIsBackOutside) {
    ASSERT_TRUE(WinRegisterClass(hab, "queueender", destroys_own_queue, 0, 0));
    ASSERT_TRUE(WinRegisterClass(hab, "bouncer", bounces_back, 0, 0));
    HWND bouncer = WinCreateWindow(HWND_OBJECT, "bouncer", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    for (bool in_wait : {false, true}) {
        SCOPED_TRACE(in_wait ? "inside its own wait for an answer" : "inside WinGetMsg");
        QueueEnder e;
        e.bounce = bouncer;
        g_ender = &e;
        std::thread t([&e, in_wait] {
            HAB h = WinInitialize(0);
            WinCreateMsgQueue(h, 0);
            HWND w = WinCreateWindow(HWND_OBJECT, "queueender", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
            e.window = w;
            if (in_wait) {
                while (!e.bounce) std::this_thread::yield();
                e.answer = WinSendMsg(e.bounce, WM_USER + 2, w, 0);
                e.send_returned = true;
            }
            QMSG q;
            while (WinGetMsg(h, &q, 0, 0, 0)) WinDispatchMsg(h, &q);
            e.loop_ended = true;
            // The thread can start over with a new queue.
            HMQ again = WinCreateMsgQueue(h, 0);
            if (again) WinDestroyMsgQueue(again);
            WinTerminate(h);
        });
        while (!e.window) std::this_thread::yield();
        HWND w = e.window;
        take_log();
        if (in_wait) {
            // Main answers the bounce while its own loop runs.
            pump_until(hab, [&] { return e.loop_ended.load(); });
            EXPECT_TRUE(e.send_returned);
            EXPECT_EQ(e.answer.load(), 43u);
        } else {
            EXPECT_EQ(WinSendMsg(w, WM_USER, 0, 0), 42u);
            eventually([&] { return e.loop_ended.load(); });
        }
        if (!e.loop_ended) {
            t.detach();  // stuck for good
            FAIL() << "WinGetMsg did not come back once the queue had gone";
        }
        t.join();
        EXPECT_TRUE(e.calls_failed);
        EXPECT_FALSE(WinIsWindow(hab, w));
        EXPECT_EQ(only(take_log(), {WM_DESTROY}), (std::vector<std::pair<HWND, ULONG>>{{w, WM_DESTROY}}));
        g_ender = nullptr;
    }
}

}  // namespace
