// Painting a desktop of 200 overlapping windows: each window paints its background, border,
// a title line and some lines through the visible region the window manager computes
// (its rectangle minus the windows above it), as WM_PAINT handlers do.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/gpi/gpi.h"

namespace {

// The rectangle and the region are both in screen coordinates.
struct Win {
    RECTL rect;
    Region visible;
};

// 200 windows in z-order, bottom first, with their visible regions.
std::vector<Win> make_desktop() {
    setenv("TRELLIS_DISPLAY", "headless", 0);
    SIZEL s = screen_size();
    std::vector<Win> w;
    unsigned seed = 12345;
    // Same seed and same order of draws as in desktop_bench.cpp, so on a screen of the same size
    // both benchmarks get the same rectangles.
    auto rnd = [&](int n) { seed = seed * 1103515245u + 12345u; return static_cast<LONG>((seed >> 16) % n); };
    for (int i = 0; i < 200; ++i) {
        LONG cx = 80 + rnd(320), cy = 60 + rnd(240);
        LONG x = rnd(s.cx - cx), y = rnd(s.cy - cy);
        w.push_back(Win{RECTL{x, y, x + cx, y + cy}, Region()});
    }
    for (size_t i = 0; i < w.size(); ++i) {
        Region v(w[i].rect);
        // Later entries lie higher, so only they can cover window i. The bottom window may need
        // 199 subtractions and the top one needs none; the loop stops early once nothing is left
        // visible.
        for (size_t j = i + 1; j < w.size() && !v.empty(); ++j) v.subtract(w[j].rect);
        w[i].visible = v;
    }
    return w;
}

// Makes the same drawing calls as paint_proc in desktop_bench.cpp, but on a presentation space
// created directly, without messages or a window procedure.
void paint(const Win& w, const Region& clip, int n) {
    if (clip.empty()) return;
    // The origin is the window's bottom left corner, so the drawing below uses coordinates from 0,
    // while the clip stays in screen coordinates. Adding n gives each window its own handle value:
    // 0x80000001 for the first, 0x800000C8 for the last.
    HPS hps = gpi_create_window_ps(0x80000001u + n, POINTL{w.rect.xLeft, w.rect.yBottom}, clip);
    LONG cx = w.rect.xRight - w.rect.xLeft, cy = w.rect.yTop - w.rect.yBottom;
    RECTL all{0, 0, cx, cy};
    WinFillRect(hps, &all, CLR_PALEGRAY);
    WinDrawBorder(hps, &all, 1, 1, CLR_DARKGRAY, CLR_WHITE, DB_STANDARD);
    RECTL title{4, cy - 20, cx - 4, cy - 4};
    WinDrawText(hps, -1, "Window title text", &title, CLR_BLACK, CLR_PALEGRAY, DT_LEFT | DT_VCENTER);
    GpiSetColor(hps, CLR_BLUE);
    for (LONG y = 10; y < cy - 30; y += 12) {
        POINTL a{6, y}, b{cx - 6, y};
        GpiMove(hps, &a);
        GpiLine(hps, &b);
    }
    gpi_destroy_window_ps(hps);
}

void BM_FullRepaint200Windows(benchmark::State& state) {
    // Built outside the loop, so the region arithmetic is not timed here;
    // BM_VisibleRegions200Windows measures it.
    std::vector<Win> desk = make_desktop();
    long long pixels = 0;
    for (auto _ : state) {
        screen_reset_painted_pixels();
        for (size_t i = 0; i < desk.size(); ++i) paint(desk[i], desk[i].visible, static_cast<int>(i));
        pixels = screen_painted_pixels();
        // The result is dropped, but the call is inside the loop and so counts towards the
        // measured time.
        screen_take_damage();
    }
    state.counters["pixels_painted"] = static_cast<double>(pixels);
}
BENCHMARK(BM_FullRepaint200Windows)->Unit(benchmark::kMillisecond);

void BM_SmallInvalidation(benchmark::State& state) {
    std::vector<Win> desk = make_desktop();
    RECTL spot{500, 380, 524, 404};  // 24 x 24, as a button or a caret would invalidate
    long long pixels = 0;
    for (auto _ : state) {
        screen_reset_painted_pixels();
        for (size_t i = 0; i < desk.size(); ++i) {
            // Tested before the copy, so windows the spot doesn't touch cost neither a region copy
            // nor a paint.
            if (!desk[i].visible.intersects(spot)) continue;
            // Intersecting changes a region in place, so it works on a copy; otherwise the next
            // iteration would start from regions already cut down to the spot.
            Region clip = desk[i].visible;
            clip.intersect(spot);
            paint(desk[i], clip, static_cast<int>(i));
        }
        pixels = screen_painted_pixels();
        screen_take_damage();
    }
    state.counters["pixels_painted"] = static_cast<double>(pixels);
}
BENCHMARK(BM_SmallInvalidation)->Unit(benchmark::kMicrosecond);

void BM_VisibleRegions200Windows(benchmark::State& state) {
    // Times the whole of make_desktop, including the placing of the windows. DoNotOptimize keeps
    // the unused result from being optimised away.
    for (auto _ : state) benchmark::DoNotOptimize(make_desktop());
}
BENCHMARK(BM_VisibleRegions200Windows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
