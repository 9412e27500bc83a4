// Messages and queues: sent before posted, across threads in both directions, WM_QUIT,
// peeking, threads without queues, threads that end, paint and timers when idle.
#include "tests/platform/pm/pm_test_util.h"

#include <atomic>

using namespace pmtest;

namespace {

// Checks how messages travel through a thread's queue: their order, filters, sends between
// threads, timers, and what ends along with a thread or window. Each test runs on the fixture's
// fresh window manager and either takes messages by hand with WinPeekMsg or WinGetMsg, or lets
// pump dispatch them and reads the log shared by the recorder windows. Creating a window can log
// messages as well, so tests empty the log before the step they measure. Tests that send to
// another thread first need its window handle, from a PumpThread's start callback or by spinning
// on an atomic.
class Messages : public PmTest {};

TEST_F(Messages, PostedMessagesArriveInOrderAfterSentOnes) {
    HWND w = child(HWND_OBJECT, 0, 0, 1, 1);
    take_log();
    WinPostMsg(w, WM_USER + 1, 1, 0);
    WinPostMsg(w, WM_USER + 2, 2, 0);
    WinSendMsg(w, WM_USER + 3, 3, 0);  // runs at once, before the posted ones are taken
    pump(hab);
    auto seen = only(take_log(), {WM_USER + 1, WM_USER + 2, WM_USER + 3});
    std::vector<std::pair<HWND, ULONG>> want{{w, WM_USER + 3}, {w, WM_USER + 1}, {w, WM_USER + 2}};
    EXPECT_EQ(seen, want);
}

TEST_F(Messages, GetMsgEndsOnQuitAndPeekCanLeaveMessagesInPlace) {
    HWND w = child(HWND_OBJECT, 0, 0, 1, 1);
    WinPostMsg(w, WM_USER, 5, 6);
    // With no window given, the message goes to the calling thread's own queue, so WM_QUIT waits
    // there behind WM_USER.
    WinPostMsg(0, WM_QUIT, 0, 0);
    QMSG q;
    ASSERT_TRUE(WinPeekMsg(hab, &q, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(q.msg, ULONG(WM_USER));
    ASSERT_TRUE(WinPeekMsg(hab, &q, 0, 0, 0, PM_NOREMOVE));  // still there
    EXPECT_EQ(q.mp1, 5u);
    EXPECT_TRUE(WinGetMsg(hab, &q, 0, 0, 0));
    EXPECT_EQ(q.hwnd, w);
    EXPECT_EQ(q.mp2, 6u);
    // WinGetMsg answers FALSE for WM_QUIT, yet still fills q and takes the message out, which is
    // why the peek below finds the queue empty.
    EXPECT_FALSE(WinGetMsg(hab, &q, 0, 0, 0));
    EXPECT_EQ(q.msg, ULONG(WM_QUIT));
    EXPECT_FALSE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
}

TEST_F(Messages, FiltersPickByWindowAndRange) {
    HWND a = child(HWND_OBJECT, 0, 0, 1, 1);
    HWND b = child(HWND_OBJECT, 0, 0, 1, 1);
    WinPostMsg(a, WM_USER + 1, 0, 0);
    WinPostMsg(b, WM_USER + 2, 0, 0);
    WinPostMsg(a, WM_USER + 3, 0, 0);
    QMSG q;
    // The filter on b passes over the older message for a, which keeps its place.
    ASSERT_TRUE(WinPeekMsg(hab, &q, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, ULONG(WM_USER + 2));
    // Equal bounds pick out a single message number. WM_USER + 1 is older but out of range, so the
    // unfiltered peek below gets it last.
    ASSERT_TRUE(WinPeekMsg(hab, &q, 0, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(q.msg, ULONG(WM_USER + 3));
    ASSERT_TRUE(WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(q.msg, ULONG(WM_USER + 1));
}

TEST_F(Messages, ThreadsWithoutQueueCannotSendOrCreateButCanPost) {
    HWND w = child(HWND_OBJECT, 0, 0, 1, 1);
    // The results start out as the opposite of what a refused call returns, so a call that left
    // them alone would not pass.
    MRESULT sent = 1;
    HWND created = 1;
    BOOL posted = FALSE;
    QMSG q;
    BOOL got = TRUE;
    std::thread([&] {
        sent = WinSendMsg(w, WM_USER, 0, 0);
        created = WinCreateWindow(HWND_OBJECT, "recorder", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
        posted = WinPostMsg(w, WM_USER + 9, 0, 0);
        // This must return at once without a queue. If it waited, the join would never finish.
        got = WinGetMsg(0, &q, 0, 0, 0);
    }).join();
    EXPECT_EQ(sent, 0u);
    EXPECT_EQ(created, 0u);
    EXPECT_FALSE(got);
    EXPECT_TRUE(posted);
    // The posted message is still in the queue of w's thread and is logged only once pump
    // dispatches it, so emptying the log here does not lose it.
    take_log();
    pump(hab);
    EXPECT_EQ(only(take_log(), {WM_USER + 9}).size(), 1u);
}

// Answers WM_USER with its thread's id and, for WM_USER + 1, sends WM_USER to the window in mp1
// first, so that two threads end up sending to each other.
MRESULT echo_proc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER) return static_cast<MRESULT>(gettid());
    // mp2 counts the rounds left, and passing h as the next mp1 swaps the roles of the two windows
    // at each level. With mp2 at 0 the recursion ends. C++ does not fix which of the two sends
    // runs first, but the sum is the same either way.
    if (m == WM_USER + 1) return WinSendMsg(static_cast<HWND>(a), WM_USER, 0, 0) + (b ? WinSendMsg(static_cast<HWND>(a), WM_USER + 1, h, b - 1) : 0);
    return WinDefWindowProc(h, m, a, b);
}

TEST_F(Messages, SendAcrossThreadsRunsOnTheOwnerAndNestedSendsBackDoNotDeadlock) {
    ASSERT_TRUE(WinRegisterClass(hab, "echo", echo_proc, 0, 0));
    HWND mine = WinCreateWindow(HWND_OBJECT, "echo", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    HWND theirs = 0;
    pid_t their_tid = 0;
    PumpThread t([&](HAB h) {
        theirs = WinCreateWindow(HWND_OBJECT, "echo", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
        their_tid = gettid();
        (void)h;
    });
    ASSERT_NE(theirs, 0u);
    // The thread id in the answer shows which thread ran the procedure: the window's owner, not
    // the sender.
    EXPECT_EQ(WinSendMsg(theirs, WM_USER, 0, 0), static_cast<MRESULT>(their_tid));
    EXPECT_EQ(WinSendMsg(mine, WM_USER, 0, 0), static_cast<MRESULT>(gettid()));
    // Ping-pong four levels deep: each side sends back while the other waits for it.
    // Levels 3, 2, 1 and 0 add: me, them, me, them.
    MRESULT r = WinSendMsg(theirs, WM_USER + 1, mine, 3);
    MRESULT me = static_cast<MRESULT>(gettid()), them = static_cast<MRESULT>(their_tid);
    EXPECT_EQ(r, me + them + me + them);
    t.stop();
}

TEST_F(Messages, TwoThreadsSendingToEachOtherAtOnceBothFinish) {
    ASSERT_TRUE(WinRegisterClass(hab, "echo", echo_proc, 0, 0));
    HWND mine = WinCreateWindow(HWND_OBJECT, "echo", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    std::atomic<HWND> theirs{0};
    std::atomic<int> done{0};
    std::thread t([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        theirs = WinCreateWindow(HWND_OBJECT, "echo", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
        // This thread has no message loop yet, so while it is here it can answer the other side
        // only from inside its own waiting sends.
        for (int i = 0; i < 2000; ++i) WinSendMsg(mine, WM_USER, 0, 0);  // blocks on us each time
        done++;
        QMSG m;
        while (WinGetMsg(h, &m, 0, 0, 0)) WinDispatchMsg(h, &m);
        WinDestroyMsgQueue(q);
    });
    while (!theirs) std::this_thread::yield();
    // While we send to them, they send to us: our wait answers them.
    for (int i = 0; i < 2000; ++i) EXPECT_NE(WinSendMsg(theirs, WM_USER, 0, 0), 0u);
    // Our sends may finish first while the other thread still waits on ours. Pumping goes on
    // answering it; a plain join here could hang.
    ASSERT_TRUE(pump_until(hab, [&] { return done == 1; }));
    // The queue handle is a local of the other thread, so it is read back from the window that
    // belongs to the queue.
    HMQ their_queue = static_cast<HMQ>(WinQueryWindowULong(theirs, QWL_HMQ));
    WinPostQueueMsg(their_queue, WM_QUIT, 0, 0);
    t.join();
}

// Becomes true only if the procedure really gets WM_USER, which the test below expects never to
// happen.
std::atomic<bool> g_entered{false};
MRESULT never_answers(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER) {
        g_entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Differs from the 0 of a failed send, so an answered message cannot pass for a released
        // sender.
        return 99;
    }
    return WinDefWindowProc(h, m, a, b);
}

TEST_F(Messages, ThreadThatEndsReleasesItsWaitingSendersWithFailure) {
    ASSERT_TRUE(WinRegisterClass(hab, "slow", never_answers, 0, 0));
    std::atomic<HWND> theirs{0};
    std::atomic<bool> leave{false};
    // The thread creates a window and a queue, then ends without ever reading its queue.
    std::thread t([&] {
        HAB h = WinInitialize(0);
        WinCreateMsgQueue(h, 0);
        theirs = WinCreateWindow(HWND_OBJECT, "slow", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
        while (!leave) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!theirs) std::this_thread::yield();
    // The test's own thread is blocked in WinSendMsg by then, so a third thread has to let the
    // window's owner go.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        leave = true;
    });
    EXPECT_EQ(WinSendMsg(theirs, WM_USER, 0, 0), 0u);  // blocks until the thread is gone
    EXPECT_FALSE(g_entered);
    t.join();
    releaser.join();
    EXPECT_FALSE(WinIsWindow(hab, theirs));
    // With the window gone, a new send fails straight away with the same 0.
    EXPECT_EQ(WinSendMsg(theirs, WM_USER, 0, 0), 0u);
}

TEST_F(Messages, DestroyingAQueueDestroysItsWindowsWithWmDestroy) {
    HWND theirs = 0;
    PumpThread t([&](HAB) { theirs = WinCreateWindow(HWND_OBJECT, "recorder", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr); });
    take_log();
    t.stop();
    EXPECT_FALSE(WinIsWindow(hab, theirs));
    // Comparing the whole list also checks that WM_DESTROY came exactly once.
    EXPECT_EQ(only(take_log(), {WM_DESTROY}), (std::vector<std::pair<HWND, ULONG>>{{theirs, WM_DESTROY}}));
}

TEST_F(Messages, WindowlessTimerGoesToTheThreadThatStartedIt) {
    std::atomic<ULONG> seen_id{0};
    std::atomic<HWND> seen_hwnd{1};
    ULONG id = 0;
    PumpThread t([&](HAB h) { id = WinStartTimer(h, 0, 0, 5); });
    ASSERT_NE(id, 0u);
    // Our own queue never sees it.
    ULONG mine = WinStartTimer(hab, 0, 0, 1000000);
    EXPECT_NE(mine, id);
    QMSG q;
    // Several 5 ms intervals pass, so an empty peek is not just a matter of looking too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(WinPeekMsg(hab, &q, 0, WM_TIMER, WM_TIMER, PM_REMOVE));
    (void)seen_id;
    (void)seen_hwnd;
    t.stop();
    // A window-less timer of this thread arrives here with no window.
    ULONG fast = WinStartTimer(hab, 0, 0, 1);
    // A tick that pump itself takes is dispatched and not seen here, but the timer repeats, so a
    // later call of the condition catches one.
    ASSERT_TRUE(pump_until(hab, [&] { return WinPeekMsg(hab, &q, 0, WM_TIMER, WM_TIMER, PM_REMOVE) && q.mp1 == fast; }));
    EXPECT_EQ(q.hwnd, 0u);
    EXPECT_TRUE(WinStopTimer(hab, 0, fast));
    EXPECT_FALSE(WinStopTimer(hab, 0, fast));
}

TEST_F(Messages, TimersAndPaintComeOnlyWhenNothingElseWaits) {
    HWND w = child(HWND_DESKTOP, 0, 0, 20, 20);
    ASSERT_EQ(WinStartTimer(hab, w, 7, 0), 7u);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    WinPostMsg(w, WM_USER, 0, 0);
    WinPostMsg(w, WM_USER + 1, 0, 0);
    take_log();
    QMSG q;
    std::vector<ULONG> order;
    // Four messages are enough, and the bound matters because a timer with interval 0 can soon be
    // due again.
    for (int i = 0; i < 4 && WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE); ++i) {
        order.push_back(q.msg);
        // The paint has to be dispatched, since an unpainted window would keep offering WM_PAINT
        // ahead of the timer.
        WinDispatchMsg(hab, &q);
    }
    // Posted first, then the paint the new window needs, then the timer.
    EXPECT_EQ(order, (std::vector<ULONG>{WM_USER, WM_USER + 1, WM_PAINT, WM_TIMER}));
    EXPECT_EQ(q.mp1, 7u);
    // A timer fires once however late it is taken: no pile-up.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Stopping the timer must also drop a tick already due, or it would be counted with those of
    // timer 8 below.
    WinStopTimer(hab, w, 7);
    EXPECT_FALSE(WinPeekMsg(hab, &q, 0, WM_TIMER, WM_TIMER, PM_REMOVE));
    ASSERT_EQ(WinStartTimer(hab, w, 8, 200), 8u);
    // The ticks at 200, 400 and 600 ms go untaken, and 650 ms stays clear of the next at 800 ms,
    // so the loop should find just one.
    std::this_thread::sleep_for(std::chrono::milliseconds(650));  // three intervals missed
    int timers = 0;
    while (WinPeekMsg(hab, &q, 0, WM_TIMER, WM_TIMER, PM_REMOVE)) ++timers;
    EXPECT_EQ(timers, 1);
}

TEST_F(Messages, WindowTimersStopWithTheirWindow) {
    HWND w = child(HWND_OBJECT, 0, 0, 1, 1);
    ASSERT_EQ(WinStartTimer(hab, w, 3, 1), 3u);
    WinDestroyWindow(w);
    // Long enough for the 1 ms timer to have fired, had it outlived its window.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QMSG q;
    EXPECT_FALSE(WinPeekMsg(hab, &q, 0, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(WinStopTimer(hab, w, 3));
}

TEST_F(Messages, WaitIdleSeesOtherThreadsDrain) {
    std::atomic<int> handled{0};
    HWND theirs = 0;
    PumpThread t([&](HAB) { theirs = WinCreateWindow(HWND_OBJECT, "recorder", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr); });
    for (int i = 0; i < 100; ++i) WinPostMsg(theirs, WM_USER, i, 0);
    // This thread does not pump the other queue; it waits up to 5 seconds for that thread to
    // handle all 100 posts before reading the log.
    EXPECT_TRUE(pm_wait_idle(5000));
    EXPECT_EQ(only(take_log(), {WM_USER}).size(), 100u);
    (void)handled;
}

}  // namespace
