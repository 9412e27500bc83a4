// Tracking a rectangle with the mouse (moving and sizing frames, split bars): while it runs,
// all mouse and keyboard input goes to the tracking thread's queue; other messages are
// dispatched as usual so that windows keep painting.
#include <algorithm>

#include "toolkit/platform/pm/wm.h"

namespace pm {

namespace {

// Lets the user move or size a rectangle with the mouse or the arrow keys by running a message
// loop inside the call. The loop measures how far the pointer or keys have gone since the start,
// adds that to a copy of the starting rectangle and fits the copy to the size limits and the
// boundary. Starting claims track_queue in the shared state under its lock, and ending gives it
// back, so a second tracking is refused meanwhile. The result returns through rclTrack, which
// keeps its starting value on a cancel.
void clamp(RECTL& r, const TRACKINFO& ti, ULONG fs) {
    LONG minx = ti.ptlMinTrackSize.x, miny = ti.ptlMinTrackSize.y;
    LONG maxx = ti.ptlMaxTrackSize.x > 0 ? ti.ptlMaxTrackSize.x : 0x7FFF;
    LONG maxy = ti.ptlMaxTrackSize.y > 0 ? ti.ptlMaxTrackSize.y : 0x7FFF;
    LONG w = r.xRight - r.xLeft, h = r.yTop - r.yBottom;
    // std::clamp needs low <= high, hence the inner max: with a minimum of 50 and a maximum of 30,
    // the size becomes 50.
    LONG nw = std::clamp(w, minx, std::max(minx, maxx)), nh = std::clamp(h, miny, std::max(miny, maxy));
    if (nw != w) {
        // The edge being dragged gives way and the opposite one stays put. When both or neither
        // are tracked, the right edge is adjusted.
        if (fs & TF_LEFT && !(fs & TF_RIGHT)) r.xLeft = r.xRight - nw;
        else r.xRight = r.xLeft + nw;
    }
    if (nh != h) {
        if (fs & TF_BOTTOM && !(fs & TF_TOP)) r.yBottom = r.yTop - nh;
        else r.yTop = r.yBottom + nh;
    }
    const RECTL& b = ti.rclBoundary;
    bool bounded = b.xRight > b.xLeft && b.yTop > b.yBottom;
    if (bounded && (fs & TF_ALLINBOUNDARY)) {
        LONG dx = 0, dy = 0;
        if (r.xLeft < b.xLeft) dx = b.xLeft - r.xLeft;
        else if (r.xRight > b.xRight) dx = b.xRight - r.xRight;
        if (r.yBottom < b.yBottom) dy = b.yBottom - r.yBottom;
        else if (r.yTop > b.yTop) dy = b.yTop - r.yTop;
        // A move shifts both edges by the same amount, keeping the size: a left edge at -5 against
        // a boundary at 0 gives dx = 5. Sizing cuts the edges at the boundary instead.
        if ((fs & TF_MOVE) == TF_MOVE) {
            r.xLeft += dx; r.xRight += dx; r.yBottom += dy; r.yTop += dy;
        } else {
            r.xLeft = std::max(r.xLeft, b.xLeft); r.xRight = std::min(r.xRight, b.xRight);
            r.yBottom = std::max(r.yBottom, b.yBottom); r.yTop = std::min(r.yTop, b.yTop);
        }
    }
}

}  // namespace

// Runs the tracking; `moved` sees each new rectangle. True when a button release (or Enter)
// ended it, false for Escape or when it could not start.
bool track_loop(HWND hwnd, TRACKINFO* ti, const std::function<void(const RECTL&)>& moved) {
    State& s = wm();
    Queue* me;
    POINTL origin{0, 0}, start;
    HWND marker = hwnd ? hwnd : HWND_DESKTOP;
    {
        Lock lk(s.mu);
        me = current_queue();
        // A queue already tracking, on this thread or another, makes the call fail with rclTrack
        // untouched.
        if (!me || s.track_queue) return false;
        Window* w = find_any(marker);
        if (!w) return false;
        origin = screen_origin(w);
        s.track_queue = me;
        s.track_hwnd = marker == HWND_DESKTOP ? 0 : marker;
        // Kept relative to the window, as the mouse messages are, so that the two can be
        // subtracted directly.
        start = POINTL{s.pointer.x - origin.x, s.pointer.y - origin.y};
    }
    // With no edge named, the whole rectangle moves.
    ULONG fs = ti->fs & TF_MOVE ? ti->fs : ti->fs | TF_MOVE;
    RECTL begin = ti->rclTrack, cur = begin;
    bool ok = false, done = false;
    auto apply = [&](LONG dx, LONG dy) {
        // Starts from the original rectangle, not the last one, so that limits met on the way
        // leave no lasting offset.
        RECTL r = begin;
        if (fs & TF_LEFT) r.xLeft += dx;
        if (fs & TF_RIGHT) r.xRight += dx;
        if (fs & TF_BOTTOM) r.yBottom += dy;
        if (fs & TF_TOP) r.yTop += dy;
        if (ti->cxGrid > 1) r.xLeft -= r.xLeft % ti->cxGrid;
        clamp(r, *ti, fs);
        if (r.xLeft != cur.xLeft || r.xRight != cur.xRight || r.yBottom != cur.yBottom || r.yTop != cur.yTop) {
            cur = r;
            if (moved) moved(cur);
        }
    };
    // Total key travel, since apply takes an offset from the start: three presses of VK_LEFT with
    // cxKeyboard 8 make -24.
    POINTL kbd{0, 0};
    while (!done) {
        QMSG m;
        if (!WinGetMsg(0, &m, 0, 0, 0)) {
            WinPostMsg(0, WM_QUIT, 0, 0);  // the loop outside must still see it
            break;
        }
        bool ours = m.hwnd == marker;
        if (ours && m.msg == WM_MOUSEMOVE) {
            // The signed cast matters when the pointer is left of or below the window: 0xFFF6
            // means -10.
            LONG x = static_cast<SHORT>(SHORT1FROMMP(m.mp1)), y = static_cast<SHORT>(SHORT2FROMMP(m.mp1));
            apply(x - start.x, y - start.y);
        } else if (ours && m.msg == WM_BUTTON1UP) {
            ok = done = true;
        } else if (ours && m.msg == WM_CHAR) {
            USHORT f = SHORT1FROMMP(m.mp1);
            USHORT vk = SHORT2FROMMP(m.mp2);
            if ((f & KC_KEYUP) || !(f & KC_VIRTUALKEY)) continue;
            if (vk == VK_ESC) done = true;
            else if (vk == VK_ENTER || vk == VK_NEWLINE) ok = done = true;
            else {
                if (vk == VK_LEFT) kbd.x -= ti->cxKeyboard;
                if (vk == VK_RIGHT) kbd.x += ti->cxKeyboard;
                if (vk == VK_DOWN) kbd.y -= ti->cyKeyboard;
                if (vk == VK_UP) kbd.y += ti->cyKeyboard;
                apply(kbd.x, kbd.y);
            }
        } else if (!(ours && ((m.msg >= WM_MOUSEFIRST && m.msg <= WM_MOUSELAST) || m.msg == WM_CHAR))) {
            WinDispatchMsg(0, &m);
        }
    }
    {
        Lock lk(s.mu);
        // Released only if still held by this queue, so that another tracking's claim is not
        // wiped.
        if (s.track_queue == me) {
            s.track_queue = nullptr;
            s.track_hwnd = 0;
        }
    }
    ti->rclTrack = ok ? cur : begin;
    return ok;
}

}  // namespace pm

// Passes no callback, so the caller sees just the final rectangle in pti.
BOOL WinTrackRect(HWND hwnd, HPS, PTRACKINFO pti) {
    if (!pti) return FALSE;
    return pm::track_loop(hwnd, pti, nullptr) ? TRUE : FALSE;
}
