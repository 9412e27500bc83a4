// Regions against a plain pixel model: every operation must cover exactly the pixels the
// model says, with disjoint rectangles.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "toolkit/platform/display/region.h"

namespace {

using Pixels = std::set<std::pair<LONG, LONG>>;

// Each operation is done twice, on a Region and on a plain set of pixel coordinates, and the
// region is then turned back into pixels and compared with the set. Rectangles include their left
// and bottom edges and leave out the right and top ones, so touching rectangles share no pixel.
// Equal pixels aren't enough: expect_banded also looks at how the rectangles are arranged. The
// random generators have fixed seeds, so a run can be repeated.
Pixels pixels_of(const RECTL& r) {
    Pixels p;
    for (LONG y = r.yBottom; y < r.yTop; ++y)
        for (LONG x = r.xLeft; x < r.xRight; ++x) p.insert({x, y});
    return p;
}

// The region's pixels; fails the test when two rectangles overlap.
Pixels pixels_of(const Region& g) {
    Pixels p;
    for (const RECTL& r : g.rects()) {
        // A region must not store empty rectangles; they would add no pixels and so go unnoticed
        // by the comparison.
        EXPECT_FALSE(rect_empty(r));
        for (auto px : pixels_of(r)) EXPECT_TRUE(p.insert(px).second) << "overlap at " << px.first << "," << px.second;
    }
    return p;
}

RECTL random_rect(std::mt19937& rng) {
    // The 31 possible values keep rectangles at most 30 wide, so overlaps, shared edges and even
    // empty rectangles (two equal values) turn up often.
    std::uniform_int_distribution<LONG> d(-5, 25);
    LONG a = d(rng), b = d(rng), c = d(rng), e = d(rng);
    return RECTL{std::min(a, b), std::min(c, e), std::max(a, b), std::max(c, e)};
}

// The rectangles form bands: bottom to top, left to right, touching spans of a band joined
// and two meeting bands with the same spans joined; so the same pixels give the same list.
void expect_banded(const Region& g) {
    const auto& v = g.rects();
    // Writing i + 1 < size keeps an empty list out of the loop; size - 1 would wrap round to a
    // huge number.
    for (size_t i = 0; i + 1 < v.size(); ++i) {
        const RECTL &a = v[i], &b = v[i + 1];
        if (a.yBottom == b.yBottom) {
            EXPECT_EQ(a.yTop, b.yTop);
            // Strictly less: spans 0 to 5 and 5 to 9 touch and should have become one span, 0 to
            // 9.
            EXPECT_LT(a.xRight, b.xLeft) << "spans of a band are apart and in order";
        } else {
            // Equality is allowed here, because bands with different spans may meet.
            EXPECT_LE(a.yTop, b.yBottom) << "bands in order, not overlapping";
        }
    }
}

TEST(Region, OperationsMatchThePixelModel) {
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        Region g;
        Pixels model;
        // The steps work on the same region, so later ones meet shapes with many bands and gaps.
        for (int step = 0; step < 10; ++step) {
            RECTL r = random_rect(rng);
            Pixels rp = pixels_of(r);
            switch (rng() % 4) {
                case 0:
                    g.unite(r);
                    model.insert(rp.begin(), rp.end());
                    break;
                case 1:
                    g.subtract(r);
                    for (auto px : rp) model.erase(px);
                    break;
                case 2: {
                    g.intersect(r);
                    Pixels keep;
                    for (auto px : model)
                        if (rp.count(px)) keep.insert(px);
                    model = keep;
                    break;
                }
                // Two united rectangles can form a shape that is no rectangle, which tries the
                // intersection of region with region.
                default: {
                    Region other(r);
                    other.unite(random_rect(rng));
                    Pixels op = pixels_of(other), keep;
                    g.intersect(other);
                    for (auto px : model)
                        if (op.count(px)) keep.insert(px);
                    model = keep;
                }
            }
            // Stops at the first difference, since every later step would start from the wrong
            // pixels.
            ASSERT_EQ(pixels_of(g), model) << "round " << round << " step " << step;
            expect_banded(g);
            // The area agrees with the pixel count only if no pixel is covered twice.
            ASSERT_EQ(g.area(), static_cast<long long>(model.size()));
            ASSERT_EQ(g.empty(), model.empty());
        }
    }
}

TEST(Region, BoundsContainsAndOffset) {
    struct Case { std::vector<RECTL> rects; RECTL bounds; POINTL inside, outside; };
    // In the second case (3, 3) lies within the bounds but in neither rectangle, so contains can't
    // simply use the bounds. In the third the rectangles meet only at a corner, and (0, -1) is
    // just right of the first and just below the second.
    const Case cases[] = {
        {{{0, 0, 10, 10}}, {0, 0, 10, 10}, {9, 9}, {10, 10}},
        {{{0, 0, 2, 2}, {5, 7, 8, 9}}, {0, 0, 8, 9}, {7, 8}, {3, 3}},
        {{{-4, -4, 0, 0}, {0, 0, 1, 1}}, {-4, -4, 1, 1}, {-4, -4}, {0, -1}},
    };
    for (const Case& c : cases) {
        Region g = Region::from_rects(c.rects);
        RECTL b = g.bounds();
        EXPECT_EQ(b.xLeft, c.bounds.xLeft);
        EXPECT_EQ(b.yBottom, c.bounds.yBottom);
        EXPECT_EQ(b.xRight, c.bounds.xRight);
        EXPECT_EQ(b.yTop, c.bounds.yTop);
        EXPECT_TRUE(g.contains(c.inside.x, c.inside.y));
        EXPECT_FALSE(g.contains(c.outside.x, c.outside.y));
        // The shift of 100 is wider than any of the shapes, so the old inside point can't fall in
        // the moved region.
        g.offset(100, -50);
        EXPECT_TRUE(g.contains(c.inside.x + 100, c.inside.y - 50));
        EXPECT_FALSE(g.contains(c.inside.x, c.inside.y));
    }
    // Width 0 makes a rectangle empty even though it is 4 high.
    EXPECT_TRUE(Region(RECTL{5, 5, 5, 9}).empty());
    RECTL zero = Region().bounds();
    EXPECT_EQ(zero.xRight - zero.xLeft, 0);
}

TEST(Region, AdjacentPiecesMergeSoListsStayShort) {
    Region g;
    // Ten columns of 10 by 20, each touching the last, must end up as one rectangle of 100 by 20.
    for (LONG x = 0; x < 100; x += 10) g.unite(RECTL{x, 0, x + 10, 20});
    EXPECT_EQ(g.rects().size(), 1u);
    // The pieces are a full-width band from y 0 to 5, the spans 0 to 40 and 60 to 100 beside the
    // hole, and a full-width band from 15 to 20.
    g.subtract(RECTL{40, 5, 60, 15});  // a hole leaves four pieces around it
    EXPECT_EQ(g.rects().size(), 4u);
    g.unite(RECTL{40, 5, 60, 15});
    EXPECT_EQ(g.area(), 2000);
    EXPECT_TRUE(g.same_pixels(Region(RECTL{0, 0, 100, 20})));
}

TEST(Region, ManyRectanglesAtOnceMatchThePixelModelAndOneAtATime) {
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::vector<RECTL> cut;
        // The count runs from 0 to 11, so uniting and subtracting an empty list is tried as well.
        int n = static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) cut.push_back(random_rect(rng));
        Region base = Region::from_rects({random_rect(rng), random_rect(rng)});
        Pixels model = pixels_of(base);
        Pixels cover;
        // cover gathers the pixels of all cuts, while model loses them; a pixel in several cuts
        // changes nothing the second time.
        for (const RECTL& r : cut)
            for (auto px : pixels_of(r)) cover.insert(px), model.erase(px);
        Region united = Region::from_rects(cut);
        ASSERT_EQ(pixels_of(united), cover) << "round " << round;
        Region at_once = base, one_by_one = base;
        at_once.subtract(cut);
        for (const RECTL& r : cut) one_by_one.subtract(r);
        ASSERT_EQ(pixels_of(at_once), model) << "round " << round;
        expect_banded(united);
        expect_banded(at_once);
        // The one form: the same pixels reached two ways are the same rectangles.
        EXPECT_TRUE(at_once.same_pixels(one_by_one));
        EXPECT_EQ(at_once.rects().size(), one_by_one.rects().size());
    }
}

TEST(Region, SamePixelsDoesNotDependOnTheOrderOfBuilding) {
    // The first three tile the square from 0 to 20. The fourth overlaps them all and adds only x 5
    // to 15, y 20 to 25.
    const std::vector<RECTL> parts{{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 10, 20, 20}, {5, 5, 15, 25}};
    Region forward, backward;
    for (const RECTL& r : parts) forward.unite(r);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) backward.unite(*it);
    EXPECT_TRUE(forward.same_pixels(backward));
    EXPECT_EQ(forward.rects().size(), 2u);  // the 20 x 20 square and the strip above it
    Region other = forward;
    // Takes a single pixel, (7, 22), out of the strip; even that must make the regions differ.
    other.subtract(RECTL{7, 22, 8, 23});
    EXPECT_FALSE(forward.same_pixels(other));
}

}  // namespace
