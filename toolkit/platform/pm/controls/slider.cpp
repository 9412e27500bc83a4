// WC_SLIDER "#38": an arm on a shaft, positioned in increments of its scale or in pixels
// along the shaft. The user drags or clicks it (unless SLS_READONLY); the owner hears
// SLN_SLIDERTRACK while it moves and SLN_CHANGE when it settles.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>
#include <cmath>

namespace ctl {
namespace {

// The arm position is held as a fraction of the travel, so it keeps its relative place when the
// window is resized and is converted to pixels or increments when needed. Clicks, keys and
// SLM_SETSLIDERINFO work out a new fraction and pass it to moved(), which stores it, repaints and
// notifies the owner. A drag starts with a press on the arm, reports through moved() as it goes,
// and settles on release, where snapping is applied. Window style bits are read afresh at each
// use, not stored.
constexpr LONG kMargin = 4;
constexpr LONG kArm = 10;    // arm thickness along the shaft
constexpr LONG kTickStrip = 4;  // ticks and the gap above them

// tracking is true from a press on the arm until the button is released, and grab has meaning only
// in that time.
struct Slider {
    double fraction = 0;     // arm position, 0 at home and 1 at the far end
    LONG increments = 0;     // positions of scale 1 (0 or 1: positions are pixels)
    bool tracking = false;
    LONG grab = 0;           // pointer to arm centre while dragging
    bool focus = false;
};
Instances<Slider> g_sliders;

bool vertical(HWND hwnd) { return (style_of(hwnd) & SLS_VERTICAL) != 0; }
bool readonly(HWND hwnd) { return (style_of(hwnd) & SLS_READONLY) != 0; }

// Shaft length in pixels: the number of arm positions in range units.
LONG shaft_length(HWND hwnd) {
    // Both margins and the arm's own thickness are taken off, because the arm has to stay inside:
    // a window 200 long gives 182 positions, 0 to 181. A window too small gives 0.
    RECTL r = look::window_rect(hwnd);
    LONG len = vertical(hwnd) ? r.yTop - r.yBottom : r.xRight - r.xLeft;
    return std::max<LONG>(0, len - 2 * kMargin - kArm);
}

// The last position is len - 1, so with 182 positions a fraction of 1 gives 181 and 0.5 gives 91.
LONG to_pixel(HWND hwnd, const Slider& s) {
    LONG len = shaft_length(hwnd);
    return len > 0 ? std::lround(s.fraction * (len - 1)) : 0;
}

// A scale of 11 increments has 10 gaps, so a fraction of 0.52 gives increment 5.
LONG to_increment(const Slider& s) { return s.increments > 1 ? std::lround(s.fraction * (s.increments - 1)) : 0; }

// Offsets outside the shaft are limited to its ends, so callers may pass a pointer that has left
// the window. A shaft of one position or less always gives home, which avoids dividing by zero.
double from_pixel(HWND hwnd, LONG p) {
    LONG len = shaft_length(hwnd);
    return len > 1 ? std::clamp(static_cast<double>(p) / (len - 1), 0.0, 1.0) : 0.0;
}
// The clamp lets step() ask for one increment beyond either end and simply stay there.
double from_increment(const Slider& s, LONG i) {
    return s.increments > 1 ? std::clamp(static_cast<double>(i) / (s.increments - 1), 0.0, 1.0) : 0.0;
}

// Pixel offsets run from home: the left (or bottom), or the right/top with SLS_HOMERIGHT.
LONG pixel_at(HWND hwnd, POINTL p) {
    RECTL r = look::window_rect(hwnd);
    bool v = vertical(hwnd);
    LONG a = v ? p.y - r.yBottom : p.x - r.xLeft;
    LONG len = v ? r.yTop - r.yBottom : r.xRight - r.xLeft;
    // With home at the far end the distance is mirrored: x 195 in a window 200 wide becomes 4.
    if (style_of(hwnd) & SLS_HOMERIGHT) a = len - 1 - a;
    // Measures to the arm's centre, so the point 9 pixels from the home edge is offset 0. The
    // result can be negative or past the shaft; from_pixel() limits it.
    return a - kMargin - kArm / 2;
}

// In a window 200 wide with home on the left, offset 50 places the arm at x 54 to 64. Hit testing
// uses this rectangle as it is, while paint() adjusts its sides across the shaft.
RECTL arm_rect(HWND hwnd, const Slider& s) {
    RECTL r = look::window_rect(hwnd);
    bool v = vertical(hwnd);
    LONG len = v ? r.yTop - r.yBottom : r.xRight - r.xLeft;
    LONG at = kMargin + to_pixel(hwnd, s);
    if (style_of(hwnd) & SLS_HOMERIGHT) at = len - kMargin - kArm - to_pixel(hwnd, s);
    if (v) return look::rect(r.xLeft + 2, r.yBottom + at, r.xRight - 2, r.yBottom + at + kArm);
    return look::rect(r.xLeft + at, r.yBottom + 2, r.xLeft + at + kArm, r.yTop - 2);
}

void redraw(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

void moved(HWND hwnd, Slider& s, double fraction, USHORT code) {
    // A step against an end, or setting the position already held, is silent. Only SLN_CHANGE is
    // filtered, so callers that send SLN_SLIDERTRACK compare the fractions themselves.
    if (fraction == s.fraction && code == SLN_CHANGE) return;
    s.fraction = fraction;
    redraw(hwnd);
    // The fraction is stored first, so an owner that queries the slider from its handler sees the
    // new position. The value sent is in pixels even when the slider has increments.
    notify_owner(hwnd, code, MPFROMLONG(static_cast<ULONG>(to_pixel(hwnd, s))));
}

// With 11 increments, 0.47 becomes increment 5 and so 0.5. Without the style, or with fewer than
// two increments, the fraction is returned as it came.
double snapped(HWND hwnd, const Slider& s, double f) {
    if (!(style_of(hwnd) & SLS_SNAPTOINCREMENT) || s.increments < 2) return f;
    return from_increment(s, std::lround(f * (s.increments - 1)));
}

// With increments the step starts from the nearest one: 0.47 of 11 increments counts as 5, so a
// step up lands on 0.6. Otherwise it is one pixel.
double step(const Slider& s, HWND hwnd, int dir) {
    if (s.increments > 1) return from_increment(s, to_increment(s) + dir);
    return from_pixel(hwnd, to_pixel(hwnd, s) + dir);
}

void paint(HWND hwnd, Slider& s) {
    look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps) return;
    RECTL r = look::window_rect(hwnd);
    look::Colors c = look::colors_of(hwnd, look::kText, look::kFace);
    look::fill(hps, r, c.back);
    bool v = vertical(hwnd);
    bool home_far = style_of(hwnd) & SLS_HOMERIGHT;
    // The ticks have a strip of their own along the bottom (left) edge; the focus frame goes
    // round the rest, and the arm and shaft lie inside it.
    RECTL band = look::inset(r, 1);
    // The strip is reserved only when there are ticks, so a pixel slider gets the full width for
    // its arm.
    if (s.increments > 1) (v ? band.xLeft : band.yBottom) += kTickStrip;
    RECTL arm = arm_rect(hwnd, s);
    if (v) arm.xLeft = band.xLeft + 1, arm.xRight = band.xRight - 1;
    else arm.yBottom = band.yBottom + 1, arm.yTop = band.yTop - 1;
    RECTL shaft;
    if (v) {
        // The shaft is centred on the arm, not on the window, and so shifts with it when ticks
        // take up one side.
        LONG cx = (arm.xLeft + arm.xRight) / 2;
        shaft = look::rect(cx - 3, r.yBottom + kMargin, cx + 3, r.yTop - kMargin);
    } else {
        LONG cy = (arm.yBottom + arm.yTop) / 2;
        shaft = look::rect(r.xLeft + kMargin, cy - 3, r.xRight - kMargin, cy + 3);
    }
    look::fill(hps, shaft, look::kWindow);
    look::sunken(hps, shaft, 1);
    if (style_of(hwnd) & SLS_RIBBONSTRIP) {
        RECTL rib = look::inset(shaft, 1);
        LONG mid = v ? (arm.yBottom + arm.yTop) / 2 : (arm.xLeft + arm.xRight) / 2;
        // The filled part runs from the home end to the arm's centre, so it is the edge away from
        // home that moves.
        if (v) (home_far ? rib.yBottom : rib.yTop) = mid;
        else (home_far ? rib.xLeft : rib.xRight) = mid;
        look::fill(hps, rib, c.hilite_back);
    }
    if (s.increments > 1) {
        LONG len = shaft_length(hwnd);
        for (LONG i = 0; i < s.increments; ++i) {
            // Ticks mark where the arm's centre comes to rest. In a window 200 wide with 11
            // increments, tick 0 is at 9, tick 5 at 9 + 5 * 181 / 10 = 99 and tick 10 at 190.
            LONG at = kMargin + kArm / 2 + (len > 1 ? i * (len - 1) / (s.increments - 1) : 0);
            if (v) {
                LONG y = home_far ? r.yTop - 1 - at : r.yBottom + at;
                look::fill(hps, look::rect(r.xLeft + 1, y, r.xLeft + 4, y + 1), look::kShadow);
            } else {
                LONG x = home_far ? r.xRight - 1 - at : r.xLeft + at;
                look::fill(hps, look::rect(x, r.yBottom + 1, x + 1, r.yBottom + 4), look::kShadow);
            }
        }
    }
    // The arm is left out only for a read-only slider with a ribbon, where the ribbon alone shows
    // the value, as in a progress bar.
    if (!readonly(hwnd) || !(style_of(hwnd) & SLS_RIBBONSTRIP)) {
        look::fill(hps, arm, look::kFace);
        look::raised(hps, arm, 2);
    }
    if (s.focus && !readonly(hwnd)) look::focus_frame(hps, band);
}

MRESULT slider_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Slider* s = g_sliders.get(hwnd);
    if (!s && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE: {
        s = g_sliders.create(hwnd);
        // The creation data is optional. The size test makes sure it reaches as far as the
        // increment count; without it the count stays 0 and positions are pixels.
        if (auto* data = static_cast<SLDCDATA*>(PVOIDFROMMP(mp1)); data && data->cbSize >= 6) s->increments = data->usScale1Increments;
        return 0;
    }
    case WM_DESTROY:
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
        g_sliders.release(hwnd);
        return 0;
    case WM_PAINT:
        paint(hwnd, *s);
        return 0;
    case WM_BUTTON1DOWN: {
        if (readonly(hwnd) || !WinIsWindowEnabled(hwnd)) return TRUE;
        WinSetFocus(HWND_DESKTOP, hwnd);
        POINTL p = mouse_point(mp1);
        if (look::contains(arm_rect(hwnd, *s), p)) {
            s->tracking = true;
            // Keeps the arm from jumping to the pointer. Gripped at x 62 with the arm at offset
            // 50, grab is 3; moving to x 72 then gives 63 - 3 = 60.
            s->grab = pixel_at(hwnd, p) - to_pixel(hwnd, *s);
            WinSetCapture(HWND_DESKTOP, hwnd);
        } else {
            // A click on the shaft moves the arm one step towards the pointer.
            int dir = pixel_at(hwnd, p) > to_pixel(hwnd, *s) ? 1 : -1;
            moved(hwnd, *s, step(*s, hwnd, dir), SLN_CHANGE);
        }
        return TRUE;
    }
    case WM_MOUSEMOVE:
        if (s->tracking) {
            double f = from_pixel(hwnd, pixel_at(hwnd, mouse_point(mp1)) - s->grab);
            if (f != s->fraction) moved(hwnd, *s, f, SLN_SLIDERTRACK);
            return TRUE;
        }
        break;
    case WM_BUTTON1UP:
        if (s->tracking) {
            s->tracking = false;
            if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
            // Where it was let go counts, even if no move reported it.
            double f = from_pixel(hwnd, pixel_at(hwnd, mouse_point(mp1)) - s->grab);
            if (f != s->fraction) moved(hwnd, *s, f, SLN_SLIDERTRACK);
            // The change is stored and sent directly, not through moved(), which would drop
            // SLN_CHANGE whenever snapping leaves the fraction as the drag left it. The owner thus
            // hears the end of each drag.
            s->fraction = snapped(hwnd, *s, s->fraction);
            redraw(hwnd);
            notify_owner(hwnd, SLN_CHANGE, MPFROMLONG(static_cast<ULONG>(to_pixel(hwnd, *s))));
            return TRUE;
        }
        break;
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
        if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY) || readonly(hwnd)) break;
        bool v = vertical(hwnd);
        int dir = 0;
        if ((!v && vk == VK_RIGHT) || (v && vk == VK_UP)) dir = 1;
        if ((!v && vk == VK_LEFT) || (v && vk == VK_DOWN)) dir = -1;
        // A positive direction leads away from home, so it is reversed when home is at the far end
        // and the arm still moves the way the key points.
        if (style_of(hwnd) & SLS_HOMERIGHT) dir = -dir;
        if (dir) {
            moved(hwnd, *s, step(*s, hwnd, dir), SLN_CHANGE);
            return TRUE;
        }
        if (vk == VK_HOME || vk == VK_END) {
            // Home and End follow the scale, not the screen: Home goes to fraction 0 on whichever
            // side that lies.
            moved(hwnd, *s, vk == VK_HOME ? 0.0 : 1.0, SLN_CHANGE);
            return TRUE;
        }
        break;
    }
    case WM_SETFOCUS:
        s->focus = SHORT1FROMMP(mp2) != 0;
        redraw(hwnd);
        notify_owner(hwnd, s->focus ? SLN_SETFOCUS : SLN_KILLFOCUS, MPFROMHWND(hwnd));
        break;
    case WM_ENABLE:
    case WM_SIZE:
        redraw(hwnd);
        break;
    case SLM_QUERYSLIDERINFO: {
        USHORT attr = SHORT1FROMMP(mp1), unit = SHORT2FROMMP(mp1);
        RECTL r = look::window_rect(hwnd);
        switch (attr) {
        case SMA_SLIDERARMPOSITION:
            // The caller chooses the unit: either the nearest increment alone, or the pixel offset
            // packed with the shaft length.
            if (unit == SMA_INCREMENTVALUE) return static_cast<MRESULT>(to_increment(*s));
            return MRFROM2SHORT(static_cast<USHORT>(to_pixel(hwnd, *s)), static_cast<USHORT>(shaft_length(hwnd)));
        case SMA_SHAFTDIMENSIONS:
            return MRFROM2SHORT(static_cast<USHORT>(shaft_length(hwnd)), 6);
        case SMA_SHAFTPOSITION: return MRFROM2SHORT(static_cast<USHORT>(kMargin), static_cast<USHORT>((r.yTop - r.yBottom) / 2 - 3));
        case SMA_SLIDERARMDIMENSIONS:
            return vertical(hwnd) ? MRFROM2SHORT(static_cast<USHORT>(r.xRight - 4), kArm) : MRFROM2SHORT(kArm, static_cast<USHORT>(r.yTop - 4));
        default: return 0;
        }
    }
    case SLM_SETSLIDERINFO: {
        USHORT attr = SHORT1FROMMP(mp1), unit = SHORT2FROMMP(mp1);
        if (attr != SMA_SLIDERARMPOSITION) return FALSE;
        LONG v = static_cast<LONG>(LONGFROMMP(mp2));
        double f;
        if (unit == SMA_INCREMENTVALUE) {
            // An increment outside the scale is refused and the arm stays put, whereas a pixel
            // offset past the end is pulled back to the last position below.
            if (v < 0 || (s->increments > 0 && v >= s->increments)) return FALSE;
            f = from_increment(*s, v);
        } else {
            if (v < 0) return FALSE;
            LONG len = shaft_length(hwnd);
            if (len > 0 && v >= len) v = len - 1;
            f = from_pixel(hwnd, v);
        }
        // Setting the position from code notifies the owner just as a click does. An owner that
        // sets the same position again from its handler causes no further message.
        moved(hwnd, *s, f, SLN_CHANGE);
        return TRUE;
    }
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// CS_SIZEREDRAW matters because the shaft, ticks and arm are all laid out from the window's size.
void register_slider(HAB hab) { WinRegisterClass(hab, WC_SLIDER, slider_proc, CS_PUBLIC | CS_SIZEREDRAW, 4); }

}  // namespace ctl
