// Regions as y-x bands: the rectangles are sorted bottom to top in bands of equal height,
// left to right within a band, never touching within a band, and two bands that meet with
// the same spans are one band. With that one form every operation is a single sweep over
// both operands, and the same pixels always give the same rectangles.
#include "toolkit/platform/display/region.h"

#include <algorithm>
#include <limits>
#include <cstdint>

RECTL rect_intersection(const RECTL& a, const RECTL& b) {
    RECTL r{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
            std::min(a.yTop, b.yTop)};
    if (rect_empty(r)) return RECTL{0, 0, 0, 0};
    return r;
}

namespace {

constexpr LONG kMinCoord = std::numeric_limits<LONG>::min();
constexpr LONG kMaxCoord = std::numeric_limits<LONG>::max();

struct Span {
    LONG x0, x1;
};

enum class Op { unite, subtract, intersect };

bool keep(Op op, bool in_a, bool in_b) {
    switch (op) {
        case Op::unite: return in_a || in_b;
        case Op::subtract: return in_a && !in_b;
        default: return in_a && in_b;
    }
}

// The end of the band that starts at `i`.
size_t band_end(const std::vector<RECTL>& v, size_t i) {
    size_t j = i + 1;
    while (j < v.size() && v[j].yBottom == v[i].yBottom) ++j;
    return j;
}

// Builds the banded list one band at a time, joining a band to the one below it when they
// meet and have the same spans.
class BandWriter {
public:
    explicit BandWriter(std::vector<RECTL>& out) : out_(out) {}

    void add(LONG y0, LONG y1, const std::vector<Span>& spans) {
        if (spans.empty() || y1 <= y0) return;
        if (last_ < out_.size() && out_[last_].yTop == y0 && out_.size() - last_ == spans.size()) {
            bool same = true;
            for (size_t k = 0; k < spans.size() && same; ++k)
                same = out_[last_ + k].xLeft == spans[k].x0 && out_[last_ + k].xRight == spans[k].x1;
            if (same) {
                for (size_t k = last_; k < out_.size(); ++k) out_[k].yTop = y1;
                return;
            }
        }
        last_ = out_.size();
        for (const Span& s : spans) out_.push_back(RECTL{s.x0, y0, s.x1, y1});
    }

private:
    std::vector<RECTL>& out_;
    size_t last_ = SIZE_MAX;
};

// Combines the spans of two bands (rectangles [a0, a1) and [b0, b1), either range may be
// empty) into `out`, left to right, touching spans joined.
void combine_spans(Op op, const RECTL* a, size_t na, const RECTL* b, size_t nb, std::vector<Span>& out) {
    out.clear();
    size_t i = 0, j = 0;
    LONG x = kMinCoord;
    for (;;) {
        while (i < na && a[i].xRight <= x) ++i;
        while (j < nb && b[j].xRight <= x) ++j;
        if (i >= na && j >= nb) break;
        bool in_a = i < na && a[i].xLeft <= x;
        bool in_b = j < nb && b[j].xLeft <= x;
        LONG next = kMaxCoord;
        if (i < na) next = std::min(next, in_a ? a[i].xRight : a[i].xLeft);
        if (j < nb) next = std::min(next, in_b ? b[j].xRight : b[j].xLeft);
        if (keep(op, in_a, in_b)) {
            if (!out.empty() && out.back().x1 == x) out.back().x1 = next;
            else out.push_back(Span{x, next});
        }
        x = next;
    }
}

// One sweep bottom to top over both band lists.
std::vector<RECTL> combine(Op op, const std::vector<RECTL>& a, const std::vector<RECTL>& b) {
    std::vector<RECTL> out;
    out.reserve(op == Op::intersect ? std::min(a.size(), b.size()) : a.size() + b.size());
    BandWriter writer(out);
    std::vector<Span> spans;
    size_t ia = 0, ib = 0;
    size_t ea = a.empty() ? 0 : band_end(a, 0), eb = b.empty() ? 0 : band_end(b, 0);
    LONG y = kMinCoord;
    while (ia < a.size() || ib < b.size()) {
        if (op != Op::unite && ia >= a.size()) break;                 // nothing left to keep
        if (op == Op::intersect && ib >= b.size()) break;
        LONG ay0 = ia < a.size() ? a[ia].yBottom : kMaxCoord, ay1 = ia < a.size() ? a[ia].yTop : kMaxCoord;
        LONG by0 = ib < b.size() ? b[ib].yBottom : kMaxCoord, by1 = ib < b.size() ? b[ib].yTop : kMaxCoord;
        LONG y0 = std::max(y, std::min(ay0, by0));
        bool in_a = ay0 <= y0, in_b = by0 <= y0;
        LONG y1 = std::min(in_a ? ay1 : ay0, in_b ? by1 : by0);
        combine_spans(op, in_a ? &a[ia] : nullptr, in_a ? ea - ia : 0, in_b ? &b[ib] : nullptr,
                      in_b ? eb - ib : 0, spans);
        writer.add(y0, y1, spans);
        y = y1;
        if (in_a && ay1 == y1) {
            ia = ea;
            if (ia < a.size()) ea = band_end(a, ia);
        }
        if (in_b && by1 == y1) {
            ib = eb;
            if (ib < b.size()) eb = band_end(b, ib);
        }
    }
    return out;
}

}  // namespace

Region::Region(const RECTL& r) {
    if (!rect_empty(r)) rects_.push_back(r);
}

// A sweep bottom to top: at each band boundary the rectangles that start there join the
// active set and those that end leave it; the active rectangles' spans, merged, make the
// band. The work follows the number of rectangles per band, not all pairs.
Region Region::from_rects(const std::vector<RECTL>& rects) {
    std::vector<RECTL> in;
    in.reserve(rects.size());
    for (const RECTL& r : rects)
        if (!rect_empty(r)) in.push_back(r);
    Region g;
    if (in.empty()) return g;
    std::sort(in.begin(), in.end(), [](const RECTL& a, const RECTL& b) { return a.yBottom < b.yBottom; });
    std::vector<LONG> ys;
    ys.reserve(2 * in.size());
    for (const RECTL& r : in) {
        ys.push_back(r.yBottom);
        ys.push_back(r.yTop);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    BandWriter writer(g.rects_);
    std::vector<RECTL> active;
    std::vector<Span> spans;
    size_t next = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        LONG y0 = ys[k], y1 = ys[k + 1];
        active.erase(std::remove_if(active.begin(), active.end(), [&](const RECTL& r) { return r.yTop <= y0; }),
                     active.end());
        while (next < in.size() && in[next].yBottom == y0) {
            // Kept sorted by left edge, so each band's spans come out in one pass.
            const RECTL& r = in[next++];
            auto at = std::upper_bound(active.begin(), active.end(), r.xLeft,
                                       [](LONG x, const RECTL& a) { return x < a.xLeft; });
            active.insert(at, r);
        }
        spans.clear();
        for (const RECTL& r : active) {
            if (!spans.empty() && r.xLeft <= spans.back().x1) spans.back().x1 = std::max(spans.back().x1, r.xRight);
            else spans.push_back(Span{r.xLeft, r.xRight});
        }
        writer.add(y0, y1, spans);
    }
    return g;
}

RECTL Region::bounds() const {
    if (rects_.empty()) return RECTL{0, 0, 0, 0};
    RECTL b{rects_.front().xLeft, rects_.front().yBottom, rects_.front().xRight, rects_.back().yTop};
    for (const RECTL& r : rects_) {
        b.xLeft = std::min(b.xLeft, r.xLeft);
        b.xRight = std::max(b.xRight, r.xRight);
    }
    return b;
}

bool Region::contains(LONG x, LONG y) const {
    for (const RECTL& r : rects_) {
        if (r.yBottom > y) break;
        if (x >= r.xLeft && x < r.xRight && y < r.yTop) return true;
    }
    return false;
}

bool Region::intersects(const RECTL& q) const {
    if (rect_empty(q)) return false;
    for (const RECTL& r : rects_) {
        if (r.yBottom >= q.yTop) break;
        if (r.xLeft < q.xRight && q.xLeft < r.xRight && r.yBottom < q.yTop && q.yBottom < r.yTop) return true;
    }
    return false;
}

long long Region::area() const {
    long long a = 0;
    for (const RECTL& r : rects_) a += static_cast<long long>(r.xRight - r.xLeft) * (r.yTop - r.yBottom);
    return a;
}

Region& Region::unite(const RECTL& r) {
    if (rect_empty(r)) return *this;
    if (rects_.empty()) {
        rects_.push_back(r);
        return *this;
    }
    return unite(Region(r));
}

Region& Region::unite(const Region& o) {
    if (o.rects_.empty()) return *this;
    if (rects_.empty()) {
        rects_ = o.rects_;
        return *this;
    }
    rects_ = combine(Op::unite, rects_, o.rects_);
    return *this;
}

Region& Region::subtract(const RECTL& r) {
    if (rect_empty(r) || rects_.empty() || !intersects(r)) return *this;
    return subtract(Region(r));
}

Region& Region::subtract(const Region& o) {
    if (o.rects_.empty() || rects_.empty()) return *this;
    rects_ = combine(Op::subtract, rects_, o.rects_);
    return *this;
}

Region& Region::subtract(const std::vector<RECTL>& rects) {
    if (rects_.empty() || rects.empty()) return *this;
    return subtract(from_rects(rects));
}

// In place: each band is clipped where it lies, and a band that now matches the one below
// it joins that one; nothing is written past what has been read.
Region& Region::intersect(const RECTL& q) {
    if (rects_.empty()) return *this;
    if (rect_empty(q)) {
        rects_.clear();
        return *this;
    }
    size_t w = 0, last = SIZE_MAX;
    for (size_t i = 0; i < rects_.size();) {
        size_t e = band_end(rects_, i);
        LONG y0 = std::max(rects_[i].yBottom, q.yBottom), y1 = std::min(rects_[i].yTop, q.yTop);
        if (rects_[i].yBottom >= q.yTop) break;
        if (y0 >= y1) {
            i = e;
            continue;
        }
        size_t start = w;
        for (size_t k = i; k < e; ++k) {
            LONG x0 = std::max(rects_[k].xLeft, q.xLeft), x1 = std::min(rects_[k].xRight, q.xRight);
            if (x0 < x1) rects_[w++] = RECTL{x0, y0, x1, y1};
        }
        if (w > start) {
            bool joins = last != SIZE_MAX && rects_[last].yTop == y0 && start - last == w - start;
            for (size_t k = 0; joins && k < w - start; ++k)
                joins = rects_[last + k].xLeft == rects_[start + k].xLeft && rects_[last + k].xRight == rects_[start + k].xRight;
            if (joins) {
                for (size_t k = last; k < start; ++k) rects_[k].yTop = y1;
                w = start;
            } else {
                last = start;
            }
        }
        i = e;
    }
    rects_.resize(w);
    return *this;
}

Region& Region::intersect(const Region& o) {
    if (rects_.empty()) return *this;
    if (o.rects_.empty()) {
        rects_.clear();
        return *this;
    }
    rects_ = combine(Op::intersect, rects_, o.rects_);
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
    if (rects_.size() != o.rects_.size()) return false;
    for (size_t i = 0; i < rects_.size(); ++i) {
        const RECTL &a = rects_[i], &b = o.rects_[i];
        if (a.xLeft != b.xLeft || a.yBottom != b.yBottom || a.xRight != b.xRight || a.yTop != b.yTop) return false;
    }
    return true;
}
