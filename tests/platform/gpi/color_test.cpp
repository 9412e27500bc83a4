// Colour tables and the colour attributes of a presentation space.
#include "tests/platform/gpi/canvas.h"

namespace {

// These tests set colours and attributes on a Canvas, then either paint a pel and read it back or
// query the value again. They cover the default colour table, entries loaded and forgotten, RGB
// mode and the background mix of the image bundle. The last test leaves colours for regions: it
// combines two overlapping squares in five modes and uses gpi_region to reach the result behind
// the handle and measure it.
TEST(Colors, DefaultTableHasTheSixteenPaletteColours) {
    struct Case { LONG clr; ULONG rgb; };
    const Case cases[] = {
        {CLR_BLACK, 0x000000}, {CLR_WHITE, 0xFFFFFF}, {CLR_BLUE, 0x0000FF}, {CLR_RED, 0xFF0000},
        {CLR_PINK, 0xFF00FF}, {CLR_GREEN, 0x00FF00}, {CLR_CYAN, 0x00FFFF}, {CLR_YELLOW, 0xFFFF00},
        {CLR_DARKGRAY, 0x808080}, {CLR_DARKBLUE, 0x000080}, {CLR_DARKRED, 0x800000}, {CLR_DARKPINK, 0x800080},
        {CLR_DARKGREEN, 0x008000}, {CLR_DARKCYAN, 0x008080}, {CLR_BROWN, 0x808000}, {CLR_PALEGRAY, 0xCCCCCC},
        {CLR_DEFAULT, 0x000000},
    };
    for (const Case& c : cases) {
        Canvas cv(2, 1);
        ASSERT_TRUE(GpiSetColor(cv.hps, c.clr)) << c.clr;
        POINTL p{1, 0};
        GpiSetPel(cv.hps, &p);
        EXPECT_EQ(cv.at(1, 0), c.rgb) << "colour " << c.clr;
        EXPECT_EQ(GpiQueryRGBColor(cv.hps, 0, c.clr), static_cast<LONG>(c.rgb));
    }
}

TEST(Colors, ConsecutiveEntriesAfterResetAndRgbMode) {
    Canvas cv(3, 1);
    const LONG entries[] = {0x123456, 0xABCDEF};
    // Loading starts at index 16 with two values, so 0x123456 becomes entry 16 and 0xABCDEF entry
    // 17. The default colours sit below 16 and are not overwritten.
    ASSERT_TRUE(GpiCreateLogColorTable(cv.hps, LCOL_RESET, LCOLF_CONSECRGB, 16, 2, entries));
    EXPECT_TRUE(GpiSetColor(cv.hps, 17));
    POINTL p{0, 0};
    GpiSetPel(cv.hps, &p);
    EXPECT_EQ(cv.at(0, 0), 0xABCDEFu);
    EXPECT_FALSE(GpiSetColor(cv.hps, 18)) << "entry 18 was never loaded";
    EXPECT_TRUE(GpiSetColor(cv.hps, CLR_RED)) << "the default entries stay";
    // A reset forgets the loaded entries.
    GpiCreateLogColorTable(cv.hps, LCOL_RESET, LCOLF_CONSECRGB, 0, 0, nullptr);
    EXPECT_FALSE(GpiSetColor(cv.hps, 16));
    // RGB mode takes colours as RGB values.
    ASSERT_TRUE(GpiCreateLogColorTable(cv.hps, LCOL_PURECOLOR, LCOLF_RGB, 0, 0, nullptr));
    EXPECT_TRUE(GpiSetColor(cv.hps, 0x102030));
    POINTL q{2, 0};
    GpiSetPel(cv.hps, &q);
    EXPECT_EQ(cv.at(2, 0), 0x102030u);
    EXPECT_EQ(GpiQueryPel(cv.hps, &q), 0x102030);
}

TEST(Colors, ImageBundleBackMixRoundTrips) {
    Canvas cv(1, 1);
    IMAGEBUNDLE ib{};
    // The return value is a mask and not a success flag, so only GPI_ALTERROR counts as failure.
    ASSERT_NE(GpiQueryAttrs(cv.hps, PRIM_IMAGE, IBB_BACK_MIX_MODE, &ib), GPI_ALTERROR);
    EXPECT_EQ(ib.usBackMixMode, BM_DEFAULT);
    ib.usBackMixMode = BM_SRCTRANSPARENT;
    ASSERT_TRUE(GpiSetAttrs(cv.hps, PRIM_IMAGE, IBB_BACK_MIX_MODE, 0, &ib));
    IMAGEBUNDLE back{};
    GpiQueryAttrs(cv.hps, PRIM_IMAGE, IBB_BACK_MIX_MODE, &back);
    EXPECT_EQ(back.usBackMixMode, BM_SRCTRANSPARENT);
    LINEBUNDLE lb{};
    GpiQueryAttrs(cv.hps, PRIM_LINE, LBB_BACK_MIX_MODE, &lb);
    EXPECT_EQ(lb.usBackMixMode, BM_DEFAULT) << "only the image bundle changed";
}

}  // namespace

namespace {

TEST(RegionHandles, CombineModes) {
    // Two squares of area 100 share 5 x 5 = 25. That gives 100 + 100 - 25 = 175 for OR, 75 for
    // DIFF and 175 - 25 = 150 for XOR, while COPY keeps the first square alone.
    const RECTL a{0, 0, 10, 10}, b{5, 5, 15, 15};
    // complexity is what the combine call returns: RGN_RECT if one rectangle is enough, else
    // RGN_COMPLEX. The flags stand for (0, 0), which lies only in a, (7, 7), in both, and (14,
    // 14), only in b.
    struct Case { LONG mode; long long area; LONG complexity; bool has_corner_a, has_overlap, has_corner_b; };
    const Case cases[] = {
        {CRGN_OR, 175, RGN_COMPLEX, true, true, true},
        {CRGN_AND, 25, RGN_RECT, false, true, false},
        {CRGN_DIFF, 75, RGN_COMPLEX, true, false, false},
        {CRGN_XOR, 150, RGN_COMPLEX, true, false, true},
        {CRGN_COPY, 100, RGN_RECT, true, true, false},
    };
    for (const Case& c : cases) {
        // The combine call writes into a region that already exists, so out is created empty
        // beforehand.
        HRGN ra = GpiCreateRegion(0, 1, &a), rb = GpiCreateRegion(0, 1, &b), out = GpiCreateRegion(0, 0, nullptr);
        EXPECT_EQ(GpiCombineRegion(0, out, ra, rb, c.mode), c.complexity) << c.mode;
        const Region* g = gpi_region(out);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->area(), c.area) << c.mode;
        EXPECT_EQ(g->contains(0, 0), c.has_corner_a) << c.mode;
        EXPECT_EQ(g->contains(7, 7), c.has_overlap) << c.mode;
        EXPECT_EQ(g->contains(14, 14), c.has_corner_b) << c.mode;
        for (HRGN h : {ra, rb, out}) EXPECT_TRUE(GpiDestroyRegion(0, h));
    }
    HRGN e = GpiCreateRegion(0, 0, nullptr);
    RECTL box;
    EXPECT_EQ(GpiQueryRegionBox(0, e, &box), RGN_NULL);
    // Target and first source are valid here, so the unknown handle 0x1234 alone causes the error.
    EXPECT_EQ(GpiCombineRegion(0, e, e, 0x1234, CRGN_OR), RGN_ERROR);
    GpiDestroyRegion(0, e);
    EXPECT_EQ(gpi_region(e), nullptr);
}

}  // namespace
