// Regions as lists of disjoint rectangles. Every operation keeps them disjoint; a merge pass
// joins neighbours with a common edge so that lists stay short for the usual window shapes.
#include "display/region.h"

#include <algorithm>

RECTL rect_intersection(const RECTL& a, const RECTL& b) {
    RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
            std::min(a.yTop, b.yTop)};
    if (rect_empty(r)) return RECTL{0, 0, 0, 0};
    return r;
}

namespace {

// Appends the parts of `a` that lie outside `b` (at most four).
void subtract_rect(const RECTL& a, const RECTL& b, std::vector<RECTL>& out) {
    RECTL i = rect_intersection(a, b);
    if (rect_empty(i)) {
        out.push_back(a);
        return;
    }
    if (a.yTop > i.yTop) out.push_back(RECTL{a.xLeft, i.yTop, a.xRight, a.yTop});
    if (i.yBottom > a.yBottom) out.push_back(RECTL{a.xLeft, a.yBottom, a.xRight, i.yBottom});
    if (i.xLeft > a.xLeft) out.push_back(RECTL{a.xLeft, i.yBottom, i.xLeft, i.yTop});
    if (a.xRight > i.xRight) out.push_back(RECTL{i.xRight, i.yBottom, a.xRight, i.yTop});
}

}  // namespace

Region::Region(const RECTL& r) {
    if (!rect_empty(r)) rects_.push_back(r);
}

Region Region::from_rects(const std::vector<RECTL>& rects) {
    Region g;
    for (const RECTL& r : rects) g.unite(r);
    return g;
}

RECTL Region::bounds() const {
    if (rects_.empty()) return RECTL{0, 0, 0, 0};
    RECTL b = rects_.front();
    for (const RECTL& r : rects_) {
        b.xLeft = std::min(b.xLeft, r.xLeft);
        b.yBottom = std::min(b.yBottom, r.yBottom);
        b.xRight = std::max(b.xRight, r.xRight);
        b.yTop = std::max(b.yTop, r.yTop);
    }
    return b;
}

bool Region::contains(LONG x, LONG y) const {
    for (const RECTL& r : rects_)
        if (x >= r.xLeft && x < r.xRight && y >= r.yBottom && y < r.yTop) return true;
    return false;
}

bool Region::intersects(const RECTL& q) const {
    for (const RECTL& r : rects_)
        if (!rect_empty(rect_intersection(r, q))) return true;
    return false;
}

long long Region::area() const {
    long long a = 0;
    for (const RECTL& r : rects_) a += static_cast<long long>(r.xRight - r.xLeft) * (r.yTop - r.yBottom);
    return a;
}

Region& Region::unite(const RECTL& r) {
    if (rect_empty(r)) return *this;
    // Only the part of r not yet covered is added, which keeps the list disjoint.
    std::vector<RECTL> pieces{r}, next;
    for (const RECTL& have : rects_) {
        next.clear();
        for (const RECTL& p : pieces) subtract_rect(p, have, next);
        pieces.swap(next);
        if (pieces.empty()) return *this;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
    coalesce();
    return *this;
}

Region& Region::unite(const Region& o) {
    for (const RECTL& r : o.rects_) unite(r);
    return *this;
}

Region& Region::subtract(const RECTL& r) {
    if (rect_empty(r) || rects_.empty()) return *this;
    std::vector<RECTL> out;
    out.reserve(rects_.size() + 4);
    for (const RECTL& have : rects_) subtract_rect(have, r, out);
    rects_.swap(out);
    coalesce();
    return *this;
}

Region& Region::subtract(const Region& o) {
    for (const RECTL& r : o.rects_) {
        if (rects_.empty()) break;
        subtract(r);
    }
    return *this;
}

Region& Region::intersect(const RECTL& q) {
    std::vector<RECTL> out;
    for (const RECTL& r : rects_) {
        RECTL i = rect_intersection(r, q);
        if (!rect_empty(i)) out.push_back(i);
    }
    rects_.swap(out);
    return *this;
}

Region& Region::intersect(const Region& o) {
    // Pieces of two disjoint lists intersected pairwise are disjoint as well.
    std::vector<RECTL> out;
    for (const RECTL& a : rects_)
        for (const RECTL& b : o.rects_) {
            RECTL i = rect_intersection(a, b);
            if (!rect_empty(i)) out.push_back(i);
        }
    rects_.swap(out);
    coalesce();
    return *this;
}

Region& Region::offset(LONG dx, LONG dy) {
    for (RECTL& r : rects_) {
        r.xLeft += dx;
        r.xRight += dx;
        r.yBottom += dy;
        r.yTop += dy;
    }
    return *this;
}

bool Region::same_pixels(const Region& o) const {
    if (area() != o.area()) return false;
    Region d = *this;
    d.subtract(o);
    return d.empty();
}

void Region::coalesce() {
    if (rects_.size() < 2) return;
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < rects_.size(); ++i) {
            for (size_t j = i + 1; j < rects_.size(); ++j) {
                RECTL& a = rects_[i];
                const RECTL& b = rects_[j];
                bool joined = false;
                if (a.yBottom == b.yBottom && a.yTop == b.yTop && (a.xRight == b.xLeft || b.xRight == a.xLeft)) {
                    a.xLeft = std::min(a.xLeft, b.xLeft);
                    a.xRight = std::max(a.xRight, b.xRight);
                    joined = true;
                } else if (a.xLeft == b.xLeft && a.xRight == b.xRight &&
                           (a.yTop == b.yBottom || b.yTop == a.yBottom)) {
                    a.yBottom = std::min(a.yBottom, b.yBottom);
                    a.yTop = std::max(a.yTop, b.yTop);
                    joined = true;
                }
                if (joined) {
                    rects_[j] = rects_.back();
                    rects_.pop_back();
                    merged = true;
                    --j;
                }
            }
        }
    }
}
