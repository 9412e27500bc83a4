// Layout time of a window holding 1,000 packed widgets in nested boxes.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include "toolkit/platform/platform.h"
#include "toolkit/trellis.h"

namespace {

// outer vertical box -> `rows` horizontal boxes -> `cols` vertical boxes -> `cells` texts
HWND build(int rows, int cols, int cells) {
    HWND frame = tl_window_new(HWND_DESKTOP, "bench", TL_FCF_TITLEBAR);
    HWND outer = tl_box_new(BOXVERT, 2);
    tl_box_pack_start(frame, outer, 0, 0, 1, 1, 0);
    for (int r = 0; r < rows; ++r) {
        HWND row = tl_box_new(BOXHORZ, 1);
        tl_box_pack_start(outer, row, 0, 0, 1, 1, 1);
        for (int c = 0; c < cols; ++c) {
            HWND col = tl_box_new(BOXVERT, 1);
            tl_box_pack_start(row, col, 0, 0, 1, 1, 1);
            for (int k = 0; k < cells; ++k)
                tl_box_pack_start(col, tl_text_new("cell", 0), 20, 8, k % 2, k % 3 == 0, 0);
        }
    }
    WinSetWindowPos(frame, 0, 0, 0, 1000, 760, SWP_SIZE | SWP_SHOW);
    return frame;
}

void start_toolkit() {
    static bool started = false;
    if (!started) {
        setenv("TRELLIS_DISPLAY", "headless", 0);
        tl_init(1, 0, nullptr);
        started = true;
    }
}

void BM_Layout1000Widgets(benchmark::State& state) {
    start_toolkit();
    HWND frame = build(10, 10, 10);
    int size = 0;
    for (auto _ : state) {
        // Alternate sizes so every run lays out anew.
        size ^= 1;
        WinSetWindowPos(frame, 0, 0, 0, 1000 - size * 40, 760 - size * 30, SWP_SIZE);
    }
    state.counters["widgets"] = 1000;
    tl_window_destroy(frame);
}
BENCHMARK(BM_Layout1000Widgets)->Unit(benchmark::kMillisecond);

// The same layout again at the size the window has: every window is placed where it is.
void BM_Relayout1000WidgetsInPlace(benchmark::State& state) {
    start_toolkit();
    HWND frame = build(10, 10, 10);
    for (auto _ : state) tl_window_redraw(frame);
    state.counters["widgets"] = 1000;
    tl_window_destroy(frame);
}
BENCHMARK(BM_Relayout1000WidgetsInPlace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
