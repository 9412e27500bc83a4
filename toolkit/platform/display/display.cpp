// Choosing and starting the display back end.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "toolkit/platform/automation/driver.h"
#include "toolkit/platform/display/sdl_backend.h"
#include "toolkit/platform/display/screen.h"

namespace {

std::once_flag started;
std::atomic<DisplayKind> kind{DisplayKind::headless};

DisplayKind choose() {
    const char* v = std::getenv("TRELLIS_DISPLAY");
    if (v && std::strcmp(v, "headless") == 0) return DisplayKind::headless;
    if (v && std::strcmp(v, "sdl") == 0) return DisplayKind::sdl;
    if (v && *v) {
        std::fprintf(stderr, "trellis: TRELLIS_DISPLAY=%s is not a display; use sdl or headless\n", v);
        std::fflush(nullptr);
        std::_Exit(2);
    }
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w) ? DisplayKind::sdl : DisplayKind::headless;
}

}  // namespace

void display_start() {
    std::call_once(started, [] {
        screen_buffer();
        DisplayKind k = choose();
        // Without a usable display the desktop still exists in memory, so programs keep running.
        if (k == DisplayKind::sdl && !sdl_backend_start()) k = DisplayKind::headless;
        kind.store(k);
        // Scripts drive whatever program brought up the screen.
        automation_start_driver_if_requested();
    });
}

DisplayKind display_kind() { return kind.load(); }

void display_stop() {
    if (kind.load() == DisplayKind::sdl) sdl_backend_stop();
}

void display_flush() {
    if (kind.load() == DisplayKind::sdl) sdl_backend_flush();
}
