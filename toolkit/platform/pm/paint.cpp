// Update regions and painting. There is no backing store: whatever a change uncovers is
// added to the update regions of the windows under it, and each window repaints on its own
// thread when its queue is otherwise empty. The desktop paints its background itself.
#include <cstring>
#include <optional>
#include <unordered_map>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/gpi/gpi.h"
#include "toolkit/platform/pm/wm.h"

namespace pm {

namespace {

bool clips_children(const Window* w) {
    return (w->style & WS_CLIPCHILDREN) || (w->cls && (w->cls->style & CS_CLIPCHILDREN));
}

RECTL screen_bounds() {
    SIZEL sz = screen_size();
    return RECTL{0, 0, sz.cx, sz.cy};
}

// Presentation spaces handed out by WinBeginPaint / WinGetPS, and whether we made them.
struct PsInfo {
    HWND hwnd;
    bool ours;
};
std::mutex ps_mu;
std::unordered_map<HPS, PsInfo> ps_table;

void dirty_desktop_locked(const Region& r) {
    State& s = wm();
    Region clipped = r;
    clipped.intersect(screen_bounds());
    if (!clipped.empty()) s.desktop_dirty.unite(clipped);
}

void font_for(HWND hwnd, HPS hps) {
    char font[128] = {0};
    if (WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, nullptr, sizeof font - 1, font, 0) > 0)
        gpi_set_ps_font_name(hps, font);
}

}  // namespace

RECTL screen_rect(const Window* w) {
    POINTL o = screen_origin(w);
    return RECTL{o.x, o.y, o.x + w->cx, o.y + w->cy};
}

namespace {
bool overlaps(const RECTL& a, const RECTL& b) {
    return a.xLeft < b.xRight && b.xLeft < a.xRight && a.yBottom < b.yTop && b.yBottom < a.yTop;
}
}  // namespace

namespace {

// What a window's visible region is made of: its bounds (itself within its ancestors) and the
// rectangles above it to cut out. Gathered under the lock; the cutting can happen outside.
struct VisibleParts {
    RECTL bound{0, 0, 0, 0};
    std::vector<RECTL> cut;
    Region region() const {
        Region r(bound);
        r.subtract(cut);
        return r;
    }
};

VisibleParts visible_parts_locked(const Window* w, bool clip_children, const RECTL* limit) {
    State& s = wm();
    VisibleParts v;
    // Intersecting with the ancestors and cutting out what covers commute, so the bounds
    // are a rectangle and everything above is cut out of it at once.
    RECTL bound = screen_rect(w);
    if (limit) bound = rect_intersection(bound, *limit);
    for (const Window* a = w; a->parent && !rect_empty(bound); a = a->parent) {
        const Window* p = a->parent;
        if (p == &s.desktop) bound = rect_intersection(bound, screen_bounds());
        else if (p != &s.object) bound = rect_intersection(bound, screen_rect(p));
    }
    if (rect_empty(bound)) return v;
    v.bound = bound;
    for (const Window* a = w; a->parent; a = a->parent) {
        const Window* p = a->parent;
        // Top-level windows always clip each other; children when they ask to.
        if (p == &s.desktop || (a->style & WS_CLIPSIBLINGS)) {
            for (const Window* sib = a->prev; sib; sib = sib->prev) {
                if (!(sib->style & WS_VISIBLE)) continue;
                RECTL sr = screen_rect(sib);
                if (overlaps(sr, bound)) v.cut.push_back(sr);
            }
        }
    }
    if (clip_children && clips_children(w)) {
        for (const Window* c = w->first; c; c = c->next) {
            if (!(c->style & WS_VISIBLE)) continue;
            RECTL cr = screen_rect(c);
            if (overlaps(cr, bound)) v.cut.push_back(cr);
        }
    }
    return v;
}

// A window presentation space's origin and clip: the window's visible region, within
// `update` (window coordinates) when given. Lock held; finish_ps_clip completes it outside.
struct PsClip {
    unsigned made_at = 0;
    POINTL origin{0, 0};
    VisibleParts parts;
};

PsClip ps_clip_locked(const Window* w, const Region* update) {
    PsClip c;
    c.made_at = wm().layout_stamp.load(std::memory_order_relaxed);
    if (!w) return c;
    c.origin = screen_origin(w);
    if (!is_showing(w)) return c;  // a hidden window has nothing to draw on
    if (update) {
        if (update->empty()) return c;
        RECTL limit = update->bounds();
        limit = RECTL{limit.xLeft + c.origin.x, limit.yBottom + c.origin.y, limit.xRight + c.origin.x,
                      limit.yTop + c.origin.y};
        c.parts = visible_parts_locked(w, true, &limit);
    } else {
        c.parts = visible_parts_locked(w, true, nullptr);
    }
    return c;
}

Region finish_ps_clip(const PsClip& c, const Region* update) {
    Region clip = c.parts.region();
    // The parts lie within the update region's bounds already: a one-rectangle update
    // region has nothing more to cut.
    if (update && !clip.empty() && update->rects().size() > 1) {
        Region u = *update;
        u.offset(c.origin.x, c.origin.y);
        clip.intersect(u);
    }
    return clip;
}

// Where a window's presentation space draws now; what gpi_follow_window asks for.
unsigned follow_window(HWND hwnd, const Region* update, POINTL* origin, Region* clip) {
    PsClip c;
    {
        Lock lk(wm().mu);
        Window* w = find(hwnd);
        c = ps_clip_locked(w, update);
        if (!w) {
            *clip = Region();
            return c.made_at;
        }
    }
    *origin = c.origin;
    *clip = finish_ps_clip(c, update);
    return c.made_at;
}

void follow(HPS hps, HWND hwnd, unsigned made_at, const Region* update) {
    std::optional<Region> upd;
    if (update) upd = *update;
    gpi_follow_window(hps, &wm().layout_stamp, made_at, [hwnd, upd](POINTL* origin, Region* clip) {
        return follow_window(hwnd, upd ? &*upd : nullptr, origin, clip);
    });
}

// The desktop's background within `area`: what no top-level window covers.
unsigned follow_desktop(const Region& area, Region* clip) {
    std::vector<RECTL> cut;
    unsigned made_at;
    {
        State& s = wm();
        Lock lk(s.mu);
        made_at = s.layout_stamp.load(std::memory_order_relaxed);
        for (Window* c = s.desktop.first; c; c = c->next)
            if (c->style & WS_VISIBLE) cut.push_back(screen_rect(c));
    }
    *clip = area;
    clip->subtract(cut);
    return made_at;
}

}  // namespace

void layout_changed_locked() { wm().layout_stamp.fetch_add(1, std::memory_order_release); }

Region visible_region_locked(const Window* w, bool clip_children, const RECTL* limit) {
    return visible_parts_locked(w, clip_children, limit).region();
}

void invalidate_locked(Window* w, const Region& r_window, bool children, const Window* skip) {
    if (w == skip) return;
    State& s = wm();
    if (w == &s.desktop) {
        dirty_desktop_locked(r_window);
        for (Window* c = w->first; c; c = c->next) {
            if (c == skip || !(c->style & WS_VISIBLE)) continue;
            Region rc = r_window;
            rc.intersect(screen_rect(c));
            if (rc.empty()) continue;
            rc.offset(-c->x, -c->y);
            invalidate_locked(c, rc, true, skip);
        }
        return;
    }
    if (w == &s.object || !is_showing(w)) return;
    Region r = r_window;
    r.intersect(RECTL{0, 0, w->cx, w->cy});
    if (r.empty()) return;
    w->invalid.unite(r);
    if (!w->in_paint_list && w->queue) {
        w->in_paint_list = true;
        w->queue->paint.push_back(w->h);
    }
    wake(w->queue);
    if (children || !clips_children(w)) {
        for (Window* c = w->first; c; c = c->next) {
            if (c == skip || !(c->style & WS_VISIBLE)) continue;
            Region rc = r;
            rc.intersect(RECTL{c->x, c->y, c->x + c->cx, c->y + c->cy});
            if (rc.empty()) continue;
            rc.offset(-c->x, -c->y);
            invalidate_locked(c, rc, children, skip);
        }
    }
}

void invalidate_subtree_locked(Window* w) {
    invalidate_locked(w, Region(RECTL{0, 0, w->cx, w->cy}), true);
}

void expose_locked(Window* parent, const Region& r_root, const Window* skip) {
    if (!parent || r_root.empty()) return;
    State& s = wm();
    if (parent == &s.object) return;
    if (parent == &s.desktop) {
        invalidate_locked(parent, r_root, true, skip);
        return;
    }
    Region r = r_root;
    POINTL o = screen_origin(parent);
    r.offset(-o.x, -o.y);
    invalidate_locked(parent, r, true, skip);
}

void drop_paint_locked(Window* w) { w->invalid.clear(); }

// The desktop has no thread of its own: whoever uncovered it paints it, once the lock is free.
void flush_desktop() {
    State& s = wm();
    for (;;) {
        Region area;
        {
            Lock lk(s.mu);
            if (s.desktop_dirty.empty()) return;
            std::swap(area, s.desktop_dirty);
            s.desktop_painting = true;
        }
        Region vis;
        unsigned made_at = follow_desktop(area, &vis);
        if (!vis.empty()) {
            if (HPS hps = gpi_create_window_ps(HWND_DESKTOP, POINTL{0, 0}, vis)) {
                gpi_follow_window(hps, &s.layout_stamp, made_at, [area](POINTL*, Region* clip) {
                    return follow_desktop(area, clip);
                });
                RECTL b = vis.bounds();
                // The colour the screen started in, so that old and newly uncovered parts match.
                GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
                WinFillRect(hps, &b, static_cast<LONG>(kDesktopColour));
                gpi_destroy_window_ps(hps);
            }
        }
        Lock lk(s.mu);
        s.desktop_painting = false;
    }
}

}  // namespace pm

using namespace pm;

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
    State& s = wm();
    Region upd;
    PsClip where;
    RECTL bounds{0, 0, 0, 0};
    bool is_client = false;
    {
        Lock lk(s.mu);
        Window* w = find(hwnd);
        if (!w) {
            set_error(PMERR_INVALID_HWND);
            if (prclPaint) *prclPaint = bounds;
            return 0;
        }
        std::swap(upd, w->invalid);
        w->paint_generation++;
        bounds = upd.bounds();
        where = ps_clip_locked(w, &upd);
        is_client = w->id == FID_CLIENT && is_frame(w->parent);
    }
    Region clip = finish_ps_clip(where, &upd);
    if (prclPaint) *prclPaint = bounds;
    bool ours = hps == 0;
    if (ours) {
        hps = gpi_create_window_ps(hwnd, where.origin, clip);
        if (!hps) return 0;
        font_for(hwnd, hps);
    } else {
        gpi_set_window_ps_clip(hps, where.origin, clip);
    }
    // Until it ends, painting stays within the update region and what is visible of it.
    follow(hps, hwnd, where.made_at, &upd);
    {
        std::lock_guard<std::mutex> g(ps_mu);
        ps_table[hps] = PsInfo{hwnd, ours};
    }
    // The frame's client is asked whether its background should be erased.
    if (is_client && !rect_empty(bounds) && WinSendMsg(hwnd, WM_ERASEBACKGROUND, hps, MPFROMP(&bounds)))
        WinFillRect(hps, &bounds, CLR_WHITE);
    return hps;
}

BOOL WinEndPaint(HPS hps) {
    PsInfo info{};
    {
        std::lock_guard<std::mutex> g(ps_mu);
        auto it = ps_table.find(hps);
        if (it == ps_table.end()) return FALSE;
        info = it->second;
        ps_table.erase(it);
    }
    if (info.ours) {
        gpi_destroy_window_ps(hps);
    } else {
        // A borrowed presentation space gets its whole visible region back.
        POINTL origin{0, 0};
        Region clip;
        unsigned made_at = follow_window(info.hwnd, nullptr, &origin, &clip);
        gpi_set_window_ps_clip(hps, origin, clip);
        follow(hps, info.hwnd, made_at, nullptr);
    }
    return TRUE;
}

HPS WinGetPS(HWND hwnd) {
    State& s = wm();
    Region clip;
    POINTL origin{0, 0};
    unsigned made_at = 0;
    if (hwnd == HWND_DESKTOP) {
        clip = Region(screen_bounds());
    } else {
        {
            Lock lk(s.mu);
            if (!find_window(hwnd)) return 0;
        }
        made_at = follow_window(hwnd, nullptr, &origin, &clip);
    }
    HPS hps = gpi_create_window_ps(hwnd, origin, clip);
    if (!hps) return 0;
    if (hwnd != HWND_DESKTOP) {
        font_for(hwnd, hps);
        follow(hps, hwnd, made_at, nullptr);
    }
    std::lock_guard<std::mutex> g(ps_mu);
    ps_table[hps] = PsInfo{hwnd, true};
    return hps;
}

BOOL WinReleasePS(HPS hps) { return WinEndPaint(hps); }

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
    DesktopFlush flush;
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find_any_window(hwnd);
    if (!w) return FALSE;
    RECTL r = prcl ? *prcl : (w == &s.desktop ? screen_bounds() : RECTL{0, 0, w->cx, w->cy});
    if (rect_empty(r)) return TRUE;
    invalidate_locked(w, Region(r), fIncludeChildren != 0);
    return TRUE;
}

BOOL WinInvalidateRegion(HWND hwnd, HRGN hrgn, BOOL fIncludeChildren) {
    // Region handles are not kept by the graphics; the whole window stands for "no region".
    if (hrgn) {
        set_error(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    return WinInvalidateRect(hwnd, nullptr, fIncludeChildren);
}

BOOL WinValidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find_window(hwnd);
    if (!w) return FALSE;
    std::function<void(Window*, RECTL)> validate = [&](Window* x, RECTL r) {
        x->invalid.subtract(r);
        if (!fIncludeChildren) return;
        for (Window* c = x->first; c; c = c->next)
            validate(c, RECTL{r.xLeft - c->x, r.yBottom - c->y, r.xRight - c->x, r.yTop - c->y});
    };
    validate(w, prcl ? *prcl : RECTL{0, 0, w->cx, w->cy});
    return TRUE;
}

BOOL WinQueryUpdateRect(HWND hwnd, PRECTL prcl) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find(hwnd);
    if (!w) return FALSE;
    if (prcl) *prcl = w->invalid.bounds();
    return w->invalid.empty() ? FALSE : TRUE;
}

BOOL WinUpdateWindow(HWND hwnd) {
    State& s = wm();
    std::vector<HWND> todo;
    {
        Lock lk(s.mu);
        Window* w = find(hwnd);
        if (!w) return FALSE;
        std::function<void(Window*)> walk = [&](Window* x) {
            if (!x->invalid.empty()) todo.push_back(x->h);
            for (Window* c = x->first; c; c = c->next) walk(c);
        };
        walk(w);
    }
    for (HWND h : todo) {
        QMSG q{};
        q.hwnd = h;
        q.msg = WM_PAINT;
        {
            Lock lk(s.mu);
            Window* w = find(h);
            if (!w || w->invalid.empty() || !is_showing(w)) continue;
        }
        WinDispatchMsg(0, &q);
    }
    return TRUE;
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find(hwnd);
    if (!w) return FALSE;
    w->update_disabled = !fEnable;
    if (fEnable) {
        invalidate_subtree_locked(w);
    }
    return TRUE;
}
