// Window geometry in PM coordinates (origin bottom left, relative to the parent): position,
// size, z-order, visibility, minimise / maximise / restore, parents and owners, mapping.
#include <algorithm>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/pm/wm.h"

using namespace pm;

namespace {

// Where a frame goes when minimised: an icon with its title below, in rows along the bottom
// of its parent from the left, as icons lie on the desktop.
RECTL minimized_rect_locked(Window* w) {
    LONG width = WinQuerySysValue(HWND_DESKTOP, SV_CXMINMAXSPACE) / 2;
    LONG h = WinQuerySysValue(HWND_DESKTOP, SV_CYICON) + 2 * WinQuerySysValue(HWND_DESKTOP, SV_CYMINMAXSPACE) / 3 + 4;
    // The slot is the number of other minimised siblings, so the first window minimised under a
    // parent gets slot 0, at the bottom left.
    int slot = 0;
    for (Window* c = w->parent ? w->parent->first : nullptr; c; c = c->next)
        if (c != w && (c->style & WS_MINIMIZED)) ++slot;
    // At least one icon per row, so the modulo and division below hold when an icon is wider than
    // the screen. With a screen 1024 wide and icons 100 wide a row takes 10; slot 12 then lands in
    // column 2 of row 1, at x 200 to 300 and y h to 2h.
    LONG per_row = std::max<LONG>(1, screen_size().cx / width);
    return RECTL{(slot % per_row) * width, (slot / per_row) * h, (slot % per_row) * width + width,
                 (slot / per_row) * h + h};
}

// The area a maximised window fills, in its parent's coordinates and hence from 0,0. Windows
// directly under the desktop or object root, or without a parent, get the screen size; others get
// the parent's current size.
RECTL parent_area_locked(Window* w) {
    if (!w->parent || w->parent == &wm().desktop || w->parent == &wm().object) {
        SIZEL sz = screen_size();
        return RECTL{0, 0, sz.cx, sz.cy};
    }
    return RECTL{0, 0, w->parent->cx, w->parent->cy};
}

// Whether a WinSetWindowPos would leave the window exactly as it is: same place, size,
// stacking and visibility, and nothing else asked for. Such calls are the bulk of what a
// layout run sends, and they need neither messages nor a second look under the lock.
bool changes_nothing_locked(const Window* w, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    // Minimise, maximise, restore and activate are not in this set, so a request with one of them
    // takes the full route even if the geometry already matches.
    constexpr ULONG plain = SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW | SWP_HIDE | SWP_NOREDRAW | SWP_NOADJUST;
    if (fl & ~plain) return false;
    if ((fl & SWP_MOVE) && (x != w->x || y != w->y)) return false;
    // Negative sizes are clamped just as WinSetWindowPos does when it applies them: asking for a
    // width of -5 on a window of width 0 is no change.
    if ((fl & SWP_SIZE) && (std::max<LONG>(cx, 0) != w->cx || std::max<LONG>(cy, 0) != w->cy)) return false;
    if ((fl & SWP_SHOW) && !(w->style & WS_VISIBLE)) return false;
    if ((fl & SWP_HIDE) && (w->style & WS_VISIBLE)) return false;
    if ((fl & SWP_ZORDER) && w->parent) {
        // The child list runs from the topmost window down, so no predecessor means already on top
        // and no successor means already at the bottom.
        if (behind == HWND_TOP) return w->prev == nullptr;
        if (behind == HWND_BOTTOM) return w->next == nullptr;
        const Window* sib = find(behind);
        // Behind a window that is no sibling the stacking stays as it is.
        return !sib || sib->parent != w->parent || sib == w || w->prev == sib;
    }
    return true;
}

}  // namespace

BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    State& s = wm();
    // The initialiser is positional and follows the structure's order, with cy before cx and y
    // before x. The compiler would not notice a swap, as the types agree.
    SWP swp{fl, cy, cx, y, x, behind, hwnd, 0, 0};
    ULONG state_change = 0;  // SWP_MINIMIZE / SWP_MAXIMIZE / SWP_RESTORE actually done
    {
        // This first hold of the lock only works out the request; apart from the saved restore
        // rectangle nothing in the window changes yet. The lock must be gone before messages go
        // out, because the procedures that answer them take it themselves.
        Lock lk(s.mu);
        Window* w = find_window(hwnd);
        if (!w) return FALSE;
        if (w->destroying) return FALSE;
        if (changes_nothing_locked(w, behind, x, y, cx, cy, fl)) return TRUE;
        ULONG mm = fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE);
        if (mm) {
            bool is_min = w->style & WS_MINIMIZED, is_max = w->style & WS_MAXIMIZED;
            RECTL target{w->x, w->y, w->x + w->cx, w->y + w->cy};
            // The first request that would change the state wins, in the order minimise, maximise,
            // restore. With both minimise and restore set, a normal window is minimised and a
            // minimised one is restored.
            if ((mm & SWP_MINIMIZE) && !is_min) {
                // Only a normal window's rectangle is saved. Going from maximised to minimised
                // keeps the older one, so a later restore returns to the normal size and not to
                // the full parent area.
                if (!is_max) {
                    w->restore[0] = w->x; w->restore[1] = w->y; w->restore[2] = w->cx; w->restore[3] = w->cy;
                }
                target = minimized_rect_locked(w);
                state_change = SWP_MINIMIZE;
            } else if ((mm & SWP_MAXIMIZE) && !is_max) {
                if (!is_min) {
                    w->restore[0] = w->x; w->restore[1] = w->y; w->restore[2] = w->cx; w->restore[3] = w->cy;
                }
                target = parent_area_locked(w);
                state_change = SWP_MAXIMIZE;
            } else if ((mm & SWP_RESTORE) && (is_min || is_max)) {
                // The saved values are x, y, cx, cy while RECTL takes edges: 10, 20, 300, 200
                // becomes 10, 20, 310, 220. The size is taken back out of the edges below.
                target = RECTL{w->restore[0], w->restore[1], w->restore[0] + w->restore[2], w->restore[1] + w->restore[3]};
                state_change = SWP_RESTORE;
            }
            if (state_change) {
                // Exactly one state flag is left, and move and size are forced on, since the
                // second locked block applies the target rectangle only under those flags.
                swp.fl = (swp.fl & ~(SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)) | state_change | SWP_MOVE | SWP_SIZE;
                swp.x = target.xLeft;
                swp.y = target.yBottom;
                swp.cx = target.xRight - target.xLeft;
                swp.cy = target.yTop - target.yBottom;
            } else {
                // The window is already in the state asked for. The state flags are dropped, but
                // any move, size, stacking or activation in the same request still goes ahead.
                swp.fl &= ~(SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE);
            }
        }
    }
    // It lives to the end of the function, so its destructor runs after the locked block and the
    // notifications below.
    DesktopFlush flush;
    if (state_change) {
        // Frames hear of it first; a TRUE answer keeps the window as it is.
        if (WinSendMsg(hwnd, WM_MINMAXFRAME, MPFROMP(&swp), 0)) return TRUE;
    }
    // The handler gets a pointer to the request itself and may alter it; what is applied below
    // comes from swp, not from the arguments. Its answer is not looked at.
    if ((swp.fl & (SWP_MOVE | SWP_SIZE)) && !(swp.fl & SWP_NOADJUST))
        WinSendMsg(hwnd, WM_ADJUSTWINDOWPOS, MPFROMP(&swp), 0);

    SWP both[2]{};
    bool changed = false, vis_changed = false, now_visible = false;
    ULONG awp = 0;
    {
        Lock lk(s.mu);
        // The window is looked up afresh, because the procedures called above ran without the lock
        // and may have destroyed it. A pointer from the first block must not be carried over.
        Window* w = find(hwnd);
        if (!w || w->destroying) return FALSE;
        SWP old{0, w->cy, w->cx, w->y, w->x, w->prev ? w->prev->h : HWND_TOP, hwnd, 0, 0};
        // Visibility and screen rectangle have to be read before anything is changed; the repaint
        // further down needs the area the window used to cover.
        bool was_showing = is_showing(w);
        RECTL old_rect = screen_rect(w);
        Window* parent = w->parent;
        bool moved = false, sized = false, raised = false, lowered = false;
        if ((swp.fl & SWP_MOVE) && (swp.x != w->x || swp.y != w->y)) {
            w->x = swp.x;
            w->y = swp.y;
            moved = true;
        }
        if (swp.fl & SWP_SIZE) {
            LONG ncx = std::max<LONG>(swp.cx, 0), ncy = std::max<LONG>(swp.cy, 0);
            if (ncx != w->cx || ncy != w->cy) {
                w->cx = ncx;
                w->cy = ncy;
                sized = true;
            }
        }
        if (swp.fl & SWP_ZORDER) {
            // A window to go behind must be another child of the same parent. If it is not, the
            // stacking stays as it is and the rest of the request is still carried out.
            HWND b = swp.hwndInsertBehind;
            Window* sib = (b == HWND_TOP || b == HWND_BOTTOM) ? nullptr : find(b);
            bool valid = b == HWND_TOP || b == HWND_BOTTOM || (sib && sib->parent == parent && sib != w);
            if (valid && parent) {
                // Positions in the child list are compared around the relinking, a lower number
                // being nearer the top. The third child put on top goes from 2 to 0 and counts as
                // raised; one that lands where it was counts as neither.
                int before = 0;
                for (Window* c = parent->first; c && c != w; c = c->next) ++before;
                unlink_child(w);
                link_child(parent, w, b);
                int after = 0;
                for (Window* c = parent->first; c && c != w; c = c->next) ++after;
                raised = after < before;
                lowered = after > before;
            }
        }
        if ((swp.fl & SWP_SHOW) && !(w->style & WS_VISIBLE)) {
            w->style |= WS_VISIBLE;
            vis_changed = true;
        } else if ((swp.fl & SWP_HIDE) && (w->style & WS_VISIBLE)) {
            w->style &= ~WS_VISIBLE;
            vis_changed = true;
        }
        // The two state styles exclude each other, and a restore clears both. The awp value tells
        // the receiver of WM_WINDOWPOSCHANGED which change was made, and stays 0 for a plain move
        // or resize.
        if (state_change == SWP_MINIMIZE) {
            w->style = (w->style | WS_MINIMIZED) & ~WS_MAXIMIZED;
            awp = AWP_MINIMIZED;
        } else if (state_change == SWP_MAXIMIZE) {
            w->style = (w->style | WS_MAXIMIZED) & ~WS_MINIMIZED;
            awp = AWP_MAXIMIZED;
        } else if (state_change == SWP_RESTORE) {
            w->style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
            awp = AWP_RESTORED;
        }
        now_visible = w->style & WS_VISIBLE;
        bool showing = is_showing(w);
        changed = moved || sized || raised || lowered || vis_changed || state_change;
        if (changed) layout_changed_locked();
        if (changed && !(swp.fl & SWP_NOREDRAW)) {
            Region uncovered;
            // What needs repainting behind the window is its old area less its new one: 100 wide
            // and moved from x 0 to x 30, it uncovers the strip from 0 to 30. A lowered window
            // gives up its whole old area, since siblings now in front of it must draw where it
            // covered them.
            if (was_showing) {
                uncovered = Region(old_rect);
                if (showing && !lowered) uncovered.subtract(screen_rect(w));
            }
            expose_locked(parent, uncovered, w);
            // Being lowered is no reason to redraw the window itself, as moving down the stack
            // reveals nothing new of it.
            if (showing && (moved || sized || raised || vis_changed || state_change)) invalidate_subtree_locked(w);
        }
        SWP now{swp.fl | state_change, w->cy, w->cx, w->y, w->x, w->prev ? w->prev->h : HWND_TOP, hwnd, 0, 0};
        // The resulting state is reported even when this call did not change it, so a receiver can
        // tell that a window being moved is maximised.
        if (w->style & WS_MINIMIZED) now.fl |= SWP_MINIMIZE;
        if (w->style & WS_MAXIMIZED) now.fl |= SWP_MAXIMIZE;
        // WM_WINDOWPOSCHANGED carries a pointer to this pair, new position first and old second.
        // It may live on the stack because WinSendMsg returns only after the receiver is done.
        both[0] = now;
        both[1] = old;
    }
    if (vis_changed) WinSendMsg(hwnd, WM_SHOW, MPFROMLONG(now_visible ? 1 : 0), 0);
    if (changed) WinSendMsg(hwnd, WM_WINDOWPOSCHANGED, MPFROMP(both), MPFROMLONG(awp));
    if (vis_changed) switch_window_visibility(hwnd, now_visible);
    // Activation comes last, once the window is placed and shown, and happens even if nothing else
    // changed.
    if (swp.fl & SWP_ACTIVATE) WinSetActiveWindow(HWND_DESKTOP, hwnd);
    return TRUE;
}

BOOL WinSetMultWindowPos(HAB, PSWP pswp, ULONG cswp) {
    if (!pswp) return FALSE;
    State& s = wm();
    BOOL ok = TRUE;
    // In order, each against what the ones before it did. Requests that change nothing are
    // passed over under one hold of the lock, which is let go only for the ones that move.
    Lock lk(s.mu);
    for (ULONG i = 0; i < cswp; ++i) {
        const SWP& p = pswp[i];
        // An unknown handle is not skipped but handed on to WinSetWindowPos, which sets the error
        // and fails.
        Window* w = find(p.hwnd);
        if (w && !w->destroying && changes_nothing_locked(w, p.hwndInsertBehind, p.x, p.y, p.cx, p.cy, p.fl)) continue;
        // WinSetWindowPos takes this lock itself and sends messages, so it must not be held here.
        // A failed entry turns the result to FALSE, but later ones are still tried and earlier
        // ones are not undone.
        lk.unlock();
        if (!WinSetWindowPos(p.hwnd, p.hwndInsertBehind, p.x, p.y, p.cx, p.cy, p.fl)) ok = FALSE;
        lk.lock();
    }
    return ok;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    if (!pswp) return FALSE;
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find_window(hwnd);
    if (!w) return FALSE;
    SWP r{};
    // The flags describe state only. Move, size and z-order are not set, so handing the result
    // back to WinSetWindowPos unchanged would not put the window back in place.
    r.fl = (w->style & WS_VISIBLE) ? SWP_SHOW : SWP_HIDE;
    if (w->style & WS_MINIMIZED) r.fl |= SWP_MINIMIZE;
    if (w->style & WS_MAXIMIZED) r.fl |= SWP_MAXIMIZE;
    r.x = w->x;
    r.y = w->y;
    r.cx = w->cx;
    r.cy = w->cy;
    r.hwndInsertBehind = w->prev ? w->prev->h : HWND_TOP;
    r.hwnd = hwnd;
    *pswp = r;
    return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
    if (!prcl) return FALSE;
    State& s = wm();
    Lock lk(s.mu);
    // The desktop is not in the window table that find_window searches, so it is answered first.
    if (hwnd == HWND_DESKTOP) {
        SIZEL sz = screen_size();
        *prcl = RECTL{0, 0, sz.cx, sz.cy};
        return TRUE;
    }
    Window* w = find_window(hwnd);
    if (!w) return FALSE;
    *prcl = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
    return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}

BOOL WinIsWindowVisible(HWND hwnd) {
    State& s = wm();
    Lock lk(s.mu);
    if (hwnd == HWND_DESKTOP) return TRUE;
    Window* w = find(hwnd);
    return w && is_visible_chain(w) ? TRUE : FALSE;
}

BOOL WinIsWindowShowing(HWND hwnd) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find(hwnd);
    // Stricter than WinIsWindowVisible: some of the visible region must also be left, so a window
    // whose region is empty does not count as showing.
    return w && is_showing(w) && !visible_region_locked(w, false).empty() ? TRUE : FALSE;
}

BOOL WinMapWindowPoints(HWND from, HWND to, PPOINTL pptl, LONG cwpt) {
    if (!pptl || cwpt < 0) return FALSE;
    State& s = wm();
    Lock lk(s.mu);
    Window* a = find_any(from ? from : HWND_DESKTOP);
    Window* b = find_any(to ? to : HWND_DESKTOP);
    if (!a || !b) {
        set_error(PMERR_INVALID_HWND);
        return FALSE;
    }
    // Points move by the difference of the two origins. From a window at 100,50 to one at 30,20,
    // the point 5,5 becomes 75,35. A handle of 0 stands for the desktop.
    POINTL oa = screen_origin(a), ob = screen_origin(b);
    for (LONG i = 0; i < cwpt; ++i) {
        pptl[i].x += oa.x - ob.x;
        pptl[i].y += oa.y - ob.y;
    }
    return TRUE;
}

namespace {
Window* hit_locked(Window* w, POINTL p, bool children) {
    // Goes from the topmost child down, so the first hit is the one in front. A hidden child is
    // passed over with all its descendants. The point is relative to w, and right and top edges
    // are exclusive: x 10 with width 20 takes 10 to 29.
    for (Window* c = w->first; c; c = c->next) {
        if (!(c->style & WS_VISIBLE)) continue;
        if (p.x >= c->x && p.x < c->x + c->cx && p.y >= c->y && p.y < c->y + c->cy) {
            if (!children) return c;
            POINTL q{p.x - c->x, p.y - c->y};
            Window* d = hit_locked(c, q, true);
            return d ? d : c;
        }
    }
    return nullptr;
}
}  // namespace

namespace pm {
// The deepest visible window under a desktop point (0 for the desktop itself).
HWND window_at_locked(POINTL p) {
    Window* w = hit_locked(&wm().desktop, p, true);
    return w ? w->h : 0;
}
}  // namespace pm

HWND WinWindowFromPoint(HWND hwnd, PPOINTL pptl, BOOL fChildren) {
    if (!pptl) return 0;
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find_any(hwnd);
    if (!w) return 0;
    // Points outside an ordinary window give 0, while the two roots skip this test. Inside, a
    // point that hits no child gives the window itself.
    if (w != &s.desktop && w != &s.object &&
        (pptl->x < 0 || pptl->y < 0 || pptl->x >= w->cx || pptl->y >= w->cy))
        return 0;
    Window* hit = hit_locked(w, *pptl, fChildren != 0);
    return hit ? hit->h : hwnd;
}

BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw) {
    // Declared before the lock, so it is destroyed only after the lock has been released.
    DesktopFlush flush;
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find(hwnd);
    Window* np = find_any(hwndNewParent);
    if (!w || !np) {
        set_error(PMERR_INVALID_HWND);
        return FALSE;
    }
    for (Window* a = np; a; a = a->parent)
        if (a == w) return FALSE;  // not into itself or its own subtree
    if (np == w->parent) return TRUE;
    // Nothing joins a tree that is being destroyed; it would go without its WM_DESTROY.
    if (np->destroying) {
        set_error(PMERR_INVALID_HWND);
        return FALSE;
    }
    // A window taken out of a tree being destroyed (from a WM_DESTROY handler, to keep it)
    // lives on with its children.
    if (w->destroying && !w->destroy_root) {
        std::vector<Window*> todo{w};
        while (!todo.empty()) {
            Window* x = todo.back();
            todo.pop_back();
            x->destroying = false;
            for (Window* c = x->first; c; c = c->next) todo.push_back(c);
        }
    }
    // Uncovered pixels are repainted even without fRedraw: nothing else would restore them.
    (void)fRedraw;
    if (is_showing(w)) {
        // Rectangle and parent are read before unlinking, because the window's position is
        // relative to that parent.
        RECTL old = screen_rect(w);
        Window* op = w->parent;
        unlink_child(w);
        expose_locked(op, Region(old), nullptr);
    } else {
        unlink_child(w);
    }
    // The window goes on top of its new siblings and keeps its x and y, which now count from the
    // new parent's origin. Whether it shows is asked again, as the new parent may be hidden.
    link_child(np, w, HWND_TOP);
    if (is_showing(w)) invalidate_subtree_locked(w);
    return TRUE;
}

BOOL WinSetOwner(HWND hwnd, HWND owner) {
    State& s = wm();
    Lock lk(s.mu);
    Window* w = find_window(hwnd);
    if (!w) return FALSE;
    // An owner of 0 removes the owner; the desktop and object roots are accepted as owners too.
    if (owner && !find_any(owner)) return FALSE;
    // The default procedure hands unhandled messages up the owners: they must end.
    if (owner_cycle_locked(hwnd, owner)) {
        set_error(PMERR_INVALID_PARAMETER);
        return FALSE;
    }
    w->owner = owner;
    return TRUE;
}
