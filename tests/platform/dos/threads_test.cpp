// Threads: start with small and large stacks, numbers, waiting and information blocks.
#include "tests/platform/dos/dos_fixture.h"

#include <atomic>
#include <pthread.h>
#include <set>
#include <thread>

namespace {

// Filled in by the thread and read by the test once the thread has ended. It lives on the test's
// own stack, so the test must wait for the thread before leaving the scope.
struct Probe {
    std::atomic<TID> tid{0};
    std::atomic<size_t> stack{0};
    std::atomic<bool> done{false};
};

void probe(ULONG_PTR p) {
    auto* pr = reinterpret_cast<Probe*>(p);
    pr->tid = dos_current_tid();
    pthread_attr_t a;
    // If the attributes can't be read, stack stays 0 and the size check in the test fails.
    if (pthread_getattr_np(pthread_self(), &a) == 0) {
        size_t s = 0;
        pthread_attr_getstacksize(&a, &s);
        pr->stack = s;
        pthread_attr_destroy(&a);
    }
    // Some real stack use: the floor must carry what host code needs.
    volatile char buf[200 * 1024];
    // Touching both ends of the 200 KiB makes the stack really carry them, and volatile keeps the
    // writes from being dropped. done is set afterwards, so it also says that the thread survived
    // this.
    buf[0] = 1;
    buf[sizeof buf - 1] = buf[0];
    pr->done = true;
}

TEST(Threads, MainThreadIsOneAndOthersCountUp) {
    EXPECT_EQ(dos_current_tid(), 1u);
    PTIB tib = nullptr;
    PPIB pib = nullptr;
    ASSERT_EQ(DosGetInfoBlocks(&tib, &pib), NO_ERROR);
    EXPECT_EQ(tib->tib_ptib2->tib2_ultid, 1u);
    EXPECT_EQ(pib->pib_ulpid, static_cast<ULONG>(getpid()));
    std::set<TID> seen;
    TID last = 1;
    for (int i = 0; i < 5; ++i) {
        Probe p;
        TID tid = 0;
        // Asks for 8192 bytes, far less than probe uses, so each thread here also depends on the
        // raised minimum.
        ASSERT_EQ(DosCreateThread(&tid, probe, reinterpret_cast<ULONG_PTR>(&p), 0, 8192), NO_ERROR);
        ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
        EXPECT_TRUE(p.done);
        EXPECT_EQ(p.tid.load(), tid);
        // Each thread has ended before the next starts, so growing numbers show that a freed
        // number isn't handed straight out again.
        EXPECT_GT(tid, last);
        last = tid;
        seen.insert(tid);
    }
    EXPECT_EQ(seen.size(), 5u);
    // A thread the host started gets a number of its own too.
    TID other = 0;
    std::thread([&] { other = dos_current_tid(); }).join();
    EXPECT_GT(other, 1u);
}

TEST(Threads, SmallStacksAreRaisedToTheMinimum) {
    const ULONG sizes[] = {100, 4096, 65536, 4u << 20};
    for (ULONG s : sizes) {
        Probe p;
        TID tid;
        ASSERT_EQ(DosCreateThread(&tid, probe, reinterpret_cast<ULONG_PTR>(&p), 0, s), NO_ERROR);
        ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
        EXPECT_TRUE(p.done) << s;
        // The floor is 1 MiB: requests for 100, 4096 and 65536 bytes must all get at least
        // 1048576, while 4 MiB must be met in full.
        EXPECT_GE(p.stack.load(), std::max<size_t>(s, 1u << 20)) << s;
    }
}

// Keeps its thread alive until the test sets the flag, so the test decides when it ends.
void wait_for_flag(ULONG_PTR p) {
    auto* flag = reinterpret_cast<std::atomic<bool>*>(p);
    while (!flag->load()) DosSleep(1);
}

TEST(Threads, WaitingReportsRunningAndEndedThreads) {
    std::atomic<bool> go{false};
    TID tid;
    ASSERT_EQ(DosCreateThread(&tid, wait_for_flag, reinterpret_cast<ULONG_PTR>(&go), 0, 0), NO_ERROR);
    // DosWaitThread writes through its argument, so a copy is passed and tid keeps the number to
    // compare with.
    TID t = tid;
    EXPECT_EQ(DosWaitThread(&t, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);
    go = true;
    t = 0;  // any thread
    // Started with 0, the call waits for whichever thread ends and stores its number in t.
    ASSERT_EQ(DosWaitThread(&t, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(t, tid);
    t = tid;
    // An ended thread can be waited for once; after that its number is unknown.
    EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), ERROR_INVALID_THREADID);  // gone already
    t = 999999;
    EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), ERROR_INVALID_THREADID);
    t = 1;
    EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), ERROR_INVALID_THREADID);  // itself
    // A host thread whose first call is a wait gets its number without blocking itself.
    APIRET from_host = 0;
    std::thread([&] {
        TID none = 999999;
        from_host = DosWaitThread(&none, DCWW_NOWAIT);
    }).join();
    EXPECT_EQ(from_host, ERROR_INVALID_THREADID);
    // Both the place for the number and the function to run are required.
    EXPECT_EQ(DosCreateThread(nullptr, wait_for_flag, 0, 0, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCreateThread(&t, nullptr, 0, 0, 0), ERROR_INVALID_PARAMETER);
}

// DosExit doesn't return for this thread, so the flag behind p must stay 0.
void exit_early(ULONG_PTR p) {
    DosExit(EXIT_THREAD, 0);
    *reinterpret_cast<int*>(p) = 1;  // never reached
}

TEST(Threads, ExitEndsOnlyTheThread) {
    int reached = 0;
    TID tid;
    ASSERT_EQ(DosCreateThread(&tid, exit_early, reinterpret_cast<ULONG_PTR>(&reached), 0, 0), NO_ERROR);
    // A thread that ends itself this way can still be waited for like one that returns.
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(reached, 0);
}

}  // namespace
