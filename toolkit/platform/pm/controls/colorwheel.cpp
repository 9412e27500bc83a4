// The colour wheel ("ColorSelectClass"): hue round a circle and saturation outwards from
// its centre, with a value (brightness) bar beside it. A colour set by CSM_SETRGB is kept
// exactly; the user's changes are reported to the owner as CSN_RGBCHANGED, 0x00RRGGBB.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ctl {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The gap is used three times across the width: before the wheel, between wheel and bar, and after
// the bar.
constexpr LONG kGap = 12, kBarWidth = 24;

// The colour is held twice. rgb is what CSM_QUERYRGB answers, while hue, saturation and value
// place the markers and take the user's changes. Deriving rgb from them each time would round a
// colour that was set exactly.
struct Wheel {
    ULONG rgb = 0xFFFFFF;
    // Hue in degrees from 0 up to 360, saturation and value from 0 to 1.
    double h = 0, s = 0, v = 1;
    // Chosen at the button press and kept until the release, so a drag begun on the wheel goes on
    // steering the wheel when the pointer crosses the bar.
    enum class Drag { None, Wheel, Value } drag = Drag::None;
    HBITMAP wheel_bitmap = 0;
    LONG wheel_size = 0;
};
Instances<Wheel> g_wheels;

ULONG hsv_to_rgb(double h, double s, double v) {
    // c is the spread between the strongest and weakest channel, hp the sixth of the circle, and x
    // the middle channel. Hue 30 at full saturation and value has hp = 0.5 and x = 0.5, giving
    // 0xFF8000.
    double c = v * s, hp = std::fmod(h, 360.0) / 60.0, x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1) r = c, g = x; else if (hp < 2) r = x, g = c; else if (hp < 3) g = c, b = x;
    else if (hp < 4) g = x, b = c; else if (hp < 5) r = x, b = c; else r = c, b = x;
    // Raises all three channels equally so that the strongest one equals v.
    double m = v - c;
    auto byte = [](double f) { return static_cast<ULONG>(std::clamp(std::lround(f * 255.0), 0L, 255L)); };
    return (byte(r + m) << 16) | (byte(g + m) << 8) | byte(b + m);
}

// The hue is written only for real colours, so the caller must pass one that already holds a
// value.
void rgb_to_hsv(ULONG rgb, double* h, double* s, double* v) {
    double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    *v = mx;
    *s = mx > 0 ? d / mx : 0;
    if (d == 0) return;  // grey: the hue stays as it was
    // With red strongest and blue above green the result is negative. 0xFF0080 gives about -0.5,
    // or -30 degrees, which the next step turns into 330.
    double hh = mx == r ? std::fmod((g - b) / d, 6.0) : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
    *h = std::fmod(hh * 60.0 + 360.0, 360.0);
}

struct Geometry {
    LONG cx, cy, radius;
    RECTL bar;
};

// Painting and mouse handling both take their layout from here, so what is drawn is also what is
// hit. A window of 200 by 150 gives a diameter of 126, the centre at 75, 75 and a bar from x = 150
// to 174.
Geometry geometry(HWND hwnd) {
    RECTL r = look::window_rect(hwnd);
    LONG w = r.xRight - r.xLeft, h = r.yTop - r.yBottom;
    // The lower limit of 8 keeps the radius at 4 or more, however small the window gets.
    LONG d = std::max<LONG>(8, std::min(w - kBarWidth - 3 * kGap, h - 2 * kGap));
    Geometry g;
    g.radius = d / 2;
    g.cx = kGap + g.radius;
    g.cy = h / 2;
    LONG bx = kGap + d + kGap;
    g.bar = look::rect(bx, g.cy - g.radius, std::min<LONG>(w - 2, bx + kBarWidth), g.cy + g.radius);
    return g;
}

// The wheel at full value, drawn once per size.
HBITMAP wheel_bitmap(HWND hwnd, HPS hps, Wheel& w, LONG d) {
    if (w.wheel_bitmap && w.wheel_size == d) return w.wheel_bitmap;
    if (w.wheel_bitmap) GpiDeleteBitmap(w.wheel_bitmap);
    // Cleared first, so if creation fails the function returns 0 and paint leaves the disc out.
    w.wheel_bitmap = 0;
    if (d <= 0) return 0;
    // Bitmap rows are padded to a multiple of 4 bytes: 126 pixels take 378 bytes and are stored in
    // 380.
    ULONG row = (static_cast<ULONG>(d) * 3 + 3) & ~3u;
    std::vector<BYTE> bits(row * static_cast<ULONG>(d), 0);
    LONG bg = look::colors_of(hwnd, look::kText, look::kFace).back;
    double r = d / 2.0;
    for (LONG y = 0; y < d; ++y)
        for (LONG x = 0; x < d; ++x) {
            // Measured from pixel centres. Row 0 is the bottom row of the bitmap, so y grows
            // upwards here as it does in the window, and hues match those that track computes.
            double dx = x + 0.5 - r, dy = y + 0.5 - r, dist = std::sqrt(dx * dx + dy * dy);
            ULONG c = static_cast<ULONG>(bg);
            if (dist <= r) {
                // atan2 gives -180 to 180, and the shift brings it into 0 to 360: straight down is
                // -90 and becomes 270.
                double hue = std::fmod(std::atan2(dy, dx) * 180.0 / kPi + 360.0, 360.0);
                c = hsv_to_rgb(hue, std::min(1.0, dist / r), 1.0);
            }
            BYTE* p = &bits[static_cast<size_t>(y) * row + static_cast<size_t>(x) * 3];
            // 24-bit bitmaps store blue first, then green and red.
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
        }
    BITMAPINFO2 info{};
    info.cbFix = sizeof(BITMAPINFOHEADER2);
    info.cx = static_cast<ULONG>(d);
    info.cy = static_cast<ULONG>(d);
    info.cPlanes = 1;
    info.cBitCount = 24;
    BITMAPINFOHEADER2 header{};
    std::memcpy(&header, &info, sizeof header);
    HBITMAP hbm = GpiCreateBitmap(hps, &header, CBM_INIT, bits.data(), &info);
    if (hbm && hbm != HBM_ERROR) {
        w.wheel_bitmap = hbm;
        w.wheel_size = d;
    }
    return w.wheel_bitmap;
}

void paint(HWND hwnd, Wheel& w) {
    look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps) return;
    RECTL r = look::window_rect(hwnd);
    look::fill(hps, r, look::colors_of(hwnd, look::kText, look::kFace).back);
    Geometry g = geometry(hwnd);
    LONG d = 2 * g.radius;
    if (HBITMAP hbm = wheel_bitmap(hwnd, hps, w, d)) {
        POINTL at{g.cx - g.radius, g.cy - g.radius};
        WinDrawBitmap(hps, hbm, nullptr, &at, 0, 0, DBM_NORMAL);
    }
    // Marker at the chosen hue and saturation.
    double a = w.h * kPi / 180.0;
    // The reverse of what track does. With the centre at 75, 75 and radius 63, hue 90 at half
    // saturation puts the marker at 75, 107.
    LONG mx = g.cx + std::lround(std::cos(a) * w.s * g.radius), my = g.cy + std::lround(std::sin(a) * w.s * g.radius);
    // A dark and a light outline together stay visible on any colour of the wheel.
    look::outline(hps, look::rect(mx - 4, my - 4, mx + 5, my + 5), look::kDark);
    look::outline(hps, look::rect(mx - 3, my - 3, mx + 4, my + 4), look::kLight);
    // The value bar for the chosen hue and saturation, dark at the bottom.
    LONG bh = g.bar.yTop - g.bar.yBottom;
    // One line per step of value, 0 at the bottom and 1 at the top. A bar one pixel high is drawn
    // at full value, which avoids dividing by zero.
    for (LONG y = 0; y < bh; ++y)
        look::fill(hps, look::rect(g.bar.xLeft, g.bar.yBottom + y, g.bar.xRight, g.bar.yBottom + y + 1),
                   static_cast<LONG>(hsv_to_rgb(w.h, w.s, bh > 1 ? static_cast<double>(y) / (bh - 1) : 1.0)));
    look::sunken(hps, look::inset(g.bar, -1), 1);
    LONG vy = g.bar.yBottom + std::lround(w.v * (bh - 1));
    look::fill(hps, look::rect(g.bar.xLeft - 6, vy - 1, g.bar.xLeft - 1, vy + 2), look::kDark);
    look::fill(hps, look::rect(g.bar.xRight + 1, vy - 1, g.bar.xRight + 6, vy + 2), look::kDark);
    // The chosen colour itself, below the bar.
    LONG sw = std::min<LONG>(kGap - 2, 10);
    look::fill(hps, look::rect(g.bar.xLeft, g.bar.yBottom - sw - 4, g.bar.xRight, g.bar.yBottom - 4), static_cast<LONG>(w.rgb));
}

// Reached only from the mouse and the keys. CSM_SETRGB does not pass through here, so an owner
// that sets the colour gets no message back.
void changed_by_user(HWND hwnd, Wheel& w) {
    w.rgb = hsv_to_rgb(w.h, w.s, w.v);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    HWND owner = owner_of(hwnd);
    if (owner) WinSendMsg(owner, CSN_RGBCHANGED, MPFROMLONG(w.rgb), MPFROMHWND(hwnd));
}

void track(HWND hwnd, Wheel& w, POINTL p) {
    Geometry g = geometry(hwnd);
    if (w.drag == Wheel::Drag::Wheel) {
        // The half pixel matches the sampling in wheel_bitmap, so the colour picked is the one
        // drawn under the pointer.
        double dx = p.x + 0.5 - g.cx, dy = p.y + 0.5 - g.cy;
        w.h = std::fmod(std::atan2(dy, dx) * 180.0 / kPi + 360.0, 360.0);
        // Beyond the rim the saturation stays at 1 while the hue keeps following the angle.
        w.s = std::min(1.0, std::sqrt(dx * dx + dy * dy) / std::max<LONG>(1, g.radius));
    } else if (w.drag == Wheel::Drag::Value) {
        LONG bh = g.bar.yTop - g.bar.yBottom;
        w.v = std::clamp(static_cast<double>(p.y - g.bar.yBottom) / std::max<LONG>(1, bh - 1), 0.0, 1.0);
    }
    changed_by_user(hwnd, w);
}

MRESULT wheel_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Wheel* w = g_wheels.get(hwnd);
    if (!w && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE:
        w = g_wheels.create(hwnd);
        // The starting white has no hue, so the hue keeps its initial 0.
        rgb_to_hsv(w->rgb, &w->h, &w->s, &w->v);
        return 0;
    case WM_DESTROY: {
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
        // The state is handed back on release, which leaves the bitmap to be deleted here.
        auto owned = g_wheels.release(hwnd);
        if (owned && owned->wheel_bitmap) GpiDeleteBitmap(owned->wheel_bitmap);
        return 0;
    }
    case WM_PAINT:
        paint(hwnd, *w);
        return 0;
    case WM_BUTTON1DOWN: {
        WinSetFocus(HWND_DESKTOP, hwnd);
        POINTL p = mouse_point(mp1);
        Geometry g = geometry(hwnd);
        double dx = p.x - g.cx, dy = p.y - g.cy;
        // The bar gets 6 pixels of slack on each side, which takes in its side markers. A press
        // anywhere else only moves the focus.
        if (dx * dx + dy * dy <= static_cast<double>(g.radius) * g.radius) w->drag = Wheel::Drag::Wheel;
        else if (look::contains(look::inset(g.bar, -6), p)) w->drag = Wheel::Drag::Value;
        else return TRUE;
        WinSetCapture(HWND_DESKTOP, hwnd);
        // Applied at once, so a click without any movement picks a colour too.
        track(hwnd, *w, p);
        return TRUE;
    }
    case WM_MOUSEMOVE:
        if (w->drag != Wheel::Drag::None) {
            track(hwnd, *w, mouse_point(mp1));
            return TRUE;
        }
        break;
    case WM_BUTTON1UP:
        if (w->drag != Wheel::Drag::None) {
            w->drag = Wheel::Drag::None;
            if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
            return TRUE;
        }
        break;
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
        if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY)) break;
        switch (vk) {
        // Adding 355 steps back by 5 without going negative: 2 becomes 357.
        case VK_LEFT: w->h = std::fmod(w->h + 355.0, 360.0); break;
        case VK_RIGHT: w->h = std::fmod(w->h + 5.0, 360.0); break;
        case VK_UP: w->s = std::min(1.0, w->s + 0.05); break;
        case VK_DOWN: w->s = std::max(0.0, w->s - 0.05); break;
        case VK_PAGEUP: w->v = std::min(1.0, w->v + 0.05); break;
        case VK_PAGEDOWN: w->v = std::max(0.0, w->v - 0.05); break;
        default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
        }
        changed_by_user(hwnd, *w);
        return TRUE;
    }
    case CSM_SETRGB:
    case CSM_SETRGB_OLD:
        // Kept as given apart from the top byte, which is dropped. The three other values are
        // derived from it only to place the markers.
        w->rgb = LONGFROMMP(mp1) & 0xFFFFFF;
        rgb_to_hsv(w->rgb, &w->h, &w->s, &w->v);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case CSM_QUERYRGB:
        return w->rgb;
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// The layout depends on the window's size, hence the full repaint on a resize.
void register_colorwheel(HAB hab) { WinRegisterClass(hab, WC_COLORSELECT, wheel_proc, CS_PUBLIC | CS_SIZEREDRAW, 4); }

}  // namespace ctl
