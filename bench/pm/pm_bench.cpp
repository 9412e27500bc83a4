// Window manager costs: a WinSendMsg round trip to a window of another thread, the same on
// the window's own thread, posting and taking messages, and making and destroying windows.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform.h"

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

}  // namespace

BENCHMARK_MAIN();
