// A set of pixels described as disjoint rectangles, in the window system's coordinates
// (origin bottom left, right and top exclusive). Visible regions, update regions and the
// clip of every presentation space are Regions. The rectangles come in bands, bottom to top
// and left to right within a band, so the same pixels always give the same list.
#pragma once
#include <vector>

#include "toolkit/platform/types.h"

class Region {
public:
    Region() = default;
    explicit Region(const RECTL& r);
    static Region from_rects(const std::vector<RECTL>& rects);  // may overlap; made disjoint

    bool empty() const { return rects_.empty(); }
    const std::vector<RECTL>& rects() const { return rects_; }
    RECTL bounds() const;  // all zero when empty
    bool contains(LONG x, LONG y) const;
    bool intersects(const RECTL& r) const;
    long long area() const;  // number of pixels covered

    Region& unite(const RECTL& r);
    Region& unite(const Region& o);
    Region& subtract(const RECTL& r);
    Region& subtract(const Region& o);
    Region& subtract(const std::vector<RECTL>& rects);  // all of them at once; may overlap
    Region& intersect(const RECTL& r);
    Region& intersect(const Region& o);
    Region& offset(LONG dx, LONG dy);
    void clear() { rects_.clear(); }

    // Same pixels, whatever the rectangles.
    bool same_pixels(const Region& o) const;

private:
    std::vector<RECTL> rects_;
};

// Rectangle helpers shared by the graphics code.
inline bool rect_empty(const RECTL& r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }
RECTL rect_intersection(const RECTL& a, const RECTL& b);  // empty result is normalised to zeros
