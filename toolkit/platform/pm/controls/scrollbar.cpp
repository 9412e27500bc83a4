// WC_SCROLLBAR "#8": arrows, a shaft and a thumb that report the user's scrolling to the
// owner as WM_VSCROLL / WM_HSCROLL (mp2: position and SB_* command). The owner decides
// the new position and sets it with SBM_SETPOS; only a dragged thumb moves by itself.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>

namespace ctl {
namespace {

// Each window has one Scroll record, and scroll_proc turns pointer and key input into messages to
// the owner. Painting and hit testing both take their measurements from geometry(), so the parts
// the user sees are the parts that respond. A press stores the part and captures the pointer, and
// moves, timer ticks and the release then act on that stored part until the release clears it. The
// stored position changes only through the SBM_ messages and is clamped to the range there, while
// a drag works on a separate tracking position.
constexpr ULONG kRepeatTimer = 0x7F01;

enum class Part { None, ArrowLess, ArrowMore, PageLess, PageMore, Thumb };

// pressed doubles as the mode of the whole control: Thumb means a drag, another part means
// auto-repeat, None means idle. drag_offset and track_pos count only while it is Thumb.
struct Scroll {
    LONG pos = 0, first = 0, last = 0;
    LONG visible = 0, total = 0;   // thumb size, 0: a fixed-size thumb
    Part pressed = Part::None;
    bool hot = false;              // the pointer is still on the pressed part
    LONG drag_offset = 0;          // pointer to thumb start, along the axis
    LONG track_pos = 0;
    bool focus = false;
};
// A record is created in WM_CREATE and released in WM_DESTROY; outside that span get() is expected
// to give null, which scroll_proc hands to the default procedure.
Instances<Scroll> g_scrolls;

bool vertical(HWND hwnd) { return (style_of(hwnd) & SBS_VERT) != 0; }

// Layout along the axis, measured from the "less" end (top, or left).
struct Geometry {
    LONG length, arrow, shaft_start, shaft_end, thumb_start, thumb_len;
};

// A bar 20 wide and 200 high has arrows of 20 and a shaft of 160. With visible 10 of total 40 the
// thumb is 160 * 10 / 40 = 40, leaving 120 of travel; position 15 in a range of 0 to 30 then puts
// its start at 20 + 15 * 120 / 30 = 80.
Geometry geometry(HWND hwnd, const Scroll& s) {
    RECTL r = look::window_rect(hwnd);
    bool v = vertical(hwnd);
    LONG length = v ? r.yTop - r.yBottom : r.xRight - r.xLeft;
    LONG across = v ? r.xRight - r.xLeft : r.yTop - r.yBottom;
    Geometry g{};
    g.length = length;
    // On a bar too short for two full arrows they share the length: 30 long and 20 across gives 15
    // each and no shaft.
    g.arrow = std::min(across, length / 2);
    g.shaft_start = g.arrow;
    g.shaft_end = length - g.arrow;
    LONG shaft = std::max<LONG>(0, g.shaft_end - g.shaft_start);
    LONG thumb = g.arrow;
    // Capping visible at total keeps the thumb within the shaft, and the minimum of 8 leaves
    // something to grab in a long document. The next statement caps it again for a shaft shorter
    // than that.
    if (s.visible > 0 && s.total > 0) thumb = std::max<LONG>(8, shaft * std::min(s.visible, s.total) / s.total);
    g.thumb_len = std::min(thumb, shaft);
    LONG range = s.last - s.first;
    // During a drag the thumb follows the pointer's position, not the one the owner last set.
    LONG at = s.pressed == Part::Thumb ? s.track_pos : s.pos;
    LONG travel = shaft - g.thumb_len;
    g.thumb_start = g.shaft_start + (range > 0 ? (at - s.first) * travel / range : 0);
    return g;
}

// Axis coordinate of a point: 0 at the top (vertical) or the left (horizontal).
LONG along(HWND hwnd, POINTL p) {
    // Window coordinates grow upwards, so the vertical case is flipped: in a window 200 high, y
    // 199 becomes 0.
    RECTL r = look::window_rect(hwnd);
    return vertical(hwnd) ? r.yTop - 1 - p.y : p.x;
}

// Turns the half-open stretch a0 to a1 along the axis into a rectangle across the full width of
// the bar. In a vertical bar 200 high, 0 to 20 becomes y 180 to 200.
RECTL span(HWND hwnd, LONG a0, LONG a1) {
    RECTL r = look::window_rect(hwnd);
    if (vertical(hwnd)) return look::rect(r.xLeft, r.yTop - a1, r.xRight, r.yTop - a0);
    return look::rect(a0, r.yBottom, a1, r.yTop);
}

// The arrows are tested before the empty range, so they can still be pressed when there is nothing
// to scroll, while the shaft then gives None.
Part hit(HWND hwnd, const Scroll& s, POINTL p) {
    Geometry g = geometry(hwnd, s);
    LONG a = along(hwnd, p);
    if (a < 0 || a >= g.length) return Part::None;
    if (a < g.arrow) return Part::ArrowLess;
    if (a >= g.length - g.arrow) return Part::ArrowMore;
    if (s.last <= s.first) return Part::None;
    if (a < g.thumb_start) return Part::PageLess;
    if (a >= g.thumb_start + g.thumb_len) return Part::PageMore;
    return Part::Thumb;
}

// The message is sent, not posted, so the owner may already have set a new position when this
// returns. The position travels in 16 bits.
void report(HWND hwnd, USHORT cmd, LONG pos) {
    HWND owner = owner_of(hwnd);
    if (!owner) return;
    WinSendMsg(owner, vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MPFROMSHORT(id_of(hwnd)),
               MPFROM2SHORT(static_cast<USHORT>(pos), cmd));
}

void act(HWND hwnd, Scroll& s, Part part) {
    switch (part) {
    case Part::ArrowLess: report(hwnd, SB_LINEUP, s.pos); break;
    case Part::ArrowMore: report(hwnd, SB_LINEDOWN, s.pos); break;
    case Part::PageLess: report(hwnd, SB_PAGEUP, s.pos); break;
    case Part::PageMore: report(hwnd, SB_PAGEDOWN, s.pos); break;
    default: break;
    }
}

void redraw(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

void paint(HWND hwnd, Scroll& s) {
    look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps) return;
    RECTL r = look::window_rect(hwnd);
    // An empty range dims the arrows and hides the thumb even in an enabled window.
    bool enabled = WinIsWindowEnabled(hwnd) && s.last > s.first;
    look::fill(hps, r, 0xE4E4E4);
    Geometry g = geometry(hwnd, s);
    bool v = vertical(hwnd);
    auto button = [&](LONG a0, LONG a1, look::Arrow dir, bool down) {
        RECTL b = span(hwnd, a0, a1);
        look::fill(hps, b, look::kFace);
        if (down) look::sunken(hps, b, 1); else look::raised(hps, b, 1);
        look::arrow(hps, b, dir, enabled ? look::kDark : look::kShadow);
    };
    // A button looks pressed only while the pointer is over it, so sliding off raises it again
    // although the press goes on.
    button(0, g.arrow, v ? look::Arrow::Up : look::Arrow::Left, s.pressed == Part::ArrowLess && s.hot);
    button(g.length - g.arrow, g.length, v ? look::Arrow::Down : look::Arrow::Right, s.pressed == Part::ArrowMore && s.hot);
    if (s.pressed == Part::PageLess && s.hot) look::fill(hps, span(hwnd, g.shaft_start, g.thumb_start), look::kShadow);
    if (s.pressed == Part::PageMore && s.hot) look::fill(hps, span(hwnd, g.thumb_start + g.thumb_len, g.shaft_end), look::kShadow);
    if (enabled && g.thumb_len > 0) {
        RECTL t = span(hwnd, g.thumb_start, g.thumb_start + g.thumb_len);
        look::fill(hps, t, look::kFace);
        look::raised(hps, t, 1);
        if (s.focus) look::focus_frame(hps, look::inset(t, 2));
    }
}

// The limits are sorted first because std::clamp requires low <= high; a range set as 10 to 0
// still works.
LONG clamp_pos(const Scroll& s, LONG pos) { return std::clamp(pos, std::min(s.first, s.last), std::max(s.first, s.last)); }

// This is the inverse of the thumb placement in geometry(), rounded to the nearest position. With
// 120 of travel over a range of 30, an offset of 62 gives (1860 + 60) / 120 = 16 and 61 gives 15.
// Half the travel is subtracted for negative offsets because integer division truncates towards
// zero.
void track_thumb(HWND hwnd, Scroll& s, POINTL p) {
    Geometry g = geometry(hwnd, s);
    // At least 1, since a thumb that fills the shaft would otherwise cause a division by zero.
    LONG travel = std::max<LONG>(1, g.shaft_end - g.shaft_start - g.thumb_len);
    LONG a = along(hwnd, p) - s.drag_offset - g.shaft_start;
    LONG range = s.last - s.first;
    LONG pos = clamp_pos(s, s.first + (a * range + (a >= 0 ? travel / 2 : -travel / 2)) / travel);
    // Pixel moves that stay on the same position send nothing to the owner.
    if (pos == s.track_pos) return;
    s.track_pos = pos;
    if (style_of(hwnd) & SBS_AUTOTRACK) redraw(hwnd);
    report(hwnd, SB_SLIDERTRACK, pos);
}

MRESULT scroll_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Scroll* s = g_scrolls.get(hwnd);
    if (!s && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE:
        g_scrolls.create(hwnd);
        return 0;
    case WM_DESTROY:
        // The timer and the capture must go before the record, as both would keep directing
        // messages at a window without state.
        WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer);
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
        g_scrolls.release(hwnd);
        return 0;
    case WM_PAINT:
        paint(hwnd, *s);
        return 0;
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
        if (!WinIsWindowEnabled(hwnd)) return TRUE;
        Part part = hit(hwnd, *s, mouse_point(mp1));
        if (part == Part::None) return TRUE;
        // This must be set before pressed becomes Thumb: geometry() reads track_pos from then on,
        // and the drag offset below would be measured from an old drag's position.
        s->track_pos = s->pos;
        s->pressed = part;
        s->hot = true;
        WinSetCapture(HWND_DESKTOP, hwnd);
        if (part == Part::Thumb) {
            // Remembers where the thumb was gripped so it does not jump: a start of 80 and a
            // pointer at 90 give 10.
            s->drag_offset = along(hwnd, mouse_point(mp1)) - geometry(hwnd, *s).thumb_start;
        } else {
            act(hwnd, *s, part);
            // The first step has just been made; the longer first delay keeps a short click from
            // repeating.
            WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer, 350);
        }
        redraw(hwnd);
        return TRUE;
    }
    case WM_MOUSEMOVE:
        if (s->pressed == Part::Thumb) {
            track_thumb(hwnd, *s, mouse_point(mp1));
            return TRUE;
        }
        if (s->pressed != Part::None) {
            bool hot = hit(hwnd, *s, mouse_point(mp1)) == s->pressed;
            if (hot != s->hot) s->hot = hot, redraw(hwnd);
            return TRUE;
        }
        break;
    case WM_TIMER:
        if (LONGFROMMP(mp1) == kRepeatTimer) {
            // Restarting the same timer id shortens the interval from 350 to 60 milliseconds. It
            // keeps running while the pointer is off the part, so repeating resumes when the
            // pointer returns.
            WinStartTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer, 60);
            if (s->pressed != Part::None && s->pressed != Part::Thumb && s->hot) {
                // Paging stops once the thumb reaches the pointer.
                act(hwnd, *s, s->pressed);
            }
            return 0;
        }
        break;
    case WM_BUTTON1UP:
        if (s->pressed != Part::None) {
            Part was = s->pressed;
            s->pressed = Part::None;
            WinStopTimer(WinQueryAnchorBlock(hwnd), hwnd, kRepeatTimer);
            if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
            if (was == Part::Thumb) {
                // Thumb mode is restored for the last step so that geometry() keeps using
                // track_pos while the owner is being told.
                s->pressed = Part::Thumb;
                track_thumb(hwnd, *s, mouse_point(mp1));  // where it was let go counts
                s->pressed = Part::None;
                // With pressed cleared, the thumb is drawn at pos again, so it springs back unless
                // the owner answers with SBM_SETPOS.
                report(hwnd, SB_SLIDERPOSITION, s->track_pos);
            }
            report(hwnd, SB_ENDSCROLL, s->pos);
            redraw(hwnd);
            return TRUE;
        }
        break;
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1);
        // Only key presses scroll. Arrow keys that run across the bar's axis fall through to the
        // default procedure; the page keys work in both directions.
        if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY)) break;
        bool v = vertical(hwnd);
        switch (SHORT2FROMMP(mp2)) {
        case VK_UP: if (v) { report(hwnd, SB_LINEUP, s->pos); return TRUE; } break;
        case VK_DOWN: if (v) { report(hwnd, SB_LINEDOWN, s->pos); return TRUE; } break;
        case VK_LEFT: if (!v) { report(hwnd, SB_LINELEFT, s->pos); return TRUE; } break;
        case VK_RIGHT: if (!v) { report(hwnd, SB_LINERIGHT, s->pos); return TRUE; } break;
        case VK_PAGEUP: report(hwnd, SB_PAGEUP, s->pos); return TRUE;
        case VK_PAGEDOWN: report(hwnd, SB_PAGEDOWN, s->pos); return TRUE;
        default: break;
        }
        break;
    }
    case WM_SETFOCUS:
        s->focus = SHORT1FROMMP(mp2) != 0;
        redraw(hwnd);
        break;
    case WM_ENABLE:
        redraw(hwnd);
        break;
    case SBM_SETSCROLLBAR:
        // The casts through SHORT keep the sign, so 0xFFFF is read as -1. The range is stored
        // first because the position is clamped against it.
        s->first = static_cast<SHORT>(SHORT1FROMMP(mp2));
        s->last = static_cast<SHORT>(SHORT2FROMMP(mp2));
        s->pos = clamp_pos(*s, static_cast<SHORT>(SHORT1FROMMP(mp1)));
        redraw(hwnd);
        return TRUE;
    // Nothing is reported from here, so the owner can set the position while handling a scroll
    // message without starting a loop.
    case SBM_SETPOS:
        s->pos = clamp_pos(*s, static_cast<SHORT>(SHORT1FROMMP(mp1)));
        redraw(hwnd);
        return TRUE;
    case SBM_QUERYPOS: return mr_long(s->pos);
    case SBM_QUERYRANGE: return MRFROM2SHORT(static_cast<USHORT>(s->first), static_cast<USHORT>(s->last));
    case SBM_SETTHUMBSIZE:
        // Unlike the range, these are read as unsigned. A zero in either makes the thumb as long
        // as an arrow.
        s->visible = SHORT1FROMMP(mp1);
        s->total = SHORT2FROMMP(mp1);
        redraw(hwnd);
        return TRUE;
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// CS_SIZEREDRAW repaints the whole bar when its size changes, which is why scroll_proc has no
// WM_SIZE case.
void register_scrollbar(HAB hab) { WinRegisterClass(hab, WC_SCROLLBAR, scroll_proc, CS_PUBLIC | CS_SIZEREDRAW, 4); }

}  // namespace ctl
