// The one look that every control class paints in: pale grey faces, white and dark grey
// bevels, a dotted focus frame, greyed text when disabled. Colours are RGB values
// (0x00RRGGBB); every presentation space handed out here is switched to RGB colours.
#pragma once
#include "toolkit/platform/pm/controls/controls.h"
#include <string>
#include <string_view>

namespace ctl::look {

constexpr LONG kFace = 0xCCCCCC;       // pale grey
constexpr LONG kLight = 0xFFFFFF;
constexpr LONG kShadow = 0x808080;     // dark grey
constexpr LONG kDark = 0x000000;
constexpr LONG kText = 0x000000;
constexpr LONG kWindow = 0xFFFFFF;     // entry field and list background
constexpr LONG kHilite = 0x000080;     // selected item background
constexpr LONG kHiliteText = 0xFFFFFF;
constexpr LONG kDisabledText = 0x808080;

// A window's colours: its presentation parameters (own or inherited) or the defaults given.
struct Colors {
    LONG fore;
    LONG back;
    LONG hilite_fore;
    LONG hilite_back;
    LONG disabled_fore;
};
Colors colors_of(HWND hwnd, LONG default_fore, LONG default_back);
// One presentation parameter as RGB: the RGB form, else the index form, else `fallback`.
// `flags` as WinQueryPresParam takes them (QPF_NOINHERIT: the window's own value only).
LONG pp_rgb(HWND hwnd, ULONG id_rgb, ULONG id_index, LONG fallback, ULONG flags = 0);

// Painting in answer to WM_PAINT, and measuring outside of it. Both give an RGB-mode
// presentation space with the window's font.
class Paint {
public:
    explicit Paint(HWND hwnd);   // WinBeginPaint
    ~Paint();
    Paint(const Paint&) = delete;
    Paint& operator=(const Paint&) = delete;
    HPS hps() const { return hps_; }
    const RECTL& update() const { return update_; }
private:
    HPS hps_;
    RECTL update_{};
};
class Measure {
public:
    explicit Measure(HWND hwnd);  // WinGetPS
    ~Measure();
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;
    HPS hps() const { return hps_; }
private:
    HPS hps_;
};
void prepare_ps(HWND hwnd, HPS hps);

void fill(HPS hps, const RECTL& r, LONG rgb);
// A bevel `width` pixels wide inside r: `top_left` on the top and left edges.
void bevel(HPS hps, const RECTL& r, LONG top_left, LONG bottom_right, int width = 1);
void raised(HPS hps, const RECTL& r, int width = 1);
void sunken(HPS hps, const RECTL& r, int width = 1);
void outline(HPS hps, const RECTL& r, LONG rgb);
void focus_frame(HPS hps, const RECTL& r);
void line(HPS hps, LONG x0, LONG y0, LONG x1, LONG y1, LONG rgb);

// Text: width of a run, the line height and the base-line offset from the bottom of a line.
LONG text_width(HPS hps, std::string_view s);
LONG line_height(HPS hps);
LONG descender(HPS hps);
// Draws text in r with DT_* flags (alignment, DT_WORDBREAK, DT_HALFTONE for disabled).
void text(HPS hps, const RECTL& r, std::string_view s, LONG rgb, ULONG flags);
// A single line at (x, base line y), cut to end before max_right.
void text_at(HPS hps, LONG x, LONG y, std::string_view s, LONG rgb, LONG max_right);
// How many leading characters of s fit in `width` pixels.
size_t fit_chars(HPS hps, std::string_view s, LONG width);
// s as it fits in `width` pixels: whole, or its first characters and "..." (the dots alone,
// or nothing, when even they do not fit).
std::string cut_to_width(HPS hps, std::string_view s, LONG width);
// The character boundary nearest to x pixels into s.
size_t char_at(HPS hps, std::string_view s, LONG x);

// Arrow glyph in r, pointing up, down, left or right.
enum class Arrow { Up, Down, Left, Right };
void arrow(HPS hps, const RECTL& r, Arrow dir, LONG rgb);
// A check mark in r.
void check_mark(HPS hps, const RECTL& r, LONG rgb);

inline RECTL rect(LONG l, LONG b, LONG r, LONG t) { return RECTL{l, b, r, t}; }
inline RECTL inset(const RECTL& r, LONG d) { return RECTL{r.xLeft + d, r.yBottom + d, r.xRight - d, r.yTop - d}; }
inline bool contains(const RECTL& r, POINTL p) { return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop; }
RECTL window_rect(HWND hwnd);

}  // namespace ctl::look
