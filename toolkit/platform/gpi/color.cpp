// Colours of a presentation space: the logical colour table (index mode) or direct RGB,
// and the colour and mix attributes of each primitive.
#include <cstring>

#include "toolkit/platform/gpi/gpi_internal.h"

namespace {

// RGB of the default table, indexes 0 to 15.
constexpr LONG kDefaultTable[16] = {
    0xFFFFFF,  // background
    0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00,
    0x000000,  // neutral
    0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000,
    0xCCCCCC,  // pale grey
};

}  // namespace

// Uses the built-in table, not that of a presentation space. A result of -1 means there is no such
// colour.
LONG gpi_default_palette_rgb(LONG clr) {
    if (clr == CLR_WHITE) return 0xFFFFFF;
    if (clr == CLR_BLACK) return 0x000000;
    if (clr >= 0 && clr < 16) return kDefaultTable[clr];
    return -1;
}

namespace gpi {

// Returns to index mode and drops entries a program added beyond index 15.
void reset_color_table(PresentationSpace& ps) {
    ps.rgb_mode = false;
    ps.table.assign(kDefaultTable, kDefaultTable + 16);
}

// The special negative colours are accepted in both modes. Otherwise RGB mode takes any 24-bit
// value, and index mode only an index whose entry is defined; -1 marks a gap in the table.
bool valid_color(const PresentationSpace& ps, LONG c) {
    if (c >= CLR_FALSE && c <= CLR_BLACK) return true;
    if (ps.rgb_mode) return c >= 0 && c <= 0xFFFFFF;
    return c >= 0 && c < static_cast<LONG>(ps.table.size()) && ps.table[c] >= 0;
}

// Turns a colour attribute into 24-bit RGB. On failure *rgb is left untouched, so a caller that
// ignores the result must have set it beforehand.
bool resolve_color(const PresentationSpace& ps, LONG c, bool background, std::uint32_t* rgb) {
    LONG v;
    switch (c) {
        case CLR_WHITE: case CLR_TRUE: v = 0xFFFFFF; break;
        case CLR_BLACK: case CLR_FALSE: v = 0x000000; break;
        case CLR_DEFAULT:
            // CLR_DEFAULT depends on its role: in index mode it follows the table's background or
            // neutral entry, even if a program has changed them, and in RGB mode it is white or
            // black.
            v = background ? (ps.rgb_mode ? 0xFFFFFF : ps.table[CLR_BACKGROUND])
                           : (ps.rgb_mode ? 0x000000 : ps.table[CLR_NEUTRAL]);
            break;
        default:
            if (!valid_color(ps, c)) return false;
            v = ps.rgb_mode ? c : ps.table[c];
    }
    *rgb = static_cast<std::uint32_t>(v) & 0xFFFFFFu;
    return true;
}

}  // namespace gpi

using namespace gpi;

BOOL GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count, const LONG* table) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || count < 0 || (count > 0 && !table)) return FALSE;
    if (options & LCOL_RESET) reset_color_table(*ps);
    switch (format) {
        case LCOLF_DEFAULT:
            reset_color_table(*ps);
            return TRUE;
        // The table is kept, so a later switch to index mode finds the old entries unless a reset
        // is asked for.
        case LCOLF_RGB:
            ps->rgb_mode = true;
            return TRUE;
        case LCOLF_CONSECRGB:
            if (start < 0 || start + count > 256) return FALSE;
            ps->rgb_mode = false;
            // Growth fills with -1, so skipped indexes stay undefined: starting at 20 with 3
            // colours on a 16-entry table gives 23 entries, with 16 to 19 undefined.
            if (static_cast<LONG>(ps->table.size()) < start + count) ps->table.resize(start + count, -1);
            for (LONG i = 0; i < count; ++i) ps->table[start + i] = table[i] & 0xFFFFFF;
            return TRUE;
        case LCOLF_INDRGB:
            // count is the number of LONGs, not of pairs; each pair is an index followed by its
            // RGB value.
            if (count % 2) return FALSE;
            ps->rgb_mode = false;
            for (LONG i = 0; i < count; i += 2) {
                LONG idx = table[i];
                if (idx < 0 || idx > 255) return FALSE;
                if (static_cast<LONG>(ps->table.size()) <= idx) ps->table.resize(idx + 1, -1);
                ps->table[idx] = table[i + 1] & 0xFFFFFF;
            }
            return TRUE;
        default:
            return FALSE;
    }
}

// In RGB mode a colour is its own index. In index mode the smallest squared distance wins and ties
// keep the lower index: with the default table, 0xFE0000 gives 2, the entry 0xFF0000.
LONG GpiQueryColorIndex(HPS hps, ULONG, LONG rgb) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps) return GPI_ALTERROR;
    if (ps->rgb_mode) return rgb & 0xFFFFFF;
    // The nearest defined entry.
    LONG best = 0;
    long bestd = -1;
    for (size_t i = 0; i < ps->table.size(); ++i) {
        LONG t = ps->table[i];
        // Undefined entries must be skipped, as the bits of -1 would otherwise count as white.
        if (t < 0) continue;
        long dr = ((t >> 16) & 255) - ((rgb >> 16) & 255), dg = ((t >> 8) & 255) - ((rgb >> 8) & 255),
             db = (t & 255) - (rgb & 255);
        long d = dr * dr + dg * dg + db * db;
        if (bestd < 0 || d < bestd) bestd = d, best = static_cast<LONG>(i);
    }
    return best;
}

// Resolves as a foreground colour, so CLR_DEFAULT gives the neutral colour rather than the
// background.
LONG GpiQueryRGBColor(HPS hps, ULONG, LONG color) {
    PresentationSpace* ps = spaces().get(hps);
    std::uint32_t rgb;
    if (!ps || !resolve_color(*ps, color, false, &rgb)) return GPI_ALTERROR;
    return static_cast<LONG>(rgb);
}

namespace {

// Gives one attribute the same value for every primitive. The field is passed as a pointer to an
// array member, from which N is deduced; element 0 is skipped because primitives are numbered from
// 1. Colours are checked against the space's current mode and table.
template <size_t N>
BOOL set_each(HPS hps, LONG (PresentationSpace::*field)[N], LONG value, bool is_color) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps) return FALSE;
    if (is_color && !valid_color(*ps, value)) return FALSE;
    for (size_t i = 1; i < N; ++i) (ps->*field)[i] = value;
    return TRUE;
}

}  // namespace

BOOL GpiSetColor(HPS hps, LONG color) { return set_each(hps, &PresentationSpace::color, color, true); }
BOOL GpiSetBackColor(HPS hps, LONG color) { return set_each(hps, &PresentationSpace::back, color, true); }
BOOL GpiSetMix(HPS hps, LONG mix) {
    if (mix < FM_DEFAULT || mix > 17) return FALSE;
    return set_each(hps, &PresentationSpace::mix, mix, false);
}
BOOL GpiSetBackMix(HPS hps, LONG mix) {
    if (mix != BM_DEFAULT && mix != BM_OR && mix != BM_OVERPAINT && mix != BM_LEAVEALONE &&
        mix != BM_SRCTRANSPARENT && mix != BM_DESTTRANSPARENT)
        return FALSE;
    return set_each(hps, &PresentationSpace::backmix, mix, false);
}
// This and the three queries below report the line primitive's value. It stands for the others
// only until GpiSetAttrs gives a primitive a value of its own.
LONG GpiQueryColor(HPS hps) {
    PresentationSpace* ps = spaces().get(hps);
    return ps ? ps->color[PRIM_LINE] : CLR_NOINDEX;
}
LONG GpiQueryBackColor(HPS hps) {
    PresentationSpace* ps = spaces().get(hps);
    return ps ? ps->back[PRIM_LINE] : CLR_NOINDEX;
}
LONG GpiQueryMix(HPS hps) {
    PresentationSpace* ps = spaces().get(hps);
    return ps ? ps->mix[PRIM_LINE] : GPI_ALTERROR;
}
LONG GpiQueryBackMix(HPS hps) {
    PresentationSpace* ps = spaces().get(hps);
    return ps ? ps->backmix[PRIM_LINE] : GPI_ALTERROR;
}

// Every bundle starts with colour, background colour, mix and background mix; the rest of a
// bundle (line width, character cell, ...) is not kept per primitive here.
namespace {
// The common start of the bundles, copied with memcpy so that one piece of code serves each
// primitive.
struct BundleHead {
    LONG lColor;
    LONG lBackColor;
    USHORT usMixMode;
    USHORT usBackMixMode;
};
// A size of 0 marks an unknown primitive. Callers rely on this test before using prim as an index
// into the attribute arrays.
size_t bundle_size(LONG prim) {
    switch (prim) {
        case PRIM_LINE: return sizeof(LINEBUNDLE);
        case PRIM_CHAR: return sizeof(CHARBUNDLE);
        case PRIM_AREA: return sizeof(AREABUNDLE);
        case PRIM_IMAGE: return sizeof(IMAGEBUNDLE);
        case PRIM_MARKER: return sizeof(IMAGEBUNDLE);
        default: return 0;
    }
}
}  // namespace

// Fills the fields chosen by mask and returns the bits of those that hold their default value.
// Mask bits 1, 2, 4 and 8 stand for colour, background colour, mix and background mix.
LONG GpiQueryAttrs(HPS hps, LONG prim, ULONG mask, void* bundle) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !bundle || bundle_size(prim) == 0) return GPI_ALTERROR;
    BundleHead h;
    // Loading the caller's head first keeps the fields that were not asked for unchanged when it
    // is copied back.
    std::memcpy(&h, bundle, sizeof h);
    LONG defaults = 0;
    if (mask & 1) h.lColor = ps->color[prim];
    if (mask & 2) h.lBackColor = ps->back[prim];
    if (mask & 4) h.usMixMode = static_cast<USHORT>(ps->mix[prim]);
    if (mask & 8) h.usBackMixMode = static_cast<USHORT>(ps->backmix[prim]);
    if ((mask & 1) && ps->color[prim] == CLR_DEFAULT) defaults |= 1;
    if ((mask & 2) && ps->back[prim] == CLR_DEFAULT) defaults |= 2;
    if ((mask & 4) && ps->mix[prim] == FM_DEFAULT) defaults |= 4;
    if ((mask & 8) && ps->backmix[prim] == BM_DEFAULT) defaults |= 8;
    // The character cell lies beyond the common head, so this bit needs the caller to supply a
    // whole CHARBUNDLE.
    if (prim == PRIM_CHAR && (mask & 0x20)) {
        CHARBUNDLE cb;
        std::memcpy(&cb, bundle, sizeof cb);
        cb.sizfxCell = ps->charbox;
        std::memcpy(bundle, &cb, sizeof cb);
    }
    std::memcpy(bundle, &h, sizeof h);
    return defaults;
}

// Sets attributes of one primitive. attrs_mask chooses the fields, and defaults_mask says which of
// those take the default instead of the bundle's value. With masks 3 and 2, the colour comes from
// the bundle and the background becomes CLR_DEFAULT. The bundle may be null only if each chosen
// field takes its default.
BOOL GpiSetAttrs(HPS hps, LONG prim, ULONG attrs_mask, ULONG defaults_mask, const void* bundle) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || bundle_size(prim) == 0 || ((attrs_mask & ~defaults_mask) && !bundle)) return FALSE;
    BundleHead h{};
    if (bundle) std::memcpy(&h, bundle, sizeof h);
    auto pick = [&](ULONG bit, LONG value, LONG dflt) { return (defaults_mask & bit) ? dflt : value; };
    // Both colours are checked before the first write, so a refused colour leaves the primitive as
    // it was.
    if ((attrs_mask & 1) && !(defaults_mask & 1) && !valid_color(*ps, h.lColor)) return FALSE;
    if ((attrs_mask & 2) && !(defaults_mask & 2) && !valid_color(*ps, h.lBackColor)) return FALSE;
    if (attrs_mask & 1) ps->color[prim] = pick(1, h.lColor, CLR_DEFAULT);
    if (attrs_mask & 2) ps->back[prim] = pick(2, h.lBackColor, CLR_DEFAULT);
    if (attrs_mask & 4) ps->mix[prim] = pick(4, h.usMixMode, FM_DEFAULT);
    if (attrs_mask & 8) ps->backmix[prim] = pick(8, h.usBackMixMode, BM_DEFAULT);
    return TRUE;
}
