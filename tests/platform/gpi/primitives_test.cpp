// Pixel geometry of the drawing primitives on a memory presentation space.
#include <functional>

#include "tests/platform/gpi/canvas.h"

namespace {

// The tests draw on fresh canvases and compare the resulting pixels. For the table of shapes,
// rows() joins picture lines into the same text that Canvas::art() returns, so a mismatch prints
// as two readable pictures. The arc tests probe chosen points instead, and the rest cover mixes
// and refused arguments. Lines, boxes and arcs start from the current position, so GpiMove comes
// before them.
std::string rows(std::initializer_list<const char*> r) {
    std::string s;
    for (const char* line : r) s += std::string(line) + "\n";
    return s;
}

struct ShapeCase {
    const char* name;
    // It gets only the presentation space; the loop makes the canvas and sets the colour before
    // calling it.
    std::function<void(HPS)> draw;
    std::string expected;  // 8 x 6, top row first
};

TEST(Primitives, ShapesArePixelExact) {
    const ShapeCase cases[] = {
        {"pel", [](HPS h) { POINTL p{2, 1}; GpiSetPel(h, &p); },
         rows({"........", "........", "........", "........", "..#.....", "........"})},
        {"horizontal line includes both ends", [](HPS h) { POINTL a{1, 2}, b{5, 2}; GpiMove(h, &a); GpiLine(h, &b); },
         rows({"........", "........", "........", ".#####..", "........", "........"})},
        {"diagonal line", [](HPS h) { POINTL a{0, 0}, b{4, 4}; GpiMove(h, &a); GpiLine(h, &b); },
         rows({"........", "....#...", "...#....", "..#.....", ".#......", "#......."})},
        {"box outline, corners included", [](HPS h) { POINTL a{1, 1}, b{5, 4}; GpiMove(h, &a); GpiBox(h, DRO_OUTLINE, &b, 0, 0); },
         rows({"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........"})},
        {"box fill from the upper corner", [](HPS h) { POINTL a{6, 3}, b{4, 1}; GpiMove(h, &a); GpiBox(h, DRO_FILL, &b, 0, 0); },
         rows({"........", "........", "....###.", "....###.", "....###.", "........"})},
        {"polyline joins", [](HPS h) {
             // Three points after the start give three segments, so the shape stays open on the
             // left.
             POINTL a{0, 0}; POINTL pts[] = {{3, 0}, {3, 3}, {0, 3}};
             GpiMove(h, &a); GpiPolyLine(h, 3, pts);
         },
         rows({"........", "........", "####....", "...#....", "...#....", "####...."})},
        {"filled triangle covers its outline", [](HPS h) {
             POINTL a{0, 0}; POINTL pts[] = {{5, 0}, {0, 5}, {0, 0}};
             // No boundary is requested, yet edge pixels such as (5, 0) and (0, 5) are expected,
             // so the fill itself has to reach them.
             GpiBeginArea(h, BA_NOBOUNDARY | BA_ALTERNATE); GpiMove(h, &a); GpiPolyLine(h, 3, pts); GpiEndArea(h);
         },
         rows({"#.......", "##......", "###.....", "####....", "#####...", "######.."})},
        {"alternate fill leaves overlaps empty", [](HPS h) {
             // The boxes share x 2 to 4 and y 2 to 4. Points inside both stay empty, but the edges
             // count as covered, which leaves (3, 3) as the single white pixel within the shape.
             POINTL a{0, 0}, b{4, 4}, c{2, 2}, d{6, 5};
             GpiBeginArea(h, BA_ALTERNATE);
             GpiMove(h, &a); GpiBox(h, DRO_OUTLINE, &b, 0, 0);
             GpiMove(h, &c); GpiBox(h, DRO_OUTLINE, &d, 0, 0);
             GpiEndArea(h);
         },
         rows({"..#####.", "#######.", "###.###.", "#######.", "#####...", "#####..."})},
    };
    for (const ShapeCase& c : cases) {
        Canvas cv(8, 6);
        GpiSetColor(cv.hps, CLR_BLACK);
        c.draw(cv.hps);
        EXPECT_EQ(cv.art(0x000000), c.expected) << c.name;
    }
}

TEST(Primitives, FullArcHasTheRequestedHalfAxes) {
    Canvas cv(120, 60);
    GpiSetColor(cv.hps, CLR_BLACK);
    POINTL centre{55, 30};
    GpiMove(cv.hps, &centre);
    // Half axes 50 and 25 around (55, 30) put the extreme points at x 5 and 105 and y 5 and 55.
    // The multiplier below is 1.0 and leaves them unscaled.
    ARCPARAMS ap{50, 25, 0, 0};
    GpiSetArcParams(cv.hps, &ap);
    ASSERT_EQ(GpiFullArc(cv.hps, DRO_OUTLINE, MAKEFIXED(1, 0)), GPI_OK);
    std::vector<ULONG> px = cv.pixels();
    // This reads the copy in px, since cv.at() would fetch the whole bitmap for each pixel the
    // loops visit.
    auto set = [&](LONG x, LONG y) { return px[y * cv.w + x] == 0; };
    struct P { LONG x, y; bool on; };
    const P points[] = {{105, 30, true}, {5, 30, true}, {55, 55, true}, {55, 5, true}, {106, 30, false},
                        {4, 30, false}, {55, 56, false}, {55, 4, false}, {55, 30, false}, {80, 30, false}};
    for (const P& p : points) EXPECT_EQ(set(p.x, p.y), p.on) << p.x << "," << p.y;
    // The outline is closed: every row between the poles has pixels on both sides.
    for (LONG y = 6; y < 55; ++y) {
        bool left = false, right = false;
        for (LONG x = 0; x < 55; ++x) left |= set(x, y);
        for (LONG x = 56; x < cv.w; ++x) right |= set(x, y);
        EXPECT_TRUE(left && right) << "row " << y;
    }
    // Filling covers the inside, with the outline's extreme points included.
    Canvas f(120, 60);
    GpiSetColor(f.hps, CLR_BLACK);
    // A new canvas has its own position and arc parameters, so both are set again.
    GpiMove(f.hps, &centre);
    GpiSetArcParams(f.hps, &ap);
    GpiFullArc(f.hps, DRO_OUTLINEFILL, MAKEFIXED(1, 0));
    EXPECT_EQ(f.at(55, 30), 0u);
    EXPECT_EQ(f.at(105, 30), 0u);
    EXPECT_EQ(f.at(106, 30), 0xFFFFFFu);
    // Here (45/50)² + (20/25)² = 0.81 + 0.64 = 1.45, which is more than 1.
    EXPECT_EQ(f.at(100, 50), 0xFFFFFFu);  // outside the ellipse, inside its box
}

TEST(Primitives, PointArcRunsThroughItsThreePoints) {
    Canvas cv(40, 40);
    GpiSetColor(cv.hps, CLR_BLACK);
    // The current position is the arc's first point and pts gives a middle point and the end. The
    // centre is (20, 20), which makes (20, 10) the bottom of the full circle.
    POINTL start{30, 20}, pts[2] = {{20, 30}, {10, 20}};  // upper half of a circle of radius 10
    GpiMove(cv.hps, &start);
    ASSERT_EQ(GpiPointArc(cv.hps, pts), GPI_OK);
    EXPECT_EQ(cv.at(30, 20), 0u);
    EXPECT_EQ(cv.at(20, 30), 0u);
    EXPECT_EQ(cv.at(10, 20), 0u);
    EXPECT_EQ(cv.at(20, 10), 0xFFFFFFu) << "the lower half is not part of the arc";
    // Drawing an arc moves the current position to its end point, so a following line would start
    // at (10, 20).
    POINTL pos;
    GpiQueryCurrentPosition(cv.hps, &pos);
    EXPECT_EQ(pos.x, 10);
    EXPECT_EQ(pos.y, 20);
}

TEST(Primitives, MixesCombineWithTheDestination) {
    Canvas cv(4, 1, true);
    GpiSetColor(cv.hps, 0x00FF00);
    GpiSetMix(cv.hps, FM_XOR);
    POINTL a{0, 0}, b{1, 0};
    GpiMove(cv.hps, &a);
    GpiLine(cv.hps, &b);
    // Green XOR the white canvas, 0x00FF00 against 0xFFFFFF, gives 0xFF00FF.
    EXPECT_EQ(cv.at(0, 0), 0xFF00FFu);
    GpiSetMix(cv.hps, FM_LEAVEALONE);
    POINTL c{3, 0};
    GpiSetPel(cv.hps, &c);
    EXPECT_EQ(cv.at(3, 0), 0xFFFFFFu);
    EXPECT_FALSE(GpiSetMix(cv.hps, 99));
}

TEST(Primitives, BadArgumentsFail) {
    Canvas cv(4, 4);
    POINTL p{1, 1};
    // A control of 0 asks for neither outline nor fill, the multiplier 0 below gives an arc no
    // size, and 0x1234 is no presentation space.
    EXPECT_EQ(GpiBox(cv.hps, 0, &p, 0, 0), GPI_ERROR);
    EXPECT_EQ(GpiFullArc(cv.hps, DRO_FILL, 0), GPI_ERROR);
    EXPECT_EQ(GpiLine(0x1234, &p), GPI_ERROR);
    // The order matters from here on: ending fails because nothing is open, then the first begin
    // leaves an area open and so makes the second one fail.
    EXPECT_EQ(GpiEndArea(cv.hps), GPI_ERROR) << "no area was begun";
    EXPECT_TRUE(GpiBeginArea(cv.hps, 0));
    EXPECT_FALSE(GpiBeginArea(cv.hps, 0)) << "areas do not nest";
}

}  // namespace
