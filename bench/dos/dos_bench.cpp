// Costs of the control program's common paths: resolving names (exact and by case), listing a
// large folder, writing and reading a file in small blocks, and semaphore round trips.
#include "toolkit/platform/dos/dos.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One mapped drive C: in a scratch folder with a deep path and a folder of 1000 files.
struct Drive {
    fs::path root;
    Drive() {
        std::string t = (fs::temp_directory_path() / "trellis-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable string.
        root = mkdtemp(t.data());
        fs::create_directories(root / "Level1" / "Level2" / "Level3" / "Level4");
        std::ofstream(root / "Level1" / "Level2" / "Level3" / "Level4" / "Target.File") << "x";
        fs::create_directories(root / "Many");
        for (int i = 0; i < 1000; ++i) std::ofstream(root / "Many" / ("entry" + std::to_string(i) + ".dat"));
        setenv("TRELLIS_DRIVES", ("C=" + root.string()).c_str(), 1);
        setenv("TRELLIS_BOOT_DRIVE", "C", 1);
        dos_reset_for_tests();
    }
    ~Drive() {
        // With an error code the removal reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Builds the folder on the first call and shares it among the benchmarks until the program exits.
// They call it before their timed loops, so the setup is not measured.
Drive& drive() {
    static Drive d;
    return d;
}

void BM_ResolveExactCase(benchmark::State& st) {
    drive();
    std::string host;
    for (auto _ : st) benchmark::DoNotOptimize(dos_resolve_path("C:\\Level1\\Level2\\Level3\\Level4\\Target.File", host, false));
}
BENCHMARK(BM_ResolveExactCase);

void BM_ResolveOtherCase(benchmark::State& st) {
    drive();
    std::string host;
    // Names the same file as the exact-case benchmark with every component in another case, so the
    // difference between the two is the cost of case matching.
    for (auto _ : st) benchmark::DoNotOptimize(dos_resolve_path("c:\\LEVEL1\\level2\\LEVEL3\\level4\\TARGET.FILE", host, false));
}
BENCHMARK(BM_ResolveOtherCase);

void BM_ResolveOtherCaseInLargeFolder(benchmark::State& st) {
    drive();
    std::string host;
    for (auto _ : st) benchmark::DoNotOptimize(dos_resolve_path("C:\\MANY\\ENTRY999.DAT", host, false));
}
BENCHMARK(BM_ResolveOtherCaseInLargeFolder);

void BM_ListLargeFolder(benchmark::State& st) {
    drive();
    std::vector<char> buf(7175);
    for (auto _ : st) {
        HDIR h = HDIR_CREATE;
        ULONG count = 100, total = 0;
        APIRET rc = DosFindFirst("C:\\Many\\*", &h, FILE_DIRECTORY, buf.data(), 7175, &count, FIL_STANDARD);
        while (rc == NO_ERROR) {
            total += count;
            // The count is the number wanted on the way in and the number found on the way out, so
            // it is set again before each call.
            count = 100;
            rc = DosFindNext(h, buf.data(), 7175, &count);
        }
        DosFindClose(h);
        benchmark::DoNotOptimize(total);
    }
    st.SetItemsProcessed(st.iterations() * 1002);
}
BENCHMARK(BM_ListLargeFolder);

void BM_WriteThenReadFile(benchmark::State& st) {
    drive();
    const ULONG block = static_cast<ULONG>(st.range(0));
    std::vector<char> data(block, 'a');
    for (auto _ : st) {
        HFILE h;
        ULONG action, n;
        DosOpen("C:\\bench.bin", &h, &action, 0, 0, OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr);
        // Both block sizes divide 1 MiB evenly: 512 takes 2048 writes and 65536 takes 16.
        for (ULONG done = 0; done < (1u << 20); done += block) DosWrite(h, data.data(), block, &n);
        DosSetFilePtr(h, 0, FILE_BEGIN, &n);
        // At the end of the file a read succeeds with 0 bytes, so n ends the loop.
        while (DosRead(h, data.data(), block, &n) == NO_ERROR && n) {
        }
        DosClose(h);
    }
    // Each iteration moves 1 MiB twice, once writing and once reading.
    st.SetBytesProcessed(st.iterations() * 2 * (1 << 20));
}
BENCHMARK(BM_WriteThenReadFile)->Arg(512)->Arg(65536);

void BM_MutexUncontended(benchmark::State& st) {
    HMTX m;
    // Created unowned and used by this thread alone, so the request does not have to wait.
    DosCreateMutexSem(nullptr, &m, 0, FALSE);
    for (auto _ : st) {
        DosRequestMutexSem(m, SEM_INDEFINITE_WAIT);
        DosReleaseMutexSem(m);
    }
    DosCloseMutexSem(m);
}
BENCHMARK(BM_MutexUncontended);

void BM_EventPingPong(benchmark::State& st) {
    HEV ping, pong;
    DosCreateEventSem(nullptr, &ping, 0, FALSE);
    DosCreateEventSem(nullptr, &pong, 0, FALSE);
    std::atomic<bool> stop{false};
    std::thread other([&] {
        ULONG c;
        while (DosWaitEventSem(ping, SEM_INDEFINITE_WAIT) == NO_ERROR && !stop) {
            // Ping is reset before pong is posted. In the other order the main thread could post
            // the next ping before the reset, which would erase it and leave both threads waiting.
            DosResetEventSem(ping, &c);
            DosPostEventSem(pong);
        }
    });
    ULONG c;
    for (auto _ : st) {
        DosPostEventSem(ping);
        DosWaitEventSem(pong, SEM_INDEFINITE_WAIT);
        DosResetEventSem(pong, &c);
    }
    // The flag is set before the last post, so the woken thread sees it and leaves its loop. The
    // join comes before the semaphores are closed because that thread still uses them.
    stop = true;
    DosPostEventSem(ping);
    other.join();
    DosCloseEventSem(ping);
    DosCloseEventSem(pong);
}
BENCHMARK(BM_EventPingPong);

}  // namespace

BENCHMARK_MAIN();
