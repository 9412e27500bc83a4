// The desktop framebuffer and its damage record.
#include "toolkit/platform/display/screen.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Keeps the desktop's pixels and the region of them that still has to be presented. The size is
// read from the environment once and fixes the framebuffer, which is made on first use. Painters
// report changed rectangles, which are clipped, merged under a lock of their own and followed by a
// wake-up of the display; a back end then takes the whole region in one step. Copies out of the
// framebuffer are made under the screen lock.
SIZEL parse_screen_size() {
    SIZEL s{1024, 768};
    const char* v = std::getenv("TRELLIS_SCREEN");
    if (v && *v) {
        char* end = nullptr;
        long w = std::strtol(v, &end, 10), h = 0;
        // For "800x600" the first number stops at the x and the second must end the string, so
        // "800x" and "800x600px" are both refused.
        bool ok = end != v && (*end == 'x' || *end == 'X');
        if (ok) {
            const char* hs = end + 1;
            h = std::strtol(hs, &end, 10);
            ok = end != hs && *end == 0 && w >= 64 && h >= 64 && w <= 16384 && h <= 16384;
        }
        // A mistyped size would give a desktop the user did not ask for: say so and stop.
        if (!ok) {
            std::fprintf(stderr, "trellis: TRELLIS_SCREEN=%s is not a screen size; use WIDTHxHEIGHT, 64 to 16384 each\n", v);
            // _Exit does not flush stdio, so buffered output is pushed out first.
            std::fflush(nullptr);
            std::_Exit(2);
        }
        s = SIZEL{static_cast<LONG>(w), static_cast<LONG>(h)};
    }
    return s;
}

// Has its own mutex rather than screen_lock(), so damage can be recorded by a caller that already
// holds the screen lock.
struct DamageState {
    std::mutex lock;
    Region pending;
};

// Painting threads may outlive static destruction at exit, so this is never destroyed.
DamageState& damage_state() {
    static auto* d = new DamageState;
    return *d;
}

std::atomic<long long> painted{0};

}  // namespace

SIZEL screen_size() {
    static const SIZEL s = parse_screen_size();
    return s;
}

std::mutex& screen_lock() {
    static std::mutex m;
    return m;
}

ScreenBuffer& screen_buffer() {
    static ScreenBuffer* buf = [] {
        auto* b = new ScreenBuffer;  // lives until the process ends; back-end threads may outlive statics
        SIZEL s = screen_size();
        b->width = s.cx;
        b->height = s.cy;
        b->pixels.assign(static_cast<size_t>(s.cx) * s.cy, kDesktopColour);
        return b;
    }();
    return *buf;
}

void screen_damage(const RECTL& r) {
    SIZEL s = screen_size();
    RECTL c = rect_intersection(r, RECTL{0, 0, s.cx, s.cy});
    if (rect_empty(c)) return;
    DamageState& d = damage_state();
    {
        std::lock_guard<std::mutex> g(d.lock);
        // Many tiny damages (text, lines) would make the region long; past a limit keep its bounds.
        d.pending.unite(c);
        // The bounds cover every damaged pixel, at the price of presenting some unchanged ones;
        // the 65th rectangle triggers this.
        if (d.pending.rects().size() > 64) d.pending = Region(d.pending.bounds());
    }
    display_wake();
}

Region screen_take_damage() {
    DamageState& d = damage_state();
    std::lock_guard<std::mutex> g(d.lock);
    Region out;
    // The swap leaves the pending region empty while the lock is held, so damage added later waits
    // for the next call.
    std::swap(out, d.pending);
    return out;
}

long long screen_painted_pixels() { return painted.load(); }
void screen_reset_painted_pixels() { painted.store(0); }
// Relaxed order is enough for a plain total that guards no other data.
void screen_count_painted(long long pixels) { painted.fetch_add(pixels, std::memory_order_relaxed); }

std::vector<std::uint32_t> screen_read(const RECTL& r, LONG* out_w, LONG* out_h) {
    ScreenBuffer& sb = screen_buffer();
    RECTL c = rect_intersection(r, RECTL{0, 0, sb.width, sb.height});
    LONG w = c.xRight - c.xLeft, h = c.yTop - c.yBottom;
    if (rect_empty(c)) w = h = 0;
    std::vector<std::uint32_t> out(static_cast<size_t>(w) * h);
    {
        std::lock_guard<std::mutex> g(screen_lock());
        for (LONG row = 0; row < h; ++row) {
            // Row 0 of the copy is the highest line, yTop - 1, because yTop is exclusive and y
            // counts upwards. With yTop 768 it reads y = 767.
            const std::uint32_t* src = sb.row_for_y(c.yTop - 1 - row) + c.xLeft;
            std::memcpy(out.data() + static_cast<size_t>(row) * w, src, static_cast<size_t>(w) * 4);
        }
    }
    if (out_w) *out_w = w;
    if (out_h) *out_h = h;
    return out;
}

std::uint32_t screen_pixel(LONG x, LONG y) {
    ScreenBuffer& sb = screen_buffer();
    if (x < 0 || y < 0 || x >= sb.width || y >= sb.height) return 0;
    std::lock_guard<std::mutex> g(screen_lock());
    return sb.row_for_y(y)[x];
}
