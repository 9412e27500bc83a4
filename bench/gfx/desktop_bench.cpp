// The same desktop with real windows: 200 top-level windows on a thread of their own,
// repainted through the window manager (invalidation, WM_PAINT, WinBeginPaint's clipped
// presentation space). Each iteration invalidates and waits until every queue is idle.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/platform.h"
#include "toolkit/platform/pm/input.h"

namespace {

// Draws the whole window on each WM_PAINT and leaves it to the presentation space to clip the
// output to the invalid part. A small invalidation therefore still makes every drawing call but
// changes few pixels.
MRESULT paint_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    HPS hps = WinBeginPaint(hwnd, 0, nullptr);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    WinFillRect(hps, &r, CLR_PALEGRAY);
    WinDrawBorder(hps, &r, 1, 1, CLR_DARKGRAY, CLR_WHITE, DB_STANDARD);
    RECTL title{4, r.yTop - 20, r.xRight - 4, r.yTop - 4};
    WinDrawText(hps, -1, "Window title text", &title, CLR_BLACK, CLR_PALEGRAY, DT_LEFT | DT_VCENTER);
    GpiSetColor(hps, CLR_BLUE);
    // The origin is at the bottom left, so lines climb from y = 10 and stop below the title band.
    // A window 100 high gets five, at 10, 22, 34, 46 and 58.
    for (LONG y = 10; y < r.yTop - 30; y += 12) {
        POINTL a{6, y}, b{r.xRight - 6, y};
        GpiMove(hps, &a);
        GpiLine(hps, &b);
    }
    WinEndPaint(hps);
    return 0;
}

// Owns the window thread. That thread fills the vector before it sets the flag, and the
// constructor reads nothing until it sees the flag, so the vector needs no lock; it must not
// change afterwards.
struct Desktop {
    std::vector<HWND> windows;
    std::atomic<bool> ready{false};
    std::thread ui;

    Desktop() {
        // The last argument 0 keeps a display already chosen in the environment.
        setenv("TRELLIS_DISPLAY", "headless", 0);
        ui = std::thread([this] {
            HAB hab = WinInitialize(0);
            HMQ hmq = WinCreateMsgQueue(hab, 0);
            WinRegisterClass(hab, "BenchPaint", paint_proc, 0, 0);
            SIZEL s = screen_size();
            unsigned seed = 12345;
            // A fixed seed gives the same layout on each run for a given screen size. The result
            // lies in 0 to n - 1, so widths run from 80 to 399 and heights from 60 to 299. n must
            // be positive, which means the screen must be larger than the largest window.
            auto rnd = [&](int n) { seed = seed * 1103515245u + 12345u; return static_cast<LONG>((seed >> 16) % n); };
            for (int i = 0; i < 200; ++i) {
                LONG cx = 80 + rnd(320), cy = 60 + rnd(240);
                LONG x = rnd(s.cx - cx), y = rnd(s.cy - cy);
                // Each window is inserted at the top, so the last one in the vector is the
                // topmost; the small invalidation benchmark relies on this.
                windows.push_back(WinCreateWindow(HWND_DESKTOP, "BenchPaint", "", WS_VISIBLE, x, y, cx, cy, 0, HWND_TOP, i + 1,
                                                  nullptr, nullptr));
            }
            ready = true;
            QMSG q;
            while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        });
        while (!ready) std::this_thread::yield();
        // Lets the first paints finish, so that they don't fall into the first measured iteration.
        pm_wait_idle(10000);
    }
};

Desktop& desktop() {
    // Deleting the object would destroy a std::thread that is still joinable, which ends the
    // process through std::terminate.
    static auto* d = new Desktop;  // lives with the process: its thread keeps running
    return *d;
}

void BM_WindowManagerFullRepaint(benchmark::State& state) {
    Desktop& d = desktop();
    long long pixels = 0;
    for (auto _ : state) {
        // Resetting in each iteration makes the counter the pixels of the last repaint, not a sum
        // over all of them.
        screen_reset_painted_pixels();
        WinInvalidateRect(HWND_DESKTOP, nullptr, TRUE);
        pm_wait_idle(10000);
        pixels = screen_painted_pixels();
    }
    state.counters["pixels_painted"] = static_cast<double>(pixels);
    state.counters["windows"] = static_cast<double>(d.windows.size());
}
// Painting runs on the other thread, so the CPU time of this one would miss it; hence real time.
BENCHMARK(BM_WindowManagerFullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowManagerSmallInvalidation(benchmark::State& state) {
    Desktop& d = desktop();
    HWND top = d.windows.back();
    // In window coordinates. It fits even the smallest window, 80 x 60.
    RECTL spot{10, 10, 34, 34};
    long long pixels = 0;
    for (auto _ : state) {
        screen_reset_painted_pixels();
        WinInvalidateRect(top, &spot, FALSE);
        pm_wait_idle(10000);
        pixels = screen_painted_pixels();
    }
    state.counters["pixels_painted"] = static_cast<double>(pixels);
}
BENCHMARK(BM_WindowManagerSmallInvalidation)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
