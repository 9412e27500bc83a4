// Fonts and text on presentation spaces: logical fonts, the character box, metrics,
// strings and their boxes.
#include <algorithm>
#include <cstring>

#include "toolkit/platform/gpi/font.h"
#include "toolkit/platform/gpi/gpi_internal.h"

using namespace gpi;

namespace gpi {

// Builds a font request in layers: the font named by lMatch, then the face name, bold and italic
// of the logical font, then the size. A positive charbox.cy decides the size; it is 16.16 fixed
// point and rounded, so 0xC8000 (12.5) gives 13 pixels. Otherwise a font without a match takes six
// sevenths of lMaxBaselineExt, 14 giving 12. With no logical font selected, the name held by the
// presentation space is used.
std::shared_ptr<FontInstance> current_font(PresentationSpace& ps) {
    if (ps.charset != LCID_DEFAULT) {
        auto it = ps.logfonts.find(ps.charset);
        if (it != ps.logfonts.end()) {
            const FATTRS& fa = it->second;
            FontRequest req;
            std::shared_ptr<FontInstance> matched = fa.lMatch > 0 ? font_by_match(fa.lMatch) : nullptr;
            if (matched) req = matched->request;
            // One byte longer than the field and zeroed, so a name that fills all FACESIZE bytes
            // still ends in a terminator.
            char face[FACESIZE + 1] = {};
            std::memcpy(face, fa.szFacename, FACESIZE);
            if (face[0]) req.face = face;
            // The flags only add bold or italic; a matched font that already has them keeps them.
            if (fa.fsSelection & FATTR_SEL_BOLD) req.bold = true;
            if (fa.fsSelection & FATTR_SEL_ITALIC) req.italic = true;
            // The character box sizes outline fonts; without one the requested height or the
            // matched font's size holds.
            if (ps.charbox.cy > 0) req.em_px = std::max(1, (ps.charbox.cy + 0x8000) >> 16);
            else if (fa.lMaxBaselineExt > 0 && !matched) req.em_px = std::max(1, static_cast<int>(fa.lMaxBaselineExt * 6 / 7));
            return font_for(req);
        }
    }
    FontRequest req;
    // A name that cannot be parsed falls back to the built-in default, so there is a request to
    // look up either way.
    if (!parse_font_name(ps.font_name.c_str(), &req)) parse_font_name("9.WarpSans", &req);
    return font_for(req);
}

// Draws with y growing upwards from the baseline and returns the total advance. Clipping and
// halftoning drop single pixels without affecting the pen, so the result is the same for hidden
// text.
LONG draw_string(Painter& pt, FontInstance& f, LONG x, LONG baseline, const char* s, size_t len, const TextStyle& st) {
    LONG pen = x;
    // The clip rectangle is half open: its left and bottom edges are inside, its right and top
    // edges outside. Halftone drops pixels where x + y is odd, counted in drawing coordinates
    // rather than per glyph, so the pattern runs on across characters.
    auto inside = [&](LONG px, LONG py) {
        if (st.clip && (px < st.clip->xLeft || px >= st.clip->xRight || py < st.clip->yBottom || py >= st.clip->yTop))
            return false;
        return !(st.halftone && ((px + py) & 1));
    };
    auto hline = [&](LONG x0, LONG x1, LONG y) {
        for (LONG px = x0; px < x1; ++px)
            if (inside(px, y)) pt.pixel(px, y, st.rgb);
    };
    for (size_t i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        const Glyph& g = f.glyph(c);
        for (int r = 0; r < g.height; ++r) {
            // Glyph rows run top first while y grows upwards: with a baseline of 20 and g.top of
            // 9, row 0 lands on y = 28 and row 1 on 27.
            LONG py = baseline + g.top - 1 - r;
            for (int col = 0; col < g.width; ++col) {
                unsigned cov = g.coverage[static_cast<size_t>(r) * g.width + col];
                if (!cov) continue;
                LONG px = pen + g.left + col;
                if (inside(px, py)) pt.blend(px, py, st.rgb, cov);
            }
        }
        // The mnemonic is an index into s. The comparison is signed, so -1 matches no character.
        if (static_cast<long>(i) == st.mnemonic)
            for (int t = 0; t < f.underline_size; ++t) hline(pen, pen + g.advance, baseline - f.underline_pos - t);
        pen += g.advance;
    }
    // By now pen is past the last character, so the line runs unbroken under the whole string,
    // spaces included. Underlines thicken downwards, strikeouts upwards.
    for (int t = 0; t < f.underline_size && st.underscore; ++t) hline(x, pen, baseline - f.underline_pos - t);
    for (int t = 0; t < f.strikeout_size && st.strikeout; ++t) hline(x, pen, baseline + f.strikeout_pos + t);
    return pen - x;
}

}  // namespace gpi

LONG GpiCreateLogFont(HPS hps, const char*, LONG lcid, const FATTRS* attrs) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !attrs || lcid < 1 || lcid > 254) return GPI_ERROR;
    FATTRS fa{};
    // Copies no more than the caller's record length and no more than our structure. A shorter
    // record leaves the remaining fields zero, and a length of zero is taken as a full record.
    std::memcpy(&fa, attrs, std::min<size_t>(sizeof fa, attrs->usRecordLength ? attrs->usRecordLength : sizeof fa));
    // An id already in use is silently given the new font.
    ps->logfonts[lcid] = fa;
    // Every name maps onto one of our faces; it is a match when fontconfig found a file for it.
    FontRequest req;
    char face[FACESIZE + 1] = {};
    std::memcpy(face, fa.szFacename, FACESIZE);
    if (face[0]) req.face = face;
    // The font is stored whatever the outcome; the return value only reports on the face name,
    // without size, bold or italic.
    return font_for(req)->file.empty() ? FONT_DEFAULT : FONT_MATCH;
}

BOOL GpiDeleteSetId(HPS hps, LONG lcid) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !ps->logfonts.erase(lcid)) return FALSE;
    // Deleting the selected font selects the default, so charset does not keep an id that has
    // gone.
    if (ps->charset == lcid) ps->charset = LCID_DEFAULT;
    return TRUE;
}

BOOL GpiSetCharSet(HPS hps, LONG lcid) {
    PresentationSpace* ps = spaces().get(hps);
    // Only the default or an id made by GpiCreateLogFont can be selected; a refused call keeps the
    // current selection.
    if (!ps || (lcid != LCID_DEFAULT && !ps->logfonts.count(lcid))) return FALSE;
    ps->charset = lcid;
    return TRUE;
}

LONG GpiQueryCharSet(HPS hps) {
    PresentationSpace* ps = spaces().get(hps);
    return ps ? ps->charset : GPI_ALTERROR;
}

BOOL GpiSetCharBox(HPS hps, const SIZEF* box) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !box) return FALSE;
    ps->charbox = *box;
    return TRUE;
}

BOOL GpiQueryCharBox(HPS hps, SIZEF* box) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !box) return FALSE;
    // A height that is not positive counts as no box, as in current_font. The answer is then a
    // square of the font's em size in 16.16 fixed point: 12 pixels gives 786432 for both sides.
    if (ps->charbox.cy > 0) {
        *box = ps->charbox;
    } else {
        auto f = current_font(*ps);
        *box = SIZEF{f->request.em_px << 16, f->request.em_px << 16};
    }
    return TRUE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG length, FONTMETRICS* out) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !out || length < 0) return FALSE;
    auto f = current_font(*ps);
    // The metrics are gathered in a zeroed local and cut to the caller's length at the end, so a
    // caller with a shorter structure gets the leading fields and nothing past its buffer is
    // written.
    FONTMETRICS m{};
    // Copying one byte less than FACESIZE into the zeroed field keeps a terminator after a long
    // name.
    std::strncpy(m.szFamilyname, f->request.face.c_str(), FACESIZE - 1);
    std::strncpy(m.szFacename, f->request.face.c_str(), FACESIZE - 1);
    m.usCodePage = 850;
    m.lEmHeight = f->request.em_px;
    m.lXHeight = f->x_height;
    m.lMaxAscender = f->ascent;
    m.lMaxDescender = f->descent;
    m.lLowerCaseAscent = f->ascent;
    m.lLowerCaseDescent = f->descent;
    // The part of the line height beyond the em: ascent 12, descent 3 and em 13 give 2. It is held
    // at zero when the em is the larger.
    m.lInternalLeading = std::max(0, f->ascent + f->descent - f->request.em_px);
    m.lExternalLeading = f->external_leading;
    m.lAveCharWidth = f->ave_width;
    m.lMaxCharInc = f->max_advance;
    m.lEmInc = f->request.em_px;
    m.lMaxBaselineExt = f->ascent + f->descent;
    m.usWeightClass = f->request.bold ? 7 : 5;
    m.usWidthClass = 5;
    m.sXDeviceRes = 96;
    m.sYDeviceRes = 96;
    m.sFirstChar = 32;
    m.sLastChar = 255;
    // Counted from sFirstChar, so '?' (63) is stored as 31, and the break character 0 below is the
    // space.
    m.sDefaultChar = '?' - 32;
    m.sBreakChar = 0;
    // In tenths of a point at 96 dots per inch: 16 pixels give 16 * 720 / 96 = 120, or 12 points.
    m.sNominalPointSize = static_cast<SHORT>(f->request.em_px * 720 / 96);
    m.sMinimumPointSize = 10;
    m.sMaximumPointSize = 7200;
    m.fsType = f->monospaced ? FM_TYPE_FIXED : 0;
    m.fsDefn = f->file.empty() ? 0 : FM_DEFN_OUTLINE;
    m.lUnderscoreSize = f->underline_size;
    m.lUnderscorePosition = f->underline_pos;
    m.lStrikeoutSize = f->strikeout_size;
    m.lStrikeoutPosition = f->strikeout_pos;
    m.lMatch = f->match;
    std::memcpy(out, &m, std::min<size_t>(sizeof m, static_cast<size_t>(length)));
    return TRUE;
}

namespace {

// Underscore and strikeout are not part of a FontRequest; they are read from the selected logical
// font and drawn as lines by draw_string. Both stay false for the default font.
bool char_flags(const PresentationSpace& ps, bool* under, bool* strike) {
    *under = *strike = false;
    if (ps.charset == LCID_DEFAULT) return true;
    auto it = ps.logfonts.find(ps.charset);
    if (it == ps.logfonts.end()) return true;
    *under = it->second.fsSelection & FATTR_SEL_UNDERSCORE;
    *strike = it->second.fsSelection & FATTR_SEL_STRIKEOUT;
    return true;
}

}  // namespace

LONG GpiCharStringAt(HPS hps, const POINTL* start, LONG count, PCSZ text) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !start || count < 0 || (count > 0 && !text)) return GPI_ERROR;
    auto f = current_font(*ps);
    LONG width = f->text_width(text, static_cast<size_t>(count));
    std::uint32_t fore, back;
    resolve_color(*ps, ps->color[PRIM_CHAR], false, &fore);
    {
        Painter pt(*ps);
        // The background goes down before the glyphs, from descent below the baseline to ascent
        // above it. The colour is looked up only for overpaint, and nothing is filled if it cannot
        // be resolved.
        if (ps->backmix[PRIM_CHAR] == BM_OVERPAINT && resolve_color(*ps, ps->back[PRIM_CHAR], true, &back))
            pt.fill(RECTL{start->x, start->y - f->descent, start->x + width, start->y + f->ascent}, back);
        TextStyle st;
        st.rgb = fore;
        char_flags(*ps, &st.underscore, &st.strikeout);
        draw_string(pt, *f, start->x, start->y, text, static_cast<size_t>(count), st);
    }
    // The current position moves to the end of the string, so successive GpiCharString calls
    // continue on the same baseline.
    ps->pos = POINTL{start->x + width, start->y};
    return GPI_OK;
}

LONG GpiCharString(HPS hps, LONG count, PCSZ text) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps) return GPI_ERROR;
    POINTL at = ps->pos;
    return GpiCharStringAt(hps, &at, count, text);
}

BOOL GpiQueryTextBox(HPS hps, LONG count, PCSZ text, LONG npoints, POINTL* points) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || count < 0 || (count > 0 && !text) || npoints < 0 || (npoints > 0 && !points)) return FALSE;
    auto f = current_font(*ps);
    LONG w = f->text_width(text, static_cast<size_t>(count));
    // Points are relative to a string starting at (0, 0) on the baseline: top left, bottom left,
    // top right, bottom right, then where the next string would start. A caller asking for fewer
    // gets the first ones.
    const POINTL box[TXTBOX_COUNT] = {{0, f->ascent}, {0, -f->descent}, {w, f->ascent}, {w, -f->descent}, {w, 0}};
    for (LONG i = 0; i < npoints && i < TXTBOX_COUNT; ++i) points[i] = box[i];
    return TRUE;
}

// Measures without a presentation space, from the font name alone, with the same fallback font as
// current_font. A negative count means the text runs to its terminator.
BOOL gpi_text_extent(PCSZ font_name_size, PCSZ text, LONG count, LONG* cx, LONG* cy) {
    FontRequest req;
    if (!font_name_size || !parse_font_name(font_name_size, &req)) parse_font_name("9.WarpSans", &req);
    auto f = font_for(req);
    if (!text) text = "";
    size_t n = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    if (cx) *cx = f->text_width(text, n);
    if (cy) *cy = f->ascent + f->descent;
    return TRUE;
}
