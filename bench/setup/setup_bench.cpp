// From starting an installer to its first page on the screen, for payloads of 1 MB, 10 MB
// and 100 MB: the start-up reads the header and archive 0 only, so the size must not show.
// Each iteration is one process: the driver waits for the page's window, then for every
// queue to be idle with nothing left to paint, and ends the program.
#include "ace/writer.h"
#include "installer/payload_writer.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path& work_dir() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "trellis-setup-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        fs::create_directories(fs::path(tmpl) / "C");
        std::ofstream(fs::path(tmpl) / "drive.txt") << "wait window title=\"Bench Page\" timeout=20000\n"
                                                        "wait idle timeout=20000\n"
                                                        "exit 0\n";
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(work_dir(), ec);
        });
        return fs::path(tmpl);
    }();
    return dir;
}

// The first page as installers write it: a frame with a box, a text and two buttons.
std::vector<unsigned char> page_archive() {
    const std::string page =
        "w = tl_window_new(HWND_DESKTOP, 'Bench Page', TL_FCF_TITLEBAR + TL_FCF_SYSMENU + TL_FCF_SIZEBORDER)\r\n"
        "box = tl_box_new(BOXVERT, 5)\r\n"
        "call tl_box_pack_start w, box, 0, 0, TRUE, TRUE, 0\r\n"
        "t = tl_text_new('Welcome to' INSTALLER_TITLE, 10)\r\n"
        "call tl_box_pack_start box, t, 300, 40, TRUE, TRUE, 4\r\n"
        "row = tl_box_new(BOXHORZ, 0)\r\n"
        "call tl_box_pack_start box, row, 0, 0, TRUE, FALSE, 0\r\n"
        "call tl_box_pack_start row, tl_button_new('Next', 11), 80, 30, FALSE, FALSE, 4\r\n"
        "call tl_box_pack_start row, tl_button_new('Cancel', 12), 80, 30, FALSE, FALSE, 4\r\n"
        "call tl_window_set_pos_size w, 100, 100, 500, 350\r\n"
        "call tl_window_show w\r\n"
        "call inst_setwindow w\r\n";
    AceWriterEntry e;
    e.name = "page1.cmd";
    e.bytes.assign(page.begin(), page.end());
    std::vector<unsigned char> out;
    ace_write_archive_memory(out, {e}, AceWriterOptions{});
    return out;
}

// An installer whose package 1 is `megabytes` of bytes that no marker can occur in.
fs::path installer(int megabytes) {
    fs::path exe = work_dir() / ("setup-" + std::to_string(megabytes) + ".exe");
    if (fs::exists(exe)) return exe;
    PayloadSettings s;
    s.application = "Bench";
    s.version = "1.0";
    s.title = "Bench Setup";
    s.default_path = "C:\\BENCH";
    std::vector<PayloadPackage> packages(2);
    packages[0].description = "Installer";
    packages[0].file_count = 1;
    packages[0].archive = page_archive();
    packages[1].description = "Data";
    packages[1].file_count = 1;
    packages[1].archive.resize(static_cast<std::size_t>(megabytes) << 20);
    std::mt19937 random(7);
    for (auto& b : packages[1].archive) b = static_cast<unsigned char>('a' + random() % 26);
    std::string error;
    if (!write_installer(TRELLIS_SETUP_PATH, exe.string(), s, packages, &error)) {
        std::fprintf(stderr, "cannot build the installer: %s\n", error.c_str());
        std::abort();
    }
    return exe;
}

// Seconds from fork to the end of the program; -1 when it failed.
double run_once(const fs::path& exe) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::string drives = "TRELLIS_DRIVES=C=" + (work_dir() / "C").string();
        std::string driver = "TRELLIS_DRIVER=" + (work_dir() / "drive.txt").string();
        putenv(const_cast<char*>("TRELLIS_DISPLAY=headless"));
        putenv(drives.data());
        putenv(driver.data());
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void BM_StartToFirstPage(benchmark::State& state) {
    fs::path exe = installer(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double seconds = run_once(exe);
        if (seconds < 0) {
            state.SkipWithError("the installer did not show its page and end with 0");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartToFirstPage)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The same process started for --help: what starting any program of this size costs.
void BM_StartOnlyForHelp(benchmark::State& state) {
    fs::path exe = installer(1);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string cmd = exe.string() + " --help >/dev/null";
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("--help failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_StartOnlyForHelp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
