// Choosing the display back end once, and the display thread that drives one with a host
// window: it sleeps until there is input, something to show or a request, presents at most
// 60 times a second, keeps the host window titled after the frontmost frame and runs the
// clipboard requests of other threads, since the host's calls belong to the thread that made
// the window.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "toolkit/platform/display/backend.h"
#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/pm/input.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrame = std::chrono::milliseconds(16);
constexpr const char* kUntitled = "Trellis";

struct Host {
    std::mutex mu;
    std::condition_variable cv;
    DisplayBackend* backend = &headless_backend();
    bool ready = false;     // the display thread has tried to open its window
    bool running = false;   // its window exists and its loop runs
    bool stopping = false;
    bool ended = false;
    unsigned long flush_asked = 0, flush_done = 0;
    std::deque<std::function<void()>> jobs;
};

// Other threads may still paint while the process ends, so this is never destroyed.
Host& host() {
    static auto* h = new Host;
    return *h;
}

std::once_flag started;
std::atomic<DisplayKind> kind{DisplayKind::headless};
// Something changed that the window should show (damage, the pointer); set by any thread,
// taken by the display thread before it presents.
std::atomic<bool> pending{false};

[[noreturn]] void refuse(const char* what) {
    std::fprintf(stderr, "trellis: %s\n", what);
    std::fflush(nullptr);
    std::_Exit(2);
}

DisplayBackend& choose() {
    const char* v = std::getenv("TRELLIS_DISPLAY");
    if (v && std::strcmp(v, "headless") == 0) return headless_backend();
    if (v && std::strcmp(v, "sdl") == 0) return sdl_backend();
    if (v && *v) {
        std::string m = std::string("TRELLIS_DISPLAY=") + v + " is not a display; use sdl or headless";
        refuse(m.c_str());
    }
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w) ? sdl_backend() : headless_backend();
}

// Runs `job` on the display thread; false when no display thread runs or it did not get to
// the job within `timeout`.
bool on_display_thread(std::function<void()> job, std::chrono::milliseconds timeout) {
    Host& h = host();
    auto done = std::make_shared<bool>(false);
    std::unique_lock<std::mutex> lk(h.mu);
    if (!h.running || h.stopping) return false;
    h.jobs.push_back([job = std::move(job), done, &h] {
        job();
        std::lock_guard<std::mutex> g(h.mu);
        *done = true;
        h.cv.notify_all();
    });
    h.backend->wake();
    return h.cv.wait_for(lk, timeout, [&] { return *done || h.ended; }) && *done;
}

void follow_title(DisplayBackend& b, std::string* shown) {
    std::string t = pm_frontmost_title();
    if (t.empty()) t = kUntitled;
    if (t == *shown) return;
    b.set_title(t);
    *shown = t;
}

void run(Host& h, SIZEL size, int scale) {
    DisplayBackend& b = *h.backend;
    bool ok = b.create(size, scale);
    {
        std::lock_guard<std::mutex> g(h.mu);
        h.ready = true;
        h.running = ok;
        h.ended = !ok;
    }
    h.cv.notify_all();
    if (!ok) return;
    screen_damage(RECTL{0, 0, size.cx, size.cy});
    std::string title = kUntitled;
    auto last = Clock::now() - std::chrono::seconds(1);
    for (;;) {
        int timeout = -1;
        unsigned long asked;
        std::deque<std::function<void()>> jobs;
        {
            std::lock_guard<std::mutex> g(h.mu);
            if (h.stopping) break;
            asked = h.flush_asked;
            if (!h.jobs.empty() || asked != h.flush_done) timeout = 0;
        }
        if (timeout < 0 && pending.load()) {
            auto left = kFrame - (Clock::now() - last);
            timeout = left.count() > 0 ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()) : 0;
        }
        b.wait_events(timeout);
        {
            std::lock_guard<std::mutex> g(h.mu);
            std::swap(jobs, h.jobs);
            asked = h.flush_asked;
        }
        for (auto& job : jobs) job();
        follow_title(b, &title);
        auto now = Clock::now();
        bool flushing = asked != h.flush_done;
        if ((flushing || now - last >= kFrame) && pending.exchange(false)) {
            Region damage = screen_take_damage();
            if (!damage.empty()) {
                b.present(damage);
                last = now;
            }
        }
        if (flushing) {
            std::lock_guard<std::mutex> g(h.mu);
            h.flush_done = asked;
            h.cv.notify_all();
        }
    }
    std::lock_guard<std::mutex> g(h.mu);
    h.running = false;
    b.destroy();
    h.ended = true;
    h.cv.notify_all();
}

int parse_scale() {
    const char* v = std::getenv("TRELLIS_SCALE");
    if (!v || !*v) return 0;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    // A fraction would smear every pixel; a whole factor keeps them sharp.
    if (end == v || *end || n < 1 || n > 8) {
        std::string m = std::string("TRELLIS_SCALE=") + v + " is not a scale; use a whole number from 1 to 8";
        refuse(m.c_str());
    }
    return static_cast<int>(n);
}

}  // namespace

int display_scale_setting() {
    static const int s = parse_scale();
    return s;
}

void display_start() {
    std::call_once(started, [] {
        screen_buffer();
        int scale = display_scale_setting();
        Host& h = host();
        DisplayBackend* b = &choose();
        if (b->shows_window()) {
            h.backend = b;
            std::thread([&h, scale] { run(h, screen_size(), scale); }).detach();
            std::unique_lock<std::mutex> lk(h.mu);
            h.cv.wait(lk, [&] { return h.ready; });
            // Without a usable display the desktop still exists in memory, so programs keep running.
            if (!h.running) h.backend = b = &headless_backend();
        }
        kind.store(b->kind());
        // At exit the window is left to go with the process: the host closes it at once,
        // where taking the renderer down first costs tens of milliseconds.
    });
}

DisplayKind display_kind() { return kind.load(); }

void display_stop() {
    Host& h = host();
    std::unique_lock<std::mutex> lk(h.mu);
    if (!h.running) return;
    h.stopping = true;
    h.backend->wake();
    // The window closes before the process ends; a display thread stuck elsewhere does not
    // hold the exit up for long.
    h.cv.wait_for(lk, std::chrono::seconds(1), [&] { return h.ended; });
}

void display_flush() {
    Host& h = host();
    std::unique_lock<std::mutex> lk(h.mu);
    if (!h.running || h.stopping) return;
    unsigned long ticket = ++h.flush_asked;
    h.backend->wake();
    h.cv.wait_for(lk, std::chrono::seconds(2), [&] { return h.flush_done >= ticket || h.ended; });
}

void display_wake() {
    if (pending.exchange(true)) return;
    Host& h = host();
    std::lock_guard<std::mutex> g(h.mu);
    if (h.running) h.backend->wake();
}

bool display_clipboard_text(std::string* text) {
    auto got = std::make_shared<std::pair<bool, std::string>>(false, std::string());
    DisplayBackend* b = host().backend;
    // The host may take a while to hand over another program's selection.
    if (!on_display_thread([b, got] { got->first = b->clipboard_text(&got->second); }, std::chrono::seconds(3)))
        return false;
    if (got->first && text) *text = got->second;
    return got->first;
}

void display_set_clipboard_text(const std::string& text) {
    DisplayBackend* b = host().backend;
    on_display_thread([b, text] { b->set_clipboard_text(text); }, std::chrono::seconds(3));
}
