// Lines, boxes, arcs, areas and single pixels. Geometry is exact in pixels: lines include
// both end points, boxes both corners, and a filled figure covers its own outline.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "toolkit/platform/gpi/gpi_internal.h"

using namespace gpi;

namespace {

// Draws points, lines, boxes and arcs and collects areas to be filled later. A line, box or arc
// call looks up its presentation space, takes a pen from the colour and mix set for that
// primitive, and puts pixels down through a short-lived Painter. Between GpiBeginArea and
// GpiEndArea these calls add points to the space's figures instead, and GpiEndArea fills them
// together. Lines and arcs use the current position, so call order matters: GpiLine, GpiPolyLine
// and GpiPointArc move it, while GpiBox and GpiFullArc leave it.
struct Pen {
    std::uint32_t rgb = 0;
    LONG mix = FM_OVERPAINT;
};

Pen pen_for(PresentationSpace& ps, LONG prim) {
    Pen p;
    resolve_color(ps, ps.color[prim], false, &p.rgb);
    p.mix = ps.mix[prim] == FM_DEFAULT ? FM_OVERPAINT : ps.mix[prim];
    return p;
}

void draw_line(Painter& pt, POINTL a, POINTL b, const Pen& pen, bool include_last = true) {
    LONG dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    LONG dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    if (a.y == b.y) {
        LONG x0 = a.x, x1 = b.x;
        if (!include_last) {
            if (x0 == x1) return;
            // Drops the pixel at b's end, and must do so before the swap loses track of which end
            // that is: from 5 to 2 the span becomes 3 to 5.
            x1 += x1 > x0 ? -1 : 1;
        }
        if (x0 > x1) std::swap(x0, x1);
        pt.span(a.y, x0, x1, pen.rgb, pen.mix);
        return;
    }
    LONG err = dx + dy;
    for (;;) {
        bool last = a.x == b.x && a.y == b.y;
        if (!last || include_last) pt.pixel(a.x, a.y, pen.rgb, pen.mix);
        if (last) break;
        // Both tests below use this one value, so a step can go sideways, up or down, or
        // diagonally. From (0, 0) to (3, 1) err starts at 2 and the pixels are (0, 0), (1, 0), (2,
        // 1), (3, 1).
        LONG e2 = 2 * err;
        if (e2 >= dy) err += dy, a.x += sx;
        if (e2 <= dx) err += dx, a.y += sy;
    }
}

// Fills figures with the even-odd rule (or non-zero winding) sampling pixel centres on the
// integer grid; edges themselves are drawn too so that the fill covers its boundary.
void fill_figures(Painter& pt, const std::vector<std::vector<POINTL>>& figs, bool winding, const Pen& pen) {
    struct Edge { double x0, y0, x1, y1; int dir; };
    std::vector<Edge> edges;
    // This empty range keeps the row loop from running when no figure has two points.
    LONG ymin = 0, ymax = -1;
    bool first = true;
    for (const auto& f : figs) {
        if (f.size() < 2) continue;
        for (size_t i = 0; i < f.size(); ++i) {
            // The modulo joins the last point to the first, so figures need not be closed by the
            // caller.
            POINTL a = f[i], b = f[(i + 1) % f.size()];
            if (first) ymin = ymax = a.y, first = false;
            ymin = std::min({ymin, a.y, b.y});
            ymax = std::max({ymax, a.y, b.y});
            // Horizontal edges would divide by zero in the crossing formula; the outline pass at
            // the end draws them. The others are stored with the lower y first, and dir remembers
            // which way they ran.
            if (a.y == b.y) continue;
            if (a.y < b.y) edges.push_back({double(a.x), double(a.y), double(b.x), double(b.y), 1});
            else edges.push_back({double(b.x), double(b.y), double(a.x), double(a.y), -1});
        }
    }
    std::vector<std::pair<double, int>> xs;
    for (LONG y = ymin; y <= ymax; ++y) {
        xs.clear();
        for (const Edge& e : edges) {
            if (y < e.y0 || y >= e.y1) continue;  // half-open so shared vertices count once
            double x = e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
            xs.push_back({x, e.dir});
        }
        std::sort(xs.begin(), xs.end());
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // Even-odd counts crossings, while winding adds up directions. For two nested squares
            // drawn the same way round, the inner one is a hole under even-odd (count 2) but
            // filled under winding (sum 2).
            wind += winding ? xs[i].second : 1;
            bool inside = winding ? wind != 0 : (wind % 2) == 1;
            if (!inside) continue;
            // Takes the whole pixels between two crossings: 2.3 to 6.7 gives 3 to 6. The small
            // tolerance keeps a crossing that rounding moved just off an integer from losing its
            // pixel. If no pixel lies between, x1 < x0 and span() ignores it.
            LONG x0 = static_cast<LONG>(std::ceil(xs[i].first - 1e-9));
            LONG x1 = static_cast<LONG>(std::floor(xs[i + 1].first + 1e-9));
            pt.span(y, x0, x1, pen.rgb, pen.mix);
        }
    }
    // Also supplies the top row, which the half-open test above leaves out.
    for (const auto& f : figs)
        if (f.size() >= 2)
            for (size_t i = 0; i < f.size(); ++i) draw_line(pt, f[i], f[(i + 1) % f.size()], pen);
}

// Points of an arc-parameter ellipse around `c`: x = c.x + P cos t + R sin t, y = c.y + S cos t + Q sin t.
std::vector<POINTL> ellipse_points(POINTL c, const ARCPARAMS& ap, double mult) {
    double P = ap.lP * mult, Q = ap.lQ * mult, R = ap.lR * mult, S = ap.lS * mult;
    double rmax = std::max({std::fabs(P), std::fabs(Q), std::fabs(R), std::fabs(S), 1.0});
    // Eight steps per pixel of radius keep neighbouring points of a circle less than a pixel
    // apart: radius 50 gives 400 steps of about 0.79 pixels. Repeated points are dropped below.
    int n = std::max(16, static_cast<int>(rmax * 8));
    std::vector<POINTL> pts;
    pts.reserve(n);
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        POINTL p{c.x + static_cast<LONG>(std::lround(P * std::cos(t) + R * std::sin(t))),
                 c.y + static_cast<LONG>(std::lround(S * std::cos(t) + Q * std::sin(t)))};
        if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y) pts.push_back(p);
    }
    return pts;
}

// Axis-aligned ellipse with half-axes a and b: exactly the pixels (dx, dy) with
// (dx/a)^2 + (dy/b)^2 <= 1, the outline being those of them with a 4-neighbour outside.
void axis_ellipse(Painter& pt, POINTL c, LONG a, LONG b, bool fill, bool outline, const Pen& fillpen,
                  const Pen& linepen) {
    a = std::abs(a);
    b = std::abs(b);
    // Gives how far the row reaches to each side of the centre, or -1 for a row outside. With a =
    // b = 5, row 3 gives 5 * sqrt(16 / 25) = 4; the 1e-9 keeps such an exact result from being
    // floored to 3.
    auto half_width = [&](LONG dy) -> LONG {
        if (std::abs(dy) > b) return -1;
        if (b == 0) return a;
        double t = 1.0 - double(dy) * dy / (double(b) * b);
        return static_cast<LONG>(std::floor(a * std::sqrt(std::max(0.0, t)) + 1e-9));
    };
    for (LONG dy = -b; dy <= b; ++dy) {
        LONG w = half_width(dy);
        if (fill) pt.span(c.y + dy, c.x - w, c.x + w, fillpen.rgb, fillpen.mix);
        if (outline) {
            // Pixels of this row whose neighbour above or below lies outside.
            LONG inner = std::min(half_width(dy - 1), half_width(dy + 1));
            if (inner < 0) {
                pt.span(c.y + dy, c.x - w, c.x + w, linepen.rgb, linepen.mix);
            } else {
                // Everything beyond the narrower neighbour row is outline. With a = b = 5, row 4
                // has w = 3 and inner = 0, so pixels 1 to 3 on each side are drawn. Capping at w
                // keeps the end pixel where the neighbours are just as wide.
                LONG from = std::min(inner + 1, w);
                pt.span(c.y + dy, c.x + from, c.x + w, linepen.rgb, linepen.mix);
                pt.span(c.y + dy, c.x - w, c.x - from, linepen.rgb, linepen.mix);
            }
        }
    }
}

// Circle through three points; false when they are collinear.
bool circle_through(POINTL p1, POINTL p2, POINTL p3, double* cx, double* cy, double* r) {
    double ax = p1.x, ay = p1.y, bx = p2.x, by = p2.y, qx = p3.x, qy = p3.y;
    // Four times the signed area of the triangle, so it is also zero when two of the points
    // coincide.
    double d = 2 * (ax * (by - qy) + bx * (qy - ay) + qx * (ay - by));
    if (std::fabs(d) < 1e-9) return false;
    double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = qx * qx + qy * qy;
    *cx = (a2 * (by - qy) + b2 * (qy - ay) + c2 * (ay - by)) / d;
    *cy = (a2 * (qx - bx) + b2 * (ax - qx) + c2 * (bx - ax)) / d;
    *r = std::hypot(ax - *cx, ay - *cy);
    return true;
}

// Points of the arc from p1 through p2 to p3 (p1 excluded, p3 included).
std::vector<POINTL> arc_points(POINTL p1, POINTL p2, POINTL p3) {
    double cx, cy, r;
    // With no circle to follow, the arc becomes straight lines through p2 to p3.
    if (!circle_through(p1, p2, p3, &cx, &cy, &r)) return {p2, p3};
    double a1 = std::atan2(p1.y - cy, p1.x - cx), a2 = std::atan2(p2.y - cy, p2.x - cx),
           a3 = std::atan2(p3.y - cy, p3.x - cx);
    auto norm = [](double a) { while (a < 0) a += 2 * M_PI; while (a >= 2 * M_PI) a -= 2 * M_PI; return a; };
    // Go counter-clockwise when the middle point lies on that way round, else clockwise.
    double ccw13 = norm(a3 - a1), ccw12 = norm(a2 - a1);
    // With p1 at 0 and p3 at 180 degrees, a p2 at 90 gives a sweep of +180, while a p2 at 270 lies
    // past p3 and gives -(360 - 180) = -180.
    double sweep = ccw12 <= ccw13 ? ccw13 : -(2 * M_PI - ccw13);
    int n = std::max(4, static_cast<int>(std::fabs(sweep) * r * 2));
    std::vector<POINTL> pts;
    for (int i = 1; i <= n; ++i) {
        double t = a1 + sweep * i / n;
        POINTL p{static_cast<LONG>(std::lround(cx + r * std::cos(t))), static_cast<LONG>(std::lround(cy + r * std::sin(t)))};
        // Ends on the exact point given, so rounding cannot leave a gap before whatever is drawn
        // next.
        if (i == n) p = p3;
        if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y) pts.push_back(p);
    }
    return pts;
}

void area_add(PresentationSpace& ps, POINTL p) {
    // Without a GpiMove since the area began, the first figure starts at the current position.
    if (ps.figures.empty()) ps.figures.push_back({ps.pos});
    ps.figures.back().push_back(p);
}

}  // namespace

LONG GpiSetPel(HPS hps, const POINTL* p) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !p) return GPI_ERROR;
    Pen pen = pen_for(*ps, PRIM_LINE);
    Painter pt(*ps);
    pt.pixel(p->x, p->y, pen.rgb, pen.mix);
    return GPI_OK;
}

LONG GpiQueryPel(HPS hps, const POINTL* p) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !p) return CLR_NOINDEX;
    std::uint32_t rgb;
    {
        // The block ends the Painter, and with it any screen lock, before the colour lookup. A
        // pixel outside the clip is reported as CLR_NOINDEX.
        Painter pt(*ps);
        if (!pt.visible(p->x, p->y) || !pt.get(p->x, p->y, &rgb)) return CLR_NOINDEX;
    }
    if (ps->rgb_mode) return static_cast<LONG>(rgb);
    // The lowest index with exactly this colour wins; only without a match is GpiQueryColorIndex
    // asked.
    for (size_t i = 0; i < ps->table.size(); ++i)
        if (ps->table[i] == static_cast<LONG>(rgb)) return static_cast<LONG>(i);
    return GpiQueryColorIndex(hps, 0, static_cast<LONG>(rgb));
}

BOOL GpiMove(HPS hps, const POINTL* p) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !p) return FALSE;
    // Inside an area each move starts a new figure. One that gets no further point is skipped when
    // filling.
    if (ps->in_area) ps->figures.push_back({*p});
    ps->pos = *p;
    return TRUE;
}

BOOL GpiSetCurrentPosition(HPS hps, const POINTL* p) { return GpiMove(hps, p); }

BOOL GpiQueryCurrentPosition(HPS hps, POINTL* p) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !p) return FALSE;
    *p = ps->pos;
    return TRUE;
}

LONG GpiLine(HPS hps, const POINTL* end) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !end) return GPI_ERROR;
    if (ps->in_area) {
        area_add(*ps, *end);
    } else {
        Pen pen = pen_for(*ps, PRIM_LINE);
        Painter pt(*ps);
        draw_line(pt, ps->pos, *end, pen);
    }
    ps->pos = *end;
    return GPI_OK;
}

LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || count < 0 || (count > 0 && !points)) return GPI_ERROR;
    if (ps->in_area) {
        // The position need not be updated per point here, since area_add reads it only to start
        // the first figure.
        for (LONG i = 0; i < count; ++i) area_add(*ps, points[i]);
    } else {
        Pen pen = pen_for(*ps, PRIM_LINE);
        Painter pt(*ps);
        POINTL from = ps->pos;
        for (LONG i = 0; i < count; ++i) {
            // Joints are drawn once so that XOR mixes do not cancel them out.
            draw_line(pt, from, points[i], pen, i == count - 1 ? true : false);
            from = points[i];
        }
    }
    if (count > 0) ps->pos = points[count - 1];
    return GPI_OK;
}

LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG, LONG) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !corner || control < DRO_FILL || control > DRO_OUTLINEFILL) return GPI_ERROR;
    LONG x0 = std::min(ps->pos.x, corner->x), x1 = std::max(ps->pos.x, corner->x);
    LONG y0 = std::min(ps->pos.y, corner->y), y1 = std::max(ps->pos.y, corner->y);
    if (ps->in_area) {
        ps->figures.push_back({POINTL{x0, y0}, POINTL{x1, y0}, POINTL{x1, y1}, POINTL{x0, y1}});
        return GPI_OK;
    }
    Painter pt(*ps);
    if (control & DRO_FILL) {
        Pen fill = pen_for(*ps, PRIM_AREA);
        // The box includes both corners, while fill() takes an exclusive upper edge, hence the
        // added ones.
        pt.fill(RECTL{x0, y0, x1 + 1, y1 + 1}, fill.rgb, fill.mix);
    }
    if (control & DRO_OUTLINE) {
        Pen line = pen_for(*ps, PRIM_LINE);
        pt.span(y0, x0, x1, line.rgb, line.mix);
        // Each outline pixel is drawn once, so that XOR mixes do not cancel: the sides leave out
        // the corner rows, and flat or one-pixel-wide boxes skip the second edge. A box from (0,
        // 0) to (3, 2) takes 4 + 4 + 2 pixels.
        if (y1 != y0) pt.span(y1, x0, x1, line.rgb, line.mix);
        for (LONG y = y0 + 1; y < y1; ++y) {
            pt.pixel(x0, y, line.rgb, line.mix);
            if (x1 != x0) pt.pixel(x1, y, line.rgb, line.mix);
        }
    }
    return GPI_OK;
}

BOOL GpiSetArcParams(HPS hps, const ARCPARAMS* params) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !params) return FALSE;
    ps->arc = *params;
    return TRUE;
}

BOOL GpiQueryArcParams(HPS hps, ARCPARAMS* params) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !params) return FALSE;
    *params = ps->arc;
    return TRUE;
}

LONG GpiFullArc(HPS hps, LONG control, FIXED multiplier) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || control < DRO_FILL || control > DRO_OUTLINEFILL || multiplier <= 0) return GPI_ERROR;
    // The multiplier has 16 fraction bits: 98304 stands for 1.5.
    double mult = multiplier / 65536.0;
    const ARCPARAMS& ap = ps->arc;
    if (ps->in_area) {
        ps->figures.push_back(ellipse_points(ps->pos, ap, mult));
        return GPI_OK;
    }
    Painter pt(*ps);
    Pen fill = pen_for(*ps, PRIM_AREA), line = pen_for(*ps, PRIM_LINE);
    // Without the R and S terms the ellipse lies along the axes and is computed exactly row by
    // row; otherwise it is approximated by a polygon.
    if (ap.lR == 0 && ap.lS == 0) {
        LONG a = static_cast<LONG>(std::lround(ap.lP * mult)), b = static_cast<LONG>(std::lround(ap.lQ * mult));
        axis_ellipse(pt, ps->pos, a, b, control & DRO_FILL, control & DRO_OUTLINE, fill, line);
    } else {
        std::vector<POINTL> pts = ellipse_points(ps->pos, ap, mult);
        if (control & DRO_FILL) fill_figures(pt, {pts}, false, fill);
        if (control & DRO_OUTLINE)
            for (size_t i = 0; i < pts.size(); ++i) draw_line(pt, pts[i], pts[(i + 1) % pts.size()], line);
    }
    return GPI_OK;
}

LONG GpiPointArc(HPS hps, const POINTL points[2]) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !points) return GPI_ERROR;
    std::vector<POINTL> pts = arc_points(ps->pos, points[0], points[1]);
    if (ps->in_area) {
        for (const POINTL& p : pts) area_add(*ps, p);
    } else {
        Pen line = pen_for(*ps, PRIM_LINE);
        Painter pt(*ps);
        POINTL from = ps->pos;
        for (const POINTL& p : pts) {
            // Only the last piece draws its end point, as in GpiPolyLine. Comparing addresses
            // works because p refers to the element itself.
            draw_line(pt, from, p, line, &p == &pts.back());
            from = p;
        }
    }
    ps->pos = points[1];
    return GPI_OK;
}

BOOL GpiBeginArea(HPS hps, ULONG flags) {
    PresentationSpace* ps = spaces().get(hps);
    // Areas do not nest: a second begin fails and leaves the open one as it is.
    if (!ps || ps->in_area) return FALSE;
    ps->in_area = true;
    ps->area_flags = flags;
    ps->figures.clear();
    return TRUE;
}

LONG GpiEndArea(HPS hps) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps || !ps->in_area) return GPI_ERROR;
    // The space leaves area mode and gives up its figures before painting, so it is ready for the
    // next area.
    ps->in_area = false;
    std::vector<std::vector<POINTL>> figs;
    figs.swap(ps->figures);
    Painter pt(*ps);
    fill_figures(pt, figs, ps->area_flags & BA_WINDING, pen_for(*ps, PRIM_AREA));
    // The boundary uses the line colour and mix and goes over the edge that the fill has already
    // drawn.
    if (ps->area_flags & BA_BOUNDARY) {
        Pen line = pen_for(*ps, PRIM_LINE);
        for (const auto& f : figs)
            for (size_t i = 0; f.size() >= 2 && i < f.size(); ++i) draw_line(pt, f[i], f[(i + 1) % f.size()], line);
    }
    return GPI_OK;
}

BOOL GpiErase(HPS hps) {
    PresentationSpace* ps = spaces().get(hps);
    if (!ps) return FALSE;
    std::uint32_t rgb;
    resolve_color(*ps, CLR_BACKGROUND, true, &rgb);
    Painter pt(*ps);
    // An oversized rectangle that the Painter cuts down to the clip. Subtracting the origin
    // cancels the one that fill() adds, so the lower edges land at -100000 on the device.
    pt.fill(RECTL{-ps->origin.x - 100000, -ps->origin.y - 100000, 100000, 100000}, rgb);
    return TRUE;
}
