// WinDrawText: one line of text laid out in a rectangle, and the paragraph helper built on it.
#include <algorithm>
#include <cstring>
#include <string>

#include "toolkit/platform/gpi/font.h"
#include "toolkit/platform/gpi/gpi_internal.h"

using namespace gpi;

namespace {

// One laid-out line: the characters to show, which of them is the mnemonic, and how many
// characters of the source it used up.
struct Line {
    // Holds the text without its "~" markers, so its indexes can differ from those of the source.
    std::string shown;
    // An index into shown, or -1 when the line has no mnemonic.
    long mnemonic = -1;
    // Also counts markers, the line end and the spaces swallowed at a break, so the next line
    // starts this many characters on.
    size_t consumed = 0;
    LONG width = 0;
};

Line layout_line(FontInstance& f, const char* s, size_t n, LONG max_width, ULONG flags) {
    Line line;
    size_t end = 0;
    while (end < n && s[end] != '\n' && s[end] != '\r') ++end;
    size_t after = end;
    // A lone CR, a lone LF and a CR LF pair each end one line: for "ab\r\ncd", end is 2 and after
    // is 4.
    if (after < n && s[after] == '\r') ++after;
    if (after < n && s[after] == '\n') ++after;

    // Shown characters and, for each, the source index just past it.
    std::vector<size_t> src_end;
    for (size_t i = 0; i < end; ++i) {
        // The marker is dropped and the character after it becomes the mnemonic; only the first is
        // recorded. A "~" that ends the line has nothing to mark and is shown.
        if ((flags & DT_MNEMONIC) && s[i] == '~' && i + 1 < end) {
            if (line.mnemonic < 0) line.mnemonic = static_cast<long>(line.shown.size());
            continue;
        }
        line.shown.push_back(s[i]);
        src_end.push_back(i + 1);
    }
    line.consumed = after;
    line.width = f.text_width(line.shown.data(), line.shown.size());
    // Without DT_WORDBREAK the line stays whole however wide it is, and clipping cuts it when
    // drawn.
    if (!(flags & DT_WORDBREAK) || line.width <= max_width) return line;

    // Break after the last whole word that fits, else inside the word that does not.
    LONG w = 0;
    size_t fit = 0;  // characters that fit; spaces always do
    for (size_t i = 0; i < line.shown.size(); ++i) {
        LONG a = f.advance(static_cast<unsigned char>(line.shown[i]));
        if (w + a > max_width && line.shown[i] != ' ') break;
        w += a;
        fit = i + 1;
    }
    size_t cut = 0;
    // Searches back from the first character that did not fit. With "one two" and room for five
    // equal characters, fit is 5 and the space at 3 becomes the cut: "one" is shown, next is 4,
    // and consumed is 4.
    for (size_t k = std::min(fit, line.shown.size() - 1); k >= 1 && !cut; --k)
        if (line.shown[k] == ' ') cut = k;
    // With no space to break at, the word itself is split. At least one character is taken, so a
    // very narrow rectangle still makes progress.
    if (!cut) cut = std::max<size_t>(fit, 1);
    size_t next = cut;
    while (next < line.shown.size() && line.shown[next] == ' ') ++next;
    size_t shown_len = cut;
    while (shown_len > 0 && line.shown[shown_len - 1] == ' ') --shown_len;
    line.consumed = next < line.shown.size() ? src_end[next] - 1 : after;
    // src_end[next] - 1 is the source index of shown[next]; a "~" before it stays with it.
    if (next < line.shown.size() && line.consumed > 0 && (flags & DT_MNEMONIC) && s[line.consumed - 1] == '~')
        --line.consumed;
    line.shown.resize(shown_len);
    // A mnemonic past the cut does not belong to this line; its marker is left unconsumed, so the
    // following line finds it again.
    if (line.mnemonic >= static_cast<long>(shown_len)) line.mnemonic = -1;
    line.width = f.text_width(line.shown.data(), line.shown.size());
    return line;
}

struct Colours {
    std::uint32_t fore = 0, back = 0xFFFFFF;
};

// DT_TEXTATTRS replaces both colours with the character attributes. Both must resolve or the
// callers draw nothing.
bool text_colours(PresentationSpace& ps, LONG fore, LONG back, ULONG flags, Colours* c) {
    if (flags & DT_TEXTATTRS) {
        fore = ps.color[PRIM_CHAR];
        back = ps.back[PRIM_CHAR];
    }
    return resolve_color(ps, fore, false, &c->fore) && resolve_color(ps, back, true, &c->back);
}

LONG line_height(const FontInstance& f, ULONG flags) {
    return f.ascent + f.descent + ((flags & DT_EXTERNALLEADING) ? f.external_leading : 0);
}

LONG aligned_x(const RECTL& r, LONG width, ULONG flags) {
    // Centring wins when both flags are set. Right-aligned text wider than the rectangle starts
    // left of it, and the clip hides the excess.
    if (flags & DT_CENTER) return r.xLeft + (r.xRight - r.xLeft - width) / 2;
    if (flags & DT_RIGHT) return r.xRight - width;
    return r.xLeft;
}

// The base line of a block of `lines` lines whose first line is `index`.
LONG baseline_for(const RECTL& r, const FontInstance& f, ULONG flags, LONG lines, LONG index) {
    LONG lh = line_height(f, flags);
    LONG top;
    if (flags & DT_VCENTER) {
        LONG spare = r.yTop - r.yBottom - lh * lines;
        // Plain division would round a negative spare towards zero: a 20 pixel rectangle and a 25
        // pixel block give spare -5 and half -3, not -2.
        LONG half = spare >= 0 ? spare / 2 : -((-spare + 1) / 2);  // rounded down either way
        top = r.yBottom + half + lh * lines;
    } else if (flags & DT_BOTTOM) {
        top = r.yBottom + lh * lines;
    } else {
        top = r.yTop;
    }
    // Lines go down as y falls: with top 100, line height 15 and ascent 12, the first two
    // baselines are 88 and 73.
    return top - lh * index - f.ascent;
}

void draw_line(Painter& pt, PresentationSpace&, FontInstance& f, const Line& line, LONG x, LONG baseline,
               const RECTL& clip, const Colours& c, ULONG flags) {
    TextStyle st;
    st.rgb = c.fore;
    // The style only points at the rectangle, which must outlive the draw_string call.
    st.clip = &clip;
    st.halftone = flags & DT_HALFTONE;
    st.underscore = flags & DT_UNDERSCORE;
    st.strikeout = flags & DT_STRIKEOUT;
    st.mnemonic = line.mnemonic;
    draw_string(pt, f, x, baseline, line.shown.data(), line.shown.size(), st);
}

}  // namespace

// Handles a single line and returns how many source characters it used, so a caller can go on from
// text plus the result.
LONG WinDrawText(HPS hps, LONG count, PCSZ text, RECTL* rect, LONG clr_fore, LONG clr_back, ULONG flags) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !rect) return 0;
    if (!text) text = "";
    size_t n = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    Colours c;
    if (!text_colours(*ps, clr_fore, clr_back, flags, &c)) return 0;
    auto f = current_font(*ps);
    Line line = layout_line(*f, text, n, rect->xRight - rect->xLeft, flags);
    LONG x = aligned_x(*rect, line.width, flags);
    LONG base = baseline_for(*rect, *f, flags, 1, 0);
    // A query replaces the rectangle with the text's box and returns before a Painter is made, so
    // nothing is drawn.
    if (flags & DT_QUERYEXTENT) {
        *rect = RECTL{x, base - f->descent, x + line.width, base + f->ascent};
        return static_cast<LONG>(line.consumed);
    }
    Painter pt(*ps);
    if (flags & DT_ERASERECT) pt.fill(*rect, c.back);
    draw_line(pt, *ps, *f, line, x, base, *rect, c, flags);
    return static_cast<LONG>(line.consumed);
}

LONG gpi_draw_text_block(HPS hps, LONG count, PCSZ text, RECTL* rect, LONG clr_fore, LONG clr_back, ULONG flags) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !rect) return 0;
    if (!text) text = "";
    size_t n = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    Colours c;
    if (!text_colours(*ps, clr_fore, clr_back, flags, &c)) return 0;
    auto f = current_font(*ps);
    std::vector<Line> lines;
    // The lines.empty() test makes an empty text yield one empty line. A final line end adds no
    // further line: "a\n" is one line.
    for (size_t at = 0; at < n || lines.empty();) {
        Line l = layout_line(*f, text + at, n - at, rect->xRight - rect->xLeft, flags | DT_WORDBREAK);
        // Forces progress, since a line that consumed nothing would repeat forever.
        if (l.consumed == 0 && at < n) l.consumed = 1;
        at += l.consumed;
        lines.push_back(std::move(l));
        if (at >= n) break;
    }
    // All lines are laid out before any is drawn, because vertical centring and bottom alignment
    // depend on their number.
    LONG nl = static_cast<LONG>(lines.size());
    if (flags & DT_QUERYEXTENT) {
        // Starts as the first line's box and grows to take in the others. The caller's rectangle
        // is still needed for alignment in the loop, so it is overwritten only afterwards.
        RECTL box{0, 0, 0, 0};
        for (LONG i = 0; i < nl; ++i) {
            LONG x = aligned_x(*rect, lines[i].width, flags), b = baseline_for(*rect, *f, flags, nl, i);
            RECTL r{x, b - f->descent, x + lines[i].width, b + f->ascent};
            if (i == 0) box = r;
            box.xLeft = std::min(box.xLeft, r.xLeft);
            box.xRight = std::max(box.xRight, r.xRight);
            box.yBottom = std::min(box.yBottom, r.yBottom);
            box.yTop = std::max(box.yTop, r.yTop);
        }
        *rect = box;
        return nl;
    }
    Painter pt(*ps);
    if (flags & DT_ERASERECT) pt.fill(*rect, c.back);
    for (LONG i = 0; i < nl; ++i)
        draw_line(pt, *ps, *f, lines[i], aligned_x(*rect, lines[i].width, flags), baseline_for(*rect, *f, flags, nl, i),
                  *rect, c, flags);
    // The result is the number of lines, not of characters as in WinDrawText.
    return nl;
}
