// The window system's own drawing helpers on a presentation space: filled rectangles,
// borders and bitmaps. (Text is in win_text.cpp.)
#include <algorithm>

#include "toolkit/platform/gpi/gpi_internal.h"

using namespace gpi;

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color) {
    PresentationSpace* ps = spaces().get(hps);
    std::uint32_t rgb;
    // The tests run left to right, so ps is known to be valid before it is dereferenced for the
    // colour.
    if (!ps || !rect || !resolve_color(*ps, color, true, &rgb)) return FALSE;
    Painter pt(*ps);
    pt.fill(*rect, rgb);
    return TRUE;
}

BOOL WinDrawBorder(HPS hps, const RECTL* rect, LONG cx, LONG cy, LONG clr_fore, LONG clr_back, ULONG flags) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !rect || cx < 0 || cy < 0) return FALSE;
    std::uint32_t fore, back;
    // With this flag the colours passed in are ignored in favour of the area attributes of the
    // presentation space.
    if (flags & DB_AREAATTRS) {
        clr_fore = ps->color[PRIM_AREA];
        clr_back = ps->back[PRIM_AREA];
    }
    if (!resolve_color(*ps, clr_fore, false, &fore) || !resolve_color(*ps, clr_back, true, &back)) return FALSE;
    const RECTL& r = *rect;
    LONG w = r.xRight - r.xLeft, h = r.yTop - r.yBottom;
    // An empty or inverted rectangle is a success with nothing to draw, though its colours must
    // still resolve.
    if (w <= 0 || h <= 0) return TRUE;
    // Each edge is held to half the side, rounded up, so it cannot reach past the opposite edge: a
    // width of 5 allows at most 3.
    cx = std::min(cx, (w + 1) / 2);
    cy = std::min(cy, (h + 1) / 2);
    LONG mix = FM_OVERPAINT;
    switch (flags & DB_ROP) {
        case DB_PATINVERT: mix = FM_XOR; break;
        case DB_DESTINVERT: mix = FM_INVERT; break;
        // FM_DEFAULT is turned into overpaint here, the mix also used when no other raster
        // operation is chosen.
        case DB_AREAMIXMODE: mix = ps->mix[PRIM_AREA] == FM_DEFAULT ? FM_OVERPAINT : ps->mix[PRIM_AREA]; break;
        default: break;
    }
    Painter pt(*ps);
    // The interior stops where the border begins, so under an XOR or invert mix the border is not
    // altered by this fill as well.
    if (flags & DB_INTERIOR) pt.fill(RECTL{r.xLeft + cx, r.yBottom + cy, r.xRight - cx, r.yTop - cy}, back, mix);
    if (flags & DB_DLGBORDER) {
        // A raised edge: light on the top and left, the border colour elsewhere.
        pt.fill(RECTL{r.xLeft, r.yBottom, r.xRight, r.yBottom + cy}, fore, mix);
        // Starts above the bottom strip, and the top strip below stops short of this one. Each
        // corner thus belongs to one strip, which matters because a second XOR or invert would
        // undo the first.
        pt.fill(RECTL{r.xRight - cx, r.yBottom + cy, r.xRight, r.yTop}, fore, mix);
        pt.fill(RECTL{r.xLeft, r.yTop - cy, r.xRight - cx, r.yTop}, 0xFFFFFF, mix);
        pt.fill(RECTL{r.xLeft, r.yBottom + cy, r.xLeft + cx, r.yTop - cy}, 0xFFFFFF, mix);
        return TRUE;
    }
    // The bottom and top strips take the corners; the two sides fill only the height between them.
    pt.fill(RECTL{r.xLeft, r.yBottom, r.xRight, r.yBottom + cy}, fore, mix);
    pt.fill(RECTL{r.xLeft, r.yTop - cy, r.xRight, r.yTop}, fore, mix);
    pt.fill(RECTL{r.xLeft, r.yBottom + cy, r.xLeft + cx, r.yTop - cy}, fore, mix);
    pt.fill(RECTL{r.xRight - cx, r.yBottom + cy, r.xRight, r.yTop - cy}, fore, mix);
    return TRUE;
}

BOOL WinDrawBitmap(HPS hps, HBITMAP hbm, const RECTL* src, const void* dst, LONG clr_fore, LONG clr_back,
                   ULONG flags) {
    PresentationSpace* ps = spaces().get(hps);
    Bitmap* bm = bitmaps().get(hbm);
    if (!ps || !bm || !dst) return FALSE;
    RECTL s = src ? *src : RECTL{0, 0, bm->cx, bm->cy};
    Pixels px = bitmap_pixels(*bm, &s);
    RECTL t;
    // The flag decides how dst is read: a RECTL when stretching, otherwise a POINTL giving the
    // lower left corner. The caller must pass the matching type. Unstretched, the target size
    // comes from the pixels fetched, not from src.
    if (flags & DBM_STRETCH) {
        t = *static_cast<const RECTL*>(dst);
    } else {
        const POINTL* p = static_cast<const POINTL*>(dst);
        t = RECTL{p->x, p->y, p->x + px.w, p->y + px.h};
    }
    if (bm->bitcount == 1) {
        // Monochrome bitmaps take the given colours: set bits foreground, clear ones background.
        std::uint32_t fore, back;
        if (flags & DBM_IMAGEATTRS) clr_fore = ps->color[PRIM_IMAGE], clr_back = ps->back[PRIM_IMAGE];
        // An unresolved colour ends the call before anything is drawn. Bitmaps of other depths
        // skip this and ignore both colours.
        if (!resolve_color(*ps, clr_fore, false, &fore) || !resolve_color(*ps, clr_back, true, &back)) return FALSE;
        for (auto& v : px.px) v = v ? fore : back;
    }
    BlitOptions o;
    if (flags & DBM_INVERT) o.rop = ROP_NOTSRCCOPY;
    // The pattern is laid over the fetched pixels before put_pixels fits them to the target, so it
    // counts bitmap pixels, not target ones.
    if (flags & DBM_HALFTONE) {
        // Every other pixel, in a checkerboard, as the system greys out pictures.
        for (LONG y = 0; y < px.h; ++y)
            for (LONG x = 0; x < px.w; ++x)
                if ((x + y) & 1) px.valid[static_cast<size_t>(y) * px.w + x] = false;
    }
    put_pixels(*ps, px, t, o);
    return TRUE;
}
