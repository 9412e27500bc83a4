// Filling a file container the way the destination chooser does: one allocation, icon,
// name and title per row, one insertion, then fitting the split bar. The rows are
// cleared again outside the timing. Sizes from 1,000 to 10,000 rows show that the time
// grows linearly with the row count.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "toolkit/platform/platform.h"
#include "toolkit/trellis.h"

namespace {

HWND g_frame = 0, g_cnr = 0;

void start() {
    if (g_cnr) return;
    setenv("TRELLIS_DISPLAY", "headless", 0);
    tl_init(1, 0, nullptr);
    g_frame = tl_window_new(HWND_DESKTOP, "bench", TL_FCF_TITLEBAR);
    g_cnr = tl_container_new(0, 0);
    tl_box_pack_start(g_frame, g_cnr, 0, 0, 1, 1, 0);
    WinSetWindowPos(g_frame, 0, 0, 0, 600, 400, SWP_SIZE | SWP_SHOW);
    const ULONG flags[] = {CFA_ULONG | CFA_RIGHT};
    const char* titles[] = {"Size"};
    tl_filecontainer_setup(g_cnr, flags, titles, 1);
}

void BM_InsertContainerRows(benchmark::State& state) {
    start();
    const int rows = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < rows; ++i) names.push_back("DIRECTORY." + std::to_string(i));
    for (auto _ : state) {
        void* a = tl_container_alloc(g_cnr, rows);
        for (int i = 0; i < rows; ++i) {
            ULONG size = static_cast<ULONG>(i);
            tl_filecontainer_set_file(g_cnr, a, i, names[static_cast<size_t>(i)].c_str(), 0);
            tl_filecontainer_set_item(g_cnr, a, 0, i, &size);
            tl_container_set_row_title(a, i, names[static_cast<size_t>(i)].c_str());
        }
        tl_container_insert(g_cnr, a, rows);
        tl_container_fit_splitbar(g_cnr);
        state.PauseTiming();
        tl_container_clear(g_cnr, 1);
        state.ResumeTiming();
    }
    state.SetComplexityN(rows);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_InsertContainerRows)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
