// Load: thousands of windows made and destroyed, and hundreds of thousands of sends across
// threads in both directions while windows come and go. Run under the sanitizers too.
#include "tests/platform/pm/pm_test_util.h"

#include <atomic>

using namespace pmtest;

namespace {

// Puts the window manager under load to show that handles, answers and waiting senders hold up
// while windows and threads come and go. counter_proc answers with the number it was sent plus
// one, so a lost or mixed-up answer shows as a wrong sum. Receivers run message loops in
// PumpThreads, while senders have their own queues and loop over WinSendMsg. A send that never
// returned would hang the join at the end.
class Stress : public PmTest {};

MRESULT counter_proc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER) return a + 1;
    // Returns mp2 + 1 by way of the window in mp1, so the sender can check both kinds of send in
    // the same way.
    if (m == WM_USER + 1) return WinSendMsg(static_cast<HWND>(a), WM_USER, b, 0);  // send back
    return WinDefWindowProc(h, m, a, b);
}

TEST_F(Stress, ThousandsOfWindowsInATree) {
    HWND root = child(HWND_DESKTOP, 0, 0, 500, 500);
    std::vector<HWND> all;
    for (int i = 0; i < 4000; ++i) {
        // Index i / 2 is below i from 1 on, so the parent always exists already: window 4 hangs
        // under window 2, while window 3 goes under the root.
        HWND parent = all.empty() || i % 3 == 0 ? root : all[static_cast<size_t>(i) / 2];
        HWND w = child(parent, i % 400, i % 300, 20, 20, static_cast<ULONG>(i));
        ASSERT_NE(w, 0u);
        all.push_back(w);
    }
    pump(hab);
    // Destroy every other one directly, then the rest through the root.
    for (size_t i = 0; i < all.size(); i += 2) WinDestroyWindow(all[i]);
    pump(hab);
    take_log();
    ASSERT_TRUE(WinDestroyWindow(root));
    for (HWND h : all) EXPECT_FALSE(WinIsWindow(hab, h));
}

TEST_F(Stress, HundredsOfThousandsOfCrossThreadSends) {
    ASSERT_TRUE(WinRegisterClass(hab, "counter", counter_proc, 0, 0));
    HWND mine = WinCreateWindow(HWND_OBJECT, "counter", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    constexpr int kThreads = 4;
    constexpr int kEach = 50000;
    std::vector<HWND> theirs(kThreads);
    std::vector<std::unique_ptr<PumpThread>> pumps;
    for (int t = 0; t < kThreads; ++t)
        pumps.push_back(std::make_unique<PumpThread>([&, t](HAB) {
            theirs[static_cast<size_t>(t)] = WinCreateWindow(HWND_OBJECT, "counter", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
        }));
    std::atomic<long> wrong{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            HAB h = WinInitialize(0);
            HMQ q = WinCreateMsgQueue(h, 0);
            HWND own = WinCreateWindow(HWND_OBJECT, "counter", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
            for (int i = 0; i < kEach; ++i) {
                // Starting each sender at a different receiver and moving on by one spreads the
                // load over all four.
                HWND to = theirs[static_cast<size_t>((t + i) % kThreads)];
                // Every eighth send makes the receiver send back to us while we wait.
                MRESULT r = i % 8 ? WinSendMsg(to, WM_USER, static_cast<MPARAM>(i), 0)
                                  : WinSendMsg(to, WM_USER + 1, own, static_cast<MPARAM>(i));
                if (r != static_cast<MRESULT>(i + 1)) ++wrong;
            }
            WinDestroyMsgQueue(q);
            WinTerminate(h);
        });
    // Meanwhile this thread sends too and churns windows.
    for (int i = 0; i < kEach; ++i) {
        if (WinSendMsg(theirs[static_cast<size_t>(i % kThreads)], WM_USER, static_cast<MPARAM>(i), 0) != static_cast<MRESULT>(i + 1)) ++wrong;
        if (i % 100 == 0) WinDestroyWindow(child(HWND_OBJECT, 0, 0, 1, 1));
    }
    // The senders must finish while the receivers still run, so the pumps are cleared only
    // afterwards.
    for (auto& s : senders) s.join();
    EXPECT_EQ(wrong.load(), 0);
    pumps.clear();
    (void)mine;
}

TEST_F(Stress, SendersToAThreadThatQuitsMidStreamAreAllReleased) {
    ASSERT_TRUE(WinRegisterClass(hab, "counter", counter_proc, 0, 0));
    HWND target = 0;
    auto victim = std::make_unique<PumpThread>([&](HAB) {
        target = WinCreateWindow(HWND_OBJECT, "counter", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    });
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&] {
            HAB h = WinInitialize(0);
            HMQ q = WinCreateMsgQueue(h, 0);
            // Once the target is gone the remaining sends just fail, so their results are ignored;
            // what counts is that each one returns.
            for (int i = 0; i < 20000; ++i) WinSendMsg(target, WM_USER, 1, 0);
            finished++;
            WinDestroyMsgQueue(q);
        });
    // Gives the senders time to get going, so that the stop is likely to catch some of them
    // waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    victim->stop();  // answers stop; everyone waiting must come back
    for (auto& s : senders) s.join();
    EXPECT_EQ(finished.load(), 4);
    EXPECT_FALSE(WinIsWindow(hab, target));
}

}  // namespace
