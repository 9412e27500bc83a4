// Window manager costs: a WinSendMsg round trip to a window of another thread, the same on
// the window's own thread, posting and taking messages, making and destroying windows, painting
// many overlapping children, the region arithmetic under it, and what waiting threads cost.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "toolkit/platform/display/region.h"
#include "toolkit/platform/platform.h"
#include "toolkit/platform/pm/input.h"

namespace {

MRESULT plus_one(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER) return a + 1;
    return WinDefWindowProc(h, m, a, b);
}

HAB init_thread() {
    static thread_local HAB hab = 0;
    if (!hab) {
        hab = WinInitialize(0);
        WinCreateMsgQueue(hab, 0);
        WinRegisterClass(hab, "bench", plus_one, 0, 16);
    }
    return hab;
}

// A window on a thread of its own that runs a message loop.
struct Server {
    std::thread t;
    HWND hwnd = 0;
    HMQ hmq = 0;
    Server() {
        std::mutex m;
        std::condition_variable cv;
        t = std::thread([&] {
            HAB hab = WinInitialize(0);
            HMQ q = WinCreateMsgQueue(hab, 0);
            HWND h = WinCreateWindow(HWND_OBJECT, "bench", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
            {
                std::lock_guard<std::mutex> g(m);
                hwnd = h;
                hmq = q;
            }
            cv.notify_all();
            QMSG msg;
            while (WinGetMsg(hab, &msg, 0, 0, 0)) WinDispatchMsg(hab, &msg);
            WinDestroyMsgQueue(q);
        });
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return hwnd != 0; });
    }
    ~Server() {
        WinPostQueueMsg(hmq, WM_QUIT, 0, 0);
        t.join();
    }
};

void BM_SendAcrossThreads(benchmark::State& state) {
    init_thread();
    Server server;
    MPARAM i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(WinSendMsg(server.hwnd, WM_USER, i++, 0));
    state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SendAcrossThreads)->UseRealTime();

void BM_SendSameThread(benchmark::State& state) {
    init_thread();
    HWND h = WinCreateWindow(HWND_OBJECT, "bench", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    MPARAM i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(WinSendMsg(h, WM_USER, i++, 0));
    WinDestroyWindow(h);
}
BENCHMARK(BM_SendSameThread);

void BM_PostAndDispatch(benchmark::State& state) {
    HAB hab = init_thread();
    HWND h = WinCreateWindow(HWND_OBJECT, "bench", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    QMSG q;
    for (auto _ : state) {
        WinPostMsg(h, WM_USER, 1, 0);
        WinGetMsg(hab, &q, 0, 0, 0);
        benchmark::DoNotOptimize(WinDispatchMsg(hab, &q));
    }
    WinDestroyWindow(h);
}
BENCHMARK(BM_PostAndDispatch);

// Creating 10,000 children of one window and destroying them through it.
void BM_CreateDestroy10000(benchmark::State& state) {
    init_thread();
    for (auto _ : state) {
        HWND parent = WinCreateWindow(HWND_OBJECT, "bench", "", 0, 0, 0, 100, 100, 0, HWND_TOP, 0, nullptr, nullptr);
        for (int i = 0; i < 10000; ++i)
            WinCreateWindow(parent, "bench", "", WS_VISIBLE, i % 90, i % 90, 10, 10, 0, HWND_TOP, static_cast<ULONG>(i), nullptr, nullptr);
        WinDestroyWindow(parent);
    }
    state.counters["windows_per_s"] = benchmark::Counter(10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreateDestroy10000)->Unit(benchmark::kMillisecond);

// The same on the desktop, where every window is shown and painted, and the parent paints
// around all its children.
void BM_CreateShowPaintDestroyOnDesktop(benchmark::State& state) {
    HAB hab = init_thread();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        HWND parent = WinCreateWindow(HWND_DESKTOP, "bench", "", WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 500, 500, 0, HWND_TOP, 0, nullptr, nullptr);
        for (int i = 0; i < n; ++i)
            WinCreateWindow(parent, "bench", "", WS_VISIBLE, (i * 7) % 490, (i * 13) % 490, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
        QMSG q;
        while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
        WinDestroyWindow(parent);
    }
}
BENCHMARK(BM_CreateShowPaintDestroyOnDesktop)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Fills what it is asked to paint with the colour in window word 0.
MRESULT filler(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_PAINT) {
        RECTL r;
        HPS hps = WinBeginPaint(h, 0, &r);
        WinFillRect(hps, &r, static_cast<LONG>(WinQueryWindowULong(h, 0)));
        WinEndPaint(hps);
        return 0;
    }
    return WinDefWindowProc(h, m, a, b);
}

// A 500 x 500 parent that clips its children, with n overlapping 10 x 10 children spread over
// it, all painting themselves.
struct PaintLayout {
    HWND parent = 0;
    explicit PaintLayout(int n) {
        HAB hab = init_thread();
        WinRegisterClass(hab, "filler", filler, 0, 4);
        parent = WinCreateWindow(HWND_DESKTOP, "filler", "", WS_CLIPCHILDREN, 0, 0, 500, 500, 0, HWND_TOP, 0, nullptr, nullptr);
        WinSetWindowULong(parent, 0, CLR_PALEGRAY);
        for (int i = 0; i < n; ++i) {
            HWND c = WinCreateWindow(parent, "filler", "", 0, (i * 7) % 490, (i * 13) % 490, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr);
            WinSetWindowULong(c, 0, static_cast<ULONG>(1 + i % 14));
            WinShowWindow(c, TRUE);
        }
        WinShowWindow(parent, TRUE);
        drain(hab);
    }
    ~PaintLayout() { WinDestroyWindow(parent); drain(init_thread()); }
    static void drain(HAB hab) {
        QMSG q;
        while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
    }
    // One round: the parent and every child repaint in full.
    void round() {
        WinInvalidateRect(parent, nullptr, TRUE);
        drain(init_thread());
    }
};

void BM_PaintRound(benchmark::State& state) {
    PaintLayout layout(static_cast<int>(state.range(0)));
    for (auto _ : state) layout.round();
}
BENCHMARK(BM_PaintRound)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Every call the painting thread makes into the window manager during a round is timed; the
// longest bounds the longest hold of the lock, which only ever happens inside such a call.
// Meanwhile another thread keeps asking the window manager something: the longest it had
// to wait adds the scheduler's noise of a shared machine to that.
struct CallClock {
    long long worst_ns = 0;
    template <class F>
    auto operator()(F f) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = f();
        note(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
        return r;
    }
    void note(long long ns) { worst_ns = std::max(worst_ns, ns); }
};
thread_local CallClock* t_clock = nullptr;
thread_local long long t_in_proc_ns = 0;

MRESULT timed_filler(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m != WM_PAINT || !t_clock) return WinDefWindowProc(h, m, a, b);
    auto t0 = std::chrono::steady_clock::now();
    CallClock& c = *t_clock;
    RECTL r;
    HPS hps = c([&] { return WinBeginPaint(h, 0, &r); });
    LONG color = static_cast<LONG>(c([&] { return WinQueryWindowULong(h, 0); }));
    c([&] { return WinFillRect(hps, &r, color); });
    c([&] { return WinEndPaint(hps); });
    t_in_proc_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
    return 0;
}

void BM_PaintRoundLongestCall(benchmark::State& state) {
    HAB hab = init_thread();
    PaintLayout layout(static_cast<int>(state.range(0)));
    WinRegisterClass(hab, "filler", timed_filler, 0, 4);  // windows keep their procedure
    HWND parent = layout.parent;
    for (HWND c = WinQueryWindow(parent, QW_TOP); c; c = WinQueryWindow(c, QW_NEXT)) WinSubclassWindow(c, timed_filler);
    WinSubclassWindow(parent, timed_filler);
    std::atomic<bool> stop{false};
    std::atomic<long long> worst_wait_ns{0};
    std::thread probe([&] {
        while (!stop) {
            auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(WinIsWindow(0, parent));
            long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
            if (ns > worst_wait_ns) worst_wait_ns = ns;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    std::vector<long long> per_round, holds, cpu_holds;
    for (auto _ : state) {
        pm_lock_hold_measure(true);
        CallClock c;
        t_clock = &c;
        c([&] { return WinInvalidateRect(parent, nullptr, TRUE); });
        QMSG q;
        while (c([&] { return WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE); })) {
            t_in_proc_ns = 0;
            auto t0 = std::chrono::steady_clock::now();
            WinDispatchMsg(hab, &q);
            long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
            c.note(ns - t_in_proc_ns);
        }
        t_clock = nullptr;
        holds.push_back(pm_lock_hold_longest_ns());
        cpu_holds.push_back(pm_lock_hold_longest_ns(true));
        pm_lock_hold_measure(false);
        per_round.push_back(c.worst_ns);
    }
    stop = true;
    probe.join();
    std::sort(per_round.begin(), per_round.end());
    std::sort(holds.begin(), holds.end());
    std::sort(cpu_holds.begin(), cpu_holds.end());
    state.counters["lock_hold_cpu_median_us"] = static_cast<double>(cpu_holds[cpu_holds.size() / 2]) / 1000.0;
    state.counters["lock_hold_cpu_worst_us"] = static_cast<double>(cpu_holds.back()) / 1000.0;
    state.counters["lock_hold_median_us"] = static_cast<double>(holds[holds.size() / 2]) / 1000.0;
    state.counters["lock_hold_worst_us"] = static_cast<double>(holds.back()) / 1000.0;
    state.counters["longest_call_median_us"] = static_cast<double>(per_round[per_round.size() / 2]) / 1000.0;
    state.counters["longest_call_worst_us"] = static_cast<double>(per_round.back()) / 1000.0;
    state.counters["other_thread_worst_wait_us"] = static_cast<double>(worst_wait_ns.load()) / 1000.0;
}
BENCHMARK(BM_PaintRoundLongestCall)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The region arithmetic alone: the parent's rectangle with the children cut out one at a time.
void BM_RegionSubtractChildren(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Region r(RECTL{0, 0, 500, 500});
        for (int i = 0; i < n; ++i) {
            LONG x = (i * 7) % 490, y = (i * 13) % 490;
            r.subtract(RECTL{x, y, x + 10, y + 10});
        }
        benchmark::DoNotOptimize(r.rects().size());
        state.counters["rects"] = static_cast<double>(r.rects().size());
    }
}
BENCHMARK(BM_RegionSubtractChildren)->Arg(100)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same children cut out in one sweep, as the window manager does for a visible region.
// The layout repeats after 490 children, so the larger counts spread the children over a
// taller parent to keep them distinct.
void BM_RegionSubtractChildrenAtOnce(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<RECTL> kids;
    for (int i = 0; i < n; ++i) {
        LONG x = (i * 7) % 490, y = (i * 13) % 490 + 500 * (i / 490);
        kids.push_back(RECTL{x, y, x + 10, y + 10});
    }
    for (auto _ : state) {
        Region r(RECTL{0, 0, 500, 500 * (1 + n / 490)});
        r.subtract(kids);
        benchmark::DoNotOptimize(r.rects().size());
        state.counters["rects"] = static_cast<double>(r.rects().size());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_RegionSubtractChildrenAtOnce)->RangeMultiplier(2)->Range(128, 8192)->Unit(benchmark::kMicrosecond)->Complexity();

double thread_cpu_us() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// CPU time a thread spends while it waits a second: in WinGetMsg with nothing to do, and in
// a WinSendMsg whose answer takes a second.
MRESULT slow_answer(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_USER) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return 1;
    }
    return WinDefWindowProc(h, m, a, b);
}

void BM_IdleWaitCpu(benchmark::State& state) {
    const bool in_send = state.range(0) != 0;
    double cpu = 0;
    for (auto _ : state) {
        std::atomic<HMQ> hmq{0};
        std::atomic<HWND> hwnd{0};
        std::thread waiter([&] {
            HAB hab = WinInitialize(0);
            HMQ q = WinCreateMsgQueue(hab, 0);
            WinRegisterClass(hab, "slow", slow_answer, 0, 0);
            hmq = q;
            while (!in_send && hmq) std::this_thread::yield();
            while (in_send && !hwnd) std::this_thread::yield();
            double before = thread_cpu_us();
            QMSG m;
            if (in_send) WinSendMsg(hwnd, WM_USER, 0, 0);
            else WinGetMsg(hab, &m, 0, 0, 0);
            cpu = thread_cpu_us() - before;
            WinDestroyMsgQueue(q);
            WinTerminate(hab);
        });
        while (!hmq) std::this_thread::yield();
        if (in_send) {
            std::atomic<HWND> made{0};
            std::thread answerer([&] {
                HAB hab = WinInitialize(0);
                HMQ q = WinCreateMsgQueue(hab, 0);
                WinRegisterClass(hab, "slow", slow_answer, 0, 0);
                made = WinCreateWindow(HWND_OBJECT, "slow", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
                QMSG m;
                while (WinGetMsg(hab, &m, 0, 0, 0)) WinDispatchMsg(hab, &m);
                WinDestroyMsgQueue(q);
                WinTerminate(hab);
            });
            while (!made) std::this_thread::yield();
            HMQ answerer_q = static_cast<HMQ>(WinQueryWindowULong(made, QWL_HMQ));
            hwnd = made.load();
            waiter.join();
            WinPostQueueMsg(answerer_q, WM_QUIT, 0, 0);
            answerer.join();
        } else {
            HMQ q = hmq;
            hmq = 0;  // lets the waiter start waiting
            std::this_thread::sleep_for(std::chrono::seconds(1));
            WinPostQueueMsg(q, WM_USER, 0, 0);
            waiter.join();
        }
        state.counters["cpu_us_while_waiting_1s"] = cpu;
    }
}
BENCHMARK(BM_IdleWaitCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
