/*
 * Packs a list of jobs on worker threads while the calling thread draws the progress. Workers take
 * job numbers from a shared queue, and each writes only to its own job. The mutex guards the queue
 * position and the finished count; the byte counts are atomics read without further order. The
 * caller returns only after all the workers have been joined.
 */
#include "tools/trellis-pack/compress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <thread>

#include "ace/crc32.h"

namespace {

// Runs on the worker's thread. Relaxed order is enough because the number is only displayed and
// guards no other data.
void on_progress(std::uint64_t done, std::uint64_t, void* data) {
    static_cast<ArchiveJob*>(data)->done.store(done, std::memory_order_relaxed);
}

// One line, rewritten in place, once a run has taken long enough for a person to wonder.
class ProgressLine {
public:
    explicit ProgressLine(bool wanted) : enabled_(wanted && isatty(STDERR_FILENO)), start_(clock::now()) {}
    ~ProgressLine() {
        if (shown_) std::fprintf(stderr, "\r%60s\r", "");
    }
    void show(std::uint64_t done, std::uint64_t total, std::size_t archives_done, std::size_t archives) {
        if (!enabled_ || clock::now() - start_ < std::chrono::milliseconds(500)) return;
        int pct = total ? static_cast<int>(done * 100 / total) : 100;
        std::fprintf(stderr, "\rtrellis-pack: %3d%%, %zu of %zu archives packed ", pct, archives_done, archives);
        std::fflush(stderr);
        shown_ = true;
    }

private:
    using clock = std::chrono::steady_clock;
    bool enabled_;
    bool shown_ = false;
    clock::time_point start_;
};

}  // namespace

int compress_archives(std::vector<ArchiveJob>& jobs, bool progress) {
    crc32_build_table();  // built once here, before the workers share it
    // Largest first, so one big package does not start last and keep the others waiting.
    std::vector<std::size_t> order(jobs.size());
    std::iota(order.begin(), order.end(), 0);
    // Only indices are sorted: sizes 5, 90, 20 give the order 1, 2, 0. The jobs stay in place, so
    // the index returned at the end is the caller's own.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return jobs[a].bytes_in > jobs[b].bytes_in; });
    std::mutex m;
    std::condition_variable changed;
    // Both are read and changed only while `m` is held once the workers run.
    std::size_t next = 0, finished = 0;
    auto worker = [&] {
        for (;;) {
            std::size_t j;
            {
                // The lock covers just taking a number; packing happens outside it, or the jobs
                // would run one after another.
                std::lock_guard<std::mutex> lock(m);
                if (next == order.size()) return;
                j = order[next++];
            }
            ArchiveJob& job = jobs[j];
            AceWriterOptions o;
            o.method = 1;
            o.solid = true;
            o.creation_time = job.creation_time;
            o.progress = on_progress;
            o.progress_data = &job;
            job.result = ace_write_archive_memory(job.archive, job.entries, o);
            // Brings the job to its full share even if the last progress call fell short of it.
            job.done.store(job.bytes_in, std::memory_order_relaxed);
            std::lock_guard<std::mutex> lock(m);
            ++finished;
            changed.notify_all();
        }
    };
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    // hardware_concurrency may return 0, hence the minimum of one core. There are never more
    // threads than jobs; with no jobs none start and the result is -1.
    for (unsigned i = 0; i < std::min<std::size_t>(cores, jobs.size()); ++i) threads.emplace_back(worker);
    std::uint64_t total = 0;
    for (const ArchiveJob& job : jobs) total += job.bytes_in;
    {
        ProgressLine line(progress);
        std::unique_lock<std::mutex> lock(m);
        while (finished < jobs.size()) {
            // The timeout doubles as the redraw interval. A wake-up without cause is harmless
            // because `finished` is tested again, and one sent before the wait is not lost because
            // the test is made under the lock.
            changed.wait_for(lock, std::chrono::milliseconds(100));
            std::uint64_t done = 0;
            for (const ArchiveJob& job : jobs) done += job.done.load(std::memory_order_relaxed);
            line.show(done, total, finished, jobs.size());
        }
    }
    // A std::thread destroyed while still joinable ends the program, so this must come before the
    // function returns.
    for (std::thread& t : threads) t.join();
    for (std::size_t j = 0; j < jobs.size(); ++j)
        if (jobs[j].result != ACE_WRITE_OK) return static_cast<int>(j);
    return -1;
}
