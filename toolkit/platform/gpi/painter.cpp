// The Painter: every pixel the graphics calls put down goes through here, clipped to the
// presentation space's clip and device, with the screen lock held for screen devices.
#include <algorithm>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/gpi/gpi_internal.h"

namespace gpi {

// Turns drawing calls made in a presentation space's coordinates into pixel writes on the screen
// buffer or on a bitmap. The constructor picks the target and cuts the clip down to rectangles
// inside the device; for a screen it also takes the screen lock, which stays held until the object
// is destroyed. The drawing methods add the origin, write inside those rectangles and report to
// note_damage, and the destructor passes the collected area on to the display. With no usable
// target px_ stays null and the calls draw nothing.
Painter::Painter(PresentationSpace& ps) {
    RECTL device{0, 0, 0, 0};
    if (ps.window) {
        ScreenBuffer& sb = screen_buffer();
        // A space that follows its window catches up with the windows first. The check is
        // repeated with the screen held: a window that comes on top after it paints itself
        // later, and it cannot before this call has let go of the screen.
        for (;;) {
            if (ps.follow && ps.layout->load(std::memory_order_acquire) != ps.clip_made_at)
                ps.clip_made_at = ps.follow(&ps.origin, &ps.clip);
            lock_ = std::unique_lock<std::mutex>(screen_lock());
            if (!ps.follow || ps.layout->load(std::memory_order_acquire) == ps.clip_made_at) break;
            // The next round builds a new guard before the assignment frees the old one, so
            // without this unlock the thread would wait for a mutex it holds itself.
            lock_.unlock();
        }
        origin_ = ps.origin;
        px_ = sb.pixels.data();
        w_ = sb.width;
        h_ = sb.height;
        screen_ = true;
        device = RECTL{0, 0, w_, h_};
        for (const RECTL& r : ps.clip.rects()) {
            RECTL c = rect_intersection(r, device);
            if (!rect_empty(c)) clip_.push_back(c);
        }
    } else {
        origin_ = ps.origin;
        Bitmap* bm = bitmaps().get(ps.bitmap);
        if (!bm || bm->px.empty()) return;
        px_ = bm->px.data();
        w_ = bm->cx;
        h_ = bm->cy;
        device = RECTL{0, 0, w_, h_};
        // An empty clip on a bitmap means the whole bitmap; on a window it leaves clip_ empty and
        // nothing is drawn.
        if (ps.clip.empty()) {
            clip_.push_back(device);
        } else {
            for (const RECTL& r : ps.clip.rects()) {
                RECTL c = rect_intersection(r, device);
                if (!rect_empty(c)) clip_.push_back(c);
            }
        }
    }
}

Painter::~Painter() {
    // The lock is a member and is released after this body, so the damage is reported while the
    // screen is still held.
    if (screen_ && !rect_empty(dirty_)) {
        screen_damage(dirty_);
        screen_count_painted(count_);
    }
}

void Painter::note_damage(const RECTL& r) {
    if (!screen_ || rect_empty(r)) return;
    if (rect_empty(dirty_)) {
        dirty_ = r;
    } else {
        dirty_.xLeft = std::min(dirty_.xLeft, r.xLeft);
        dirty_.yBottom = std::min(dirty_.yBottom, r.yBottom);
        dirty_.xRight = std::max(dirty_.xRight, r.xRight);
        dirty_.yTop = std::max(dirty_.yTop, r.yTop);
    }
    count_ += static_cast<long long>(r.xRight - r.xLeft) * (r.yTop - r.yBottom);
}

void Painter::span(LONG y, LONG x0, LONG x1, std::uint32_t rgb, LONG mix) {
    if (!px_ || x1 < x0) return;
    LONG dy = y + origin_.y;
    // x1 is the last pixel to paint, so one is added for an exclusive end: x0 = 2, x1 = 5 with
    // origin 10 gives 12 to 16, four pixels.
    LONG dx0 = x0 + origin_.x, dx1 = x1 + origin_.x + 1;
    for (const RECTL& c : clip_) {
        if (dy < c.yBottom || dy >= c.yTop) continue;
        LONG a = std::max(dx0, c.xLeft), b = std::min(dx1, c.xRight);
        if (a >= b) continue;
        std::uint32_t* row = device_row(dy);
        if (mix == FM_OVERPAINT || mix == FM_DEFAULT) {
            std::fill(row + a, row + b, rgb);
        } else {
            for (LONG x = a; x < b; ++x) row[x] = apply_mix(row[x], rgb, mix);
        }
        note_damage(RECTL{a, dy, b, dy + 1});
    }
}

void Painter::fill(const RECTL& r, std::uint32_t rgb, LONG mix) {
    if (!px_ || rect_empty(r)) return;
    RECTL d{r.xLeft + origin_.x, r.yBottom + origin_.y, r.xRight + origin_.x, r.yTop + origin_.y};
    for (const RECTL& c : clip_) {
        RECTL i = rect_intersection(d, c);
        if (rect_empty(i)) continue;
        for (LONG dy = i.yBottom; dy < i.yTop; ++dy) {
            std::uint32_t* row = device_row(dy);
            if (mix == FM_OVERPAINT || mix == FM_DEFAULT) {
                std::fill(row + i.xLeft, row + i.xRight, rgb);
            } else {
                for (LONG x = i.xLeft; x < i.xRight; ++x) row[x] = apply_mix(row[x], rgb, mix);
            }
        }
        note_damage(i);
    }
}

bool Painter::visible(LONG x, LONG y) const {
    LONG dx = x + origin_.x, dy = y + origin_.y;
    for (const RECTL& c : clip_)
        if (dx >= c.xLeft && dx < c.xRight && dy >= c.yBottom && dy < c.yTop) return true;
    return false;
}

void Painter::blend(LONG x, LONG y, std::uint32_t rgb, unsigned cov) {
    if (!px_ || cov == 0) return;
    if (cov >= 255) return pixel(x, y, rgb);
    if (!visible(x, y)) return;
    LONG dx = x + origin_.x, dy = y + origin_.y;
    std::uint32_t& d = device_row(dy)[dx];
    auto mixc = [&](int shift) {
        unsigned s = (rgb >> shift) & 255, t = (d >> shift) & 255;
        // Weighted mean of one channel, with 127 added to round to nearest: s = 200 over t = 100
        // at cov = 64 gives 32027 / 255 = 125.
        return ((s * cov + t * (255 - cov) + 127) / 255) << shift;
    };
    d = mixc(16) | mixc(8) | mixc(0);
    note_damage(RECTL{dx, dy, dx + 1, dy + 1});
}

bool Painter::get(LONG x, LONG y, std::uint32_t* rgb) const {
    LONG dx = x + origin_.x, dy = y + origin_.y;
    // This tests the device bounds but not the clip; a caller that must not read covered pixels
    // asks visible() first. Rows are stored top first, so with h_ = 100 a dy of 0 reads row 99.
    if (!px_ || dx < 0 || dy < 0 || dx >= w_ || dy >= h_) return false;
    *rgb = px_[static_cast<size_t>(h_ - 1 - dy) * w_ + dx];
    return true;
}

}  // namespace gpi
