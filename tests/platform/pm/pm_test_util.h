// A thread with an anchor block and queue, a window class that records what it receives,
// and a message pump, shared by the window manager's tests.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/platform/platform.h"
#include "toolkit/platform/pm/input.h"
#include "tests/support/queue_thread.h"

namespace pmtest {

struct Seen {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

// Every message that reaches a "recorder" window, in order, from every thread.
inline std::mutex& log_mu() {
    static std::mutex m;
    return m;
}
inline std::vector<Seen>& log() {
    static std::vector<Seen> v;
    return v;
}
inline void record(HWND h, ULONG m, MPARAM a, MPARAM b) {
    std::lock_guard<std::mutex> g(log_mu());
    log().push_back(Seen{h, m, a, b});
}
inline std::vector<Seen> take_log() {
    std::lock_guard<std::mutex> g(log_mu());
    std::vector<Seen> v;
    v.swap(log());
    return v;
}
// The messages of `which` kinds, in order, as (window, message) pairs.
inline std::vector<std::pair<HWND, ULONG>> only(const std::vector<Seen>& v, std::initializer_list<ULONG> which) {
    std::vector<std::pair<HWND, ULONG>> out;
    for (const Seen& s : v)
        for (ULONG w : which)
            if (s.msg == w) out.emplace_back(s.hwnd, s.msg);
    return out;
}

inline MRESULT recorder_proc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    record(h, m, a, b);
    return WinDefWindowProc(h, m, a, b);
}

// Runs the calling thread's queue until nothing is left to do (paints and due timers too).
inline int pump(HAB hab) {
    QMSG q;
    int n = 0;
    while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) {
        if (q.msg == WM_QUIT) break;
        WinDispatchMsg(hab, &q);
        ++n;
    }
    return n;
}

// Pumps until `done` holds or a generous time has passed.
template <class F>
bool pump_until(HAB hab, F done, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (!pump(hab)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A fresh window manager with this thread's anchor block and queue, and the recorder class.
class PmTest : public ::testing::Test {
protected:
    void SetUp() override {
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, 0u);
        ASSERT_TRUE(WinRegisterClass(hab, "recorder", recorder_proc, 0, 16));
        take_log();
    }
    void TearDown() override {
        pm_reset_for_tests();
        take_log();
    }
    HWND child(HWND parent, LONG x, LONG y, LONG cx, LONG cy, ULONG id = 0, ULONG style = WS_VISIBLE,
               HWND behind = HWND_TOP) {
        return WinCreateWindow(parent, "recorder", "", style, x, y, cx, cy, 0, behind, id, nullptr, nullptr);
    }
    HAB hab = 0;
    HMQ hmq = 0;
};

// A thread with its own queue that runs a message loop until asked to stop.
using PumpThread = trellis_test::QueueThread;

}  // namespace pmtest
