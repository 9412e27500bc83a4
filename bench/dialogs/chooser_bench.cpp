// Filling the destination chooser's container from a directory of 5,000 subdirectories, on
// an ordinary drive and on a FAT drive (whose names are upper-cased, so every status query
// has to match the stored name without regard to case); and the directory reading alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dialogs/dir_chooser.h"
#include "dialogs/directory_listing.h"
#include "installer/settings.h"
#include "toolkit/platform/platform.h"
#include "toolkit/trellis.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDirectories = 5000;

struct Drives {
    fs::path root;
    HWND container = 0;
    Drives() {
        char tmpl[] = "/tmp/trellis-bench-XXXXXX";
        root = mkdtemp(tmpl);
        for (const char* d : {"C", "D", "F"}) fs::create_directories(root / d);
        for (const char* d : {"D", "F"})
            for (int i = 0; i < kDirectories; ++i) fs::create_directory(root / d / ("Folder " + std::to_string(100000 + i)));
        std::string map = "C=" + (root / "C").string() + ";D=" + (root / "D").string() + ";F=" + (root / "F").string();
        setenv("TRELLIS_DRIVES", map.c_str(), 1);
        setenv("TRELLIS_BOOT_DRIVE", "C", 1);
        setenv("TRELLIS_FS_F", "FAT", 1);
        setenv("TRELLIS_DISPLAY", "headless", 0);
        tl_init(1, 0, nullptr);
        HWND frame = tl_window_new(HWND_DESKTOP, "bench", TL_FCF_TITLEBAR);
        container = tl_container_new(0, 0);
        tl_box_pack_start(frame, container, 0, 0, 1, 1, 0);
        tl_window_set_pos_size(frame, 0, 0, 600, 500);
        tl_window_show(frame);
        tl_filecontainer_setup(container, nullptr, nullptr, 0);
        std::strcpy(chooser_dir, "C:\\");
        fill_directory_container(container);  // the first fill reads the (absent) install log
    }
    ~Drives() { fs::remove_all(root); }
};

Drives& drives() {
    static Drives d;
    return d;
}

void fill(benchmark::State& state, const char* directory) {
    Drives& d = drives();
    for (auto _ : state) {
        std::strcpy(chooser_dir, directory);
        fill_directory_container(d.container);
        tl_main_sleep(0);  // the repaint the fill asked for
    }
    state.counters["rows"] = kDirectories;
}

void BM_Fill5000Directories(benchmark::State& state) { fill(state, "D:\\"); }
void BM_Fill5000DirectoriesOnFat(benchmark::State& state) { fill(state, "F:\\"); }

void BM_Read5000Entries(benchmark::State& state) {
    drives();
    for (auto _ : state) {
        int n = 0;
        DirectoryListing* l = open_directory("D:\\");
        while (read_directory(l)) ++n;
        close_directory(l);
        benchmark::DoNotOptimize(n);
    }
}

BENCHMARK(BM_Fill5000Directories)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill5000DirectoriesOnFat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read5000Entries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
