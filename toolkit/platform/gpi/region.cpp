// Region objects: Regions behind handles, for clipping and for invalidation.
#include "toolkit/platform/gpi/gpi_internal.h"

using namespace gpi;

namespace {

// The table is made on first use and never deleted, so it stays usable while other static objects
// are being destroyed.
HandleTable<Region>& regions() {
    static auto* t = new HandleTable<Region>(0x85000000u);
    return *t;
}

LONG complexity(const Region& g) {
    if (g.empty()) return RGN_NULL;
    return g.rects().size() == 1 ? RGN_RECT : RGN_COMPLEX;
}

}  // namespace

HRGN GpiCreateRegion(HPS, LONG count, const RECTL* rects) {
    if (count < 0 || (count > 0 && !rects)) return 0;
    auto g = std::make_unique<Region>();
    // Rectangles are united one at a time, so they may overlap. A count of zero gives a valid,
    // empty region.
    for (LONG i = 0; i < count; ++i) g->unite(rects[i]);
    return regions().add(std::move(g));
}

BOOL GpiDestroyRegion(HPS, HRGN hrgn) { return regions().take(hrgn) ? TRUE : FALSE; }

BOOL GpiSetRegion(HPS, HRGN hrgn, LONG count, const RECTL* rects) {
    Region* g = regions().get(hrgn);
    if (!g || count < 0 || (count > 0 && !rects)) return FALSE;
    // The arguments are checked before clearing, so a refused call keeps the old contents.
    g->clear();
    for (LONG i = 0; i < count; ++i) g->unite(rects[i]);
    return TRUE;
}

LONG GpiCombineRegion(HPS, HRGN dest, HRGN src1, HRGN src2, LONG mode) {
    Region* d = regions().get(dest);
    Region* a = regions().get(src1);
    Region* b = mode == CRGN_COPY ? nullptr : regions().get(src2);
    if (!d || !a || (mode != CRGN_COPY && !b)) return RGN_ERROR;
    // The result is built in a copy, so dest may also be one of the sources, and an unknown mode
    // leaves it unchanged.
    Region r = *a;
    switch (mode) {
        case CRGN_COPY: break;
        case CRGN_OR: r.unite(*b); break;
        case CRGN_AND: r.intersect(*b); break;
        case CRGN_DIFF: r.subtract(*b); break;
        case CRGN_XOR: {
            // Exclusive or is the union less the overlap: spans 0-4 and 2-6 unite to 0-6, lose
            // 2-4, and leave 0-2 and 4-6.
            Region both = *a;
            both.intersect(*b);
            r.unite(*b);
            r.subtract(both);
            break;
        }
        default: return RGN_ERROR;
    }
    *d = std::move(r);
    return complexity(*d);
}

LONG GpiQueryRegionBox(HPS, HRGN hrgn, RECTL* box) {
    Region* g = regions().get(hrgn);
    if (!g || !box) return RGN_ERROR;
    *box = g->bounds();
    return complexity(*g);
}

// The pointer is borrowed from the table; do not keep it past GpiDestroyRegion.
const Region* gpi_region(HRGN hrgn) { return regions().get(hrgn); }
