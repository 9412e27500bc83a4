// The shared painting primitives of the control classes.
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>

namespace ctl::look {

// The query accepts the colour either as RGB or as a palette index, and found says which of the
// two was set. An index is translated through the default palette; an index without an entry there
// gives the fallback, as does a colour that was not set at all.
LONG pp_rgb(HWND hwnd, ULONG id_rgb, ULONG id_index, LONG fallback, ULONG flags) {
    ULONG found = 0;
    LONG value = 0;
    if (WinQueryPresParam(hwnd, id_rgb, id_index, &found, sizeof value, &value, flags) == 0) return fallback;
    if (found == id_index) {
        LONG rgb = gpi_default_palette_rgb(value);
        return rgb < 0 ? fallback : rgb;
    }
    return value & 0xFFFFFF;
}

// Only the normal colours take their defaults from the caller, since these differ between control
// classes. The highlight and disabled colours fall back to shared constants.
Colors colors_of(HWND hwnd, LONG default_fore, LONG default_back) {
    Colors c;
    c.fore = pp_rgb(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, default_fore);
    c.back = pp_rgb(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, default_back);
    c.hilite_fore = pp_rgb(hwnd, PP_HILITEFOREGROUNDCOLOR, PP_HILITEFOREGROUNDCOLORINDEX, kHiliteText);
    c.hilite_back = pp_rgb(hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX, kHilite);
    c.disabled_fore = pp_rgb(hwnd, PP_DISABLEDFOREGROUNDCOLOR, PP_DISABLEDFOREGROUNDCOLORINDEX, kDisabledText);
    return c;
}

// Switches the space to RGB colours, which the drawing functions here pass as they are, and
// selects the window's font. Paint and Measure both call it, so that text is measured in the same
// font it is drawn with.
void prepare_ps(HWND hwnd, HPS hps) {
    if (!hps) return;
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    char font[64] = {};
    ULONG found = 0;
    // One byte less than the buffer is offered, so the zeroed last byte always ends the name.
    if (WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &found, sizeof font - 1, font, 0) > 0) gpi_set_ps_font_name(hps, font);
}

// Lives as long as the painting does: the destructor ends it on each way out. The space can be
// null, so callers check hps() before drawing.
Paint::Paint(HWND hwnd) {
    hps_ = WinBeginPaint(hwnd, 0, &update_);
    prepare_ps(hwnd, hps_);
}
Paint::~Paint() {
    if (hps_) WinEndPaint(hps_);
}
// For measuring outside WM_PAINT. It takes an ordinary presentation space, which the destructor
// returns, so keep the object short-lived.
Measure::Measure(HWND hwnd) {
    hps_ = WinGetPS(hwnd);
    prepare_ps(hwnd, hps_);
}
Measure::~Measure() {
    if (hps_) WinReleasePS(hps_);
}

RECTL window_rect(HWND hwnd) {
    RECTL r{};
    WinQueryWindowRect(hwnd, &r);
    return r;
}

void fill(HPS hps, const RECTL& r, LONG rgb) {
    // Empty or inverted rectangles draw nothing, so callers may pass computed ones without
    // checking them first.
    if (r.xRight <= r.xLeft || r.yTop <= r.yBottom) return;
    WinFillRect(hps, &r, rgb);
}

// Draws width nested one-pixel rings from the outside in, and stops when a ring would be under 2
// pixels either way. The strips are cut so that the top-right and bottom-left corner pixels take
// the top_left colour.
void bevel(HPS hps, const RECTL& r, LONG top_left, LONG bottom_right, int width) {
    for (int i = 0; i < width; ++i) {
        RECTL q = inset(r, i);
        if (q.xRight - q.xLeft < 2 || q.yTop - q.yBottom < 2) return;
        fill(hps, rect(q.xLeft, q.yTop - 1, q.xRight, q.yTop), top_left);
        fill(hps, rect(q.xLeft, q.yBottom, q.xLeft + 1, q.yTop), top_left);
        fill(hps, rect(q.xLeft + 1, q.yBottom, q.xRight, q.yBottom + 1), bottom_right);
        fill(hps, rect(q.xRight - 1, q.yBottom, q.xRight, q.yTop - 1), bottom_right);
    }
}
void raised(HPS hps, const RECTL& r, int width) { bevel(hps, r, kLight, kShadow, width); }
void sunken(HPS hps, const RECTL& r, int width) { bevel(hps, r, kShadow, kLight, width); }
void outline(HPS hps, const RECTL& r, LONG rgb) { bevel(hps, r, rgb, rgb, 1); }

void focus_frame(HPS hps, const RECTL& r) {
    // Dotted: every other pixel along the four edges.
    for (LONG x = r.xLeft; x < r.xRight; x += 2) {
        fill(hps, rect(x, r.yBottom, x + 1, r.yBottom + 1), kDark);
        fill(hps, rect(x, r.yTop - 1, x + 1, r.yTop), kDark);
    }
    for (LONG y = r.yBottom; y < r.yTop; y += 2) {
        fill(hps, rect(r.xLeft, y, r.xLeft + 1, y + 1), kDark);
        fill(hps, rect(r.xRight - 1, y, r.xRight, y + 1), kDark);
    }
}

void line(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, LONG rgb) {
    GpiSetColor(hps, rgb);
    POINTL a{x0, y0}, b{x1, y1};
    GpiMove(hps, &a);
    GpiLine(hps, &b);
}

// Returns the x where following text would start, so trailing spaces count, unlike in the box of
// the visible ink. An empty string or a failed query gives 0.
LONG text_width(HPS hps, std::string_view s) {
    if (s.empty()) return 0;
    POINTL box[TXTBOX_COUNT] = {};
    if (!GpiQueryTextBox(hps, static_cast<LONG>(s.size()), s.data(), TXTBOX_COUNT, box)) return 0;
    return box[TXTBOX_CONCAT].x;
}

LONG line_height(HPS hps) {
    FONTMETRICS fm{};
    if (!GpiQueryFontMetrics(hps, sizeof fm, &fm)) return 16;
    // At least 1, because callers divide by heights built on this.
    return std::max<LONG>(fm.lMaxBaselineExt, 1);
}

LONG descender(HPS hps) {
    FONTMETRICS fm{};
    if (!GpiQueryFontMetrics(hps, sizeof fm, &fm)) return 4;
    return fm.lMaxDescender;
}

void text(HPS hps, const RECTL& r, std::string_view s, LONG rgb, ULONG flags) {
    if (s.empty()) return;
    RECTL q = r;
    // One line per call, as the window system draws text; a paragraph when it may wrap or
    // holds line ends.
    if ((flags & DT_WORDBREAK) || s.find('\n') != std::string_view::npos)
        gpi_draw_text_block(hps, static_cast<LONG>(s.size()), s.data(), &q, rgb, 0, flags | DT_WORDBREAK);
    else
        WinDrawText(hps, static_cast<LONG>(s.size()), s.data(), &q, rgb, 0, flags);
}

// Returns how many leading characters fit in width. The binary search keeps lo at a length that
// fits, and mid rounds up so that lo advances when hi is lo + 1; rounding down would loop forever.
// With ten characters 8 wide and a width of 50, it tries 5, 8, 6 and 7 and returns 6.
size_t fit_chars(HPS hps, std::string_view s, LONG width) {
    if (width <= 0) return 0;
    if (text_width(hps, s) <= width) return s.size();
    size_t lo = 0, hi = s.size();
    while (lo < hi) {
        size_t mid = (lo + hi + 1) / 2;
        if (text_width(hps, s.substr(0, mid)) <= width) lo = mid; else hi = mid - 1;
    }
    return lo;
}

std::string cut_to_width(HPS hps, std::string_view s, LONG width) {
    if (text_width(hps, s) <= width) return std::string(s);
    constexpr std::string_view dots = "...";
    LONG dw = text_width(hps, dots);
    // When not even the dots fit, the result is empty rather than a cut set of dots.
    if (dw > width) return {};
    size_t n = fit_chars(hps, s, width - dw);
    while (n > 0 && s[n - 1] == ' ') --n;  // "Trellis..." rather than "Trellis ..."
    return std::string(s.substr(0, n)) + std::string(dots);
}

// Draws on the baseline y and drops whole characters that would pass max_right, without adding
// dots.
void text_at(HPS hps, LONG x, LONG y, std::string_view s, LONG rgb, LONG max_right) {
    size_t n = fit_chars(hps, s, max_right - x);
    if (n == 0) return;
    GpiSetColor(hps, rgb);
    POINTL p{x, y};
    GpiCharStringAt(hps, &p, static_cast<LONG>(n), s.data());
}

// Gives the character boundary nearest to x, such as a caret position for a click. With characters
// 8 wide, x = 11 gives 1 and x = 12, exactly halfway, gives the later boundary, 2.
size_t char_at(HPS hps, std::string_view s, LONG x) {
    if (x <= 0) return 0;
    LONG prev = 0;
    for (size_t i = 1; i <= s.size(); ++i) {
        LONG w = text_width(hps, s.substr(0, i));
        if (w >= x) return (x - prev < w - x) ? i - 1 : i;
        prev = w;
    }
    return s.size();
}

// Builds the triangle from one-pixel strips, from the tip (i = 0) to the base, each 2 wider than
// the last. A 16 by 16 box gives a size of 4 and strips of 1, 3, 5 and 7 pixels.
void arrow(HPS hps, const RECTL& r, Arrow dir, LONG rgb) {
    LONG w = r.xRight - r.xLeft, h = r.yTop - r.yBottom;
    LONG cx = r.xLeft + w / 2, cy = r.yBottom + h / 2;
    LONG size = std::max<LONG>(2, std::min(w, h) / 4);
    for (LONG i = 0; i < size; ++i) {
        switch (dir) {
        case Arrow::Up: fill(hps, rect(cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1), rgb); break;
        case Arrow::Down: fill(hps, rect(cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1), rgb); break;
        case Arrow::Left: fill(hps, rect(cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1), rgb); break;
        case Arrow::Right: fill(hps, rect(cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1), rgb); break;
        }
    }
}

void check_mark(HPS hps, const RECTL& r, LONG rgb) {
    LONG w = r.xRight - r.xLeft;
    LONG x0 = r.xLeft + w / 5, y0 = r.yBottom + (r.yTop - r.yBottom) / 2;
    LONG d = std::max<LONG>(2, w / 4);
    // Two strokes of overlapping 2 by 2 blocks: the short one goes down to the right for d steps,
    // and the long one starts where it ends and rises for twice as many.
    for (LONG i = 0; i <= d; ++i) fill(hps, rect(x0 + i, y0 - i - 1, x0 + i + 2, y0 - i + 1), rgb);
    for (LONG i = 0; i <= 2 * d; ++i) fill(hps, rect(x0 + d + i, y0 - d - 1 + i, x0 + d + i + 2, y0 - d + 1 + i), rgb);
}

}  // namespace ctl::look
