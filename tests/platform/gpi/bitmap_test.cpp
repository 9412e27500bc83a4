// Bitmaps from both header forms, their bits, resources and block transfers.
#include <cstring>

#include "tests/platform/gpi/canvas.h"

namespace {

// A bitmap file's info header + colour table + bits, as the toolkit's loader hands them over.
struct BitmapData {
    std::vector<BYTE> info;  // header and colour table
    // Rows run from the bottom up, each padded to a multiple of 4 bytes.
    std::vector<BYTE> bits;
};

BitmapData old_form_4bit() {
    // 3 x 2, 4 bits: bottom row indexes 0 1 2, top row 3 0 1; palette black, red, green, blue.
    BitmapData d;
    // The old header is 12 bytes: its own size, width, height, planes and bits per pixel.
    BITMAPINFOHEADER h{12, 3, 2, 1, 4};
    d.info.resize(12);
    std::memcpy(d.info.data(), &h, 12);
    // Entries are three bytes in the order blue, green, red, so 0, 0, 255 is red. The twelve
    // entries not listed are zero and complete the 16 that 4 bits can index.
    const BYTE pal[16 * 3] = {0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0};
    d.info.insert(d.info.end(), pal, pal + sizeof pal);
    // Two pixels share a byte, high half first: 0x01, 0x20 gives 0, 1, 2 and a spare half. Two
    // more bytes pad the row to 4.
    d.bits = {0x01, 0x20, 0, 0, 0x30, 0x10, 0, 0};
    return d;
}

BitmapData new_form_24bit() {
    BitmapData d;
    BITMAPINFOHEADER2 h{};
    h.cbFix = sizeof h;
    h.cx = 2;
    h.cy = 2;
    h.cPlanes = 1;
    // No colour table follows at 24 bits, so info is the header alone. A row is 2 x 3 = 6 bytes,
    // padded to 8.
    h.cBitCount = 24;
    d.info.resize(sizeof h);
    std::memcpy(d.info.data(), &h, sizeof h);
    // Bottom row: blue, white; top row: red, green (bytes are blue, green, red).
    d.bits = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
    return d;
}

BitmapData new_form_1bit() {
    BitmapData d;
    BITMAPINFOHEADER2 h{};
    // Sixteen bytes reach just through cBitCount, so the colour table must follow at offset 16 and
    // not after the full structure.
    h.cbFix = 16;  // a short new-form header, as some files carry
    h.cx = 10;
    h.cy = 1;
    h.cPlanes = 1;
    h.cBitCount = 1;
    d.info.resize(16);
    std::memcpy(d.info.data(), &h, 16);
    // New-form entries take four bytes, blue, green, red and a zero, against three in the old
    // form.
    const BYTE pal[] = {255, 255, 255, 0, 0, 0, 0, 0};  // 0 white, 1 black
    d.info.insert(d.info.end(), pal, pal + sizeof pal);
    d.bits = {0xA0, 0x40, 0, 0};  // 1010 0000 01: x = 0, 2 and 9 black
    return d;
}

TEST(Bitmaps, BothHeaderFormsDecodeBottomRowFirst) {
    // Each expect entry pairs a point, with y counted up from the bottom, with the RGB value
    // wanted there.
    struct Case { const char* name; BitmapData data; std::vector<std::pair<POINTL, ULONG>> expect; };
    const Case cases[] = {
        {"old form, 4 bits", old_form_4bit(),
         {{{0, 0}, 0x000000}, {{1, 0}, 0xFF0000}, {{2, 0}, 0x00FF00}, {{0, 1}, 0x0000FF}, {{2, 1}, 0xFF0000}}},
        {"new form, 24 bits", new_form_24bit(),
         {{{0, 0}, 0x0000FF}, {{1, 0}, 0xFFFFFF}, {{0, 1}, 0xFF0000}, {{1, 1}, 0x00FF00}}},
        {"short new form, 1 bit", new_form_1bit(),
         {{{0, 0}, 0x000000}, {{1, 0}, 0xFFFFFF}, {{2, 0}, 0x000000}, {{8, 0}, 0xFFFFFF}, {{9, 0}, 0x000000}}},
    };
    for (const Case& c : cases) {
        Canvas cv(1, 1);
        // Both forms travel as a BITMAPINFOHEADER2 pointer. The leading size field, 12 for the old
        // form, tells them apart.
        auto* hdr = reinterpret_cast<const BITMAPINFOHEADER2*>(c.data.info.data());
        // The bitmap is created without its bits. They go in below through GpiSetBitmapBits, which
        // is the path under test.
        HBITMAP hbm = GpiCreateBitmap(cv.hps, hdr, 0, nullptr, nullptr);
        ASSERT_NE(hbm, 0u) << c.name;
        BITMAPINFOHEADER params{};
        ASSERT_TRUE(GpiQueryBitmapParameters(hbm, &params));
        HDC dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
        SIZEL page{0, 0};
        // Setting bits and reading pels act on the bitmap selected into a memory presentation
        // space, so hbm gets a space of its own.
        HPS ps = GpiCreatePS(0, dc, &page, PU_PELS | GPIA_ASSOC);
        GpiSetBitmap(ps, hbm);
        ASSERT_EQ(GpiSetBitmapBits(ps, 0, params.cy, c.data.bits.data(),
                                   reinterpret_cast<const BITMAPINFO2*>(c.data.info.data())),
                  params.cy)
            << c.name;
        // RGB mode makes GpiQueryPel answer with an RGB value, which is what expect holds, and not
        // with a colour index.
        GpiCreateLogColorTable(ps, 0, LCOLF_RGB, 0, 0, nullptr);
        for (const auto& [p, rgb] : c.expect) EXPECT_EQ(GpiQueryPel(ps, &p), static_cast<LONG>(rgb)) << c.name << " at " << p.x << "," << p.y;
        EXPECT_FALSE(GpiDeleteBitmap(hbm)) << "a selected bitmap cannot be deleted";
        GpiSetBitmap(ps, 0);
        EXPECT_TRUE(GpiDeleteBitmap(hbm));
        GpiDestroyPS(ps);
        DevCloseDC(dc);
    }
}

TEST(Bitmaps, ParametersOfAnOldFormBitmap) {
    Canvas cv(1, 1);
    BITMAPINFOHEADER bih{12, 100, 275, 1, 24};
    HBITMAP hbm = GpiCreateBitmap(cv.hps, reinterpret_cast<const BITMAPINFOHEADER2*>(&bih), 0, nullptr, nullptr);
    BITMAPINFOHEADER out{};
    ASSERT_TRUE(GpiQueryBitmapParameters(hbm, &out));
    EXPECT_EQ(out.cx, 100);
    EXPECT_EQ(out.cy, 275);
    EXPECT_EQ(out.cBitCount, 24);
    GpiDeleteBitmap(hbm);
    // Two headers that must yield no handle: one with zero width, then one with a depth of 7 bits.
    BITMAPINFOHEADER bad{12, 0, 5, 1, 24};
    EXPECT_EQ(GpiCreateBitmap(cv.hps, reinterpret_cast<const BITMAPINFOHEADER2*>(&bad), 0, nullptr, nullptr), 0u);
    BITMAPINFOHEADER odd{12, 4, 4, 1, 7};
    EXPECT_EQ(GpiCreateBitmap(cv.hps, reinterpret_cast<const BITMAPINFOHEADER2*>(&odd), 0, nullptr, nullptr), 0u);
}

TEST(Bitmaps, CompiledInBitmapLoads) {
    Canvas cv(1, 1);
    // The last two arguments are the wanted size, and 0, 0 keeps the resource's own 48 x 32.
    HBITMAP hbm = GpiLoadBitmap(cv.hps, 0, 2001, 0, 0);
    ASSERT_NE(hbm, 0u);
    BITMAPINFOHEADER p{};
    GpiQueryBitmapParameters(hbm, &p);
    EXPECT_EQ(p.cx, 48);
    EXPECT_EQ(p.cy, 32);
    EXPECT_EQ(GpiLoadBitmap(cv.hps, 0, 4242, 0, 0), 0u);
    EXPECT_EQ(GpiLoadBitmap(cv.hps, 7, 2001, 0, 0), 0u) << "only module 0 holds resources";
    // Width and height scale independently: 48 x 32 becomes 96 x 16, twice as wide and half as
    // high.
    HBITMAP scaled = GpiLoadBitmap(cv.hps, 0, 2001, 96, 16);
    GpiQueryBitmapParameters(scaled, &p);
    EXPECT_EQ(p.cx, 96);
    EXPECT_EQ(p.cy, 16);
}

// A source canvas with a 2 x 2 checker of red and black in its lower-left 2 x 2 pixels.
void paint_checker(Canvas& src) {
    // RGB mode has to come first, because the colours set below are RGB values and not table
    // indexes.
    GpiCreateLogColorTable(src.hps, 0, LCOLF_RGB, 0, 0, nullptr);
    const struct { LONG x, y; LONG rgb; } px[] = {{0, 0, 0xFF0000}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0xFF0000}};
    for (auto p : px) {
        GpiSetColor(src.hps, p.rgb);
        POINTL pt{p.x, p.y};
        GpiSetPel(src.hps, &pt);
    }
}

TEST(Bitmaps, BlockTransferCopiesAndStretches) {
    Canvas src(2, 2), dst(8, 8);
    paint_checker(src);
    // The points are the target's lower left and upper right, then the source's lower left. With
    // three points the 2 x 2 size comes from the target and nothing is scaled.
    POINTL copy[3] = {{1, 1}, {3, 3}, {0, 0}};
    ASSERT_EQ(GpiBitBlt(dst.hps, src.hps, 3, copy, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    EXPECT_EQ(dst.at(1, 1), 0xFF0000u);
    // Target (2, 1) is one to the right of the target corner, so it shows source pixel (1, 0),
    // which is black.
    EXPECT_EQ(dst.at(2, 1), 0x000000u);
    EXPECT_EQ(dst.at(2, 2), 0xFF0000u);
    EXPECT_EQ(dst.at(3, 3), 0xFFFFFFu) << "the upper right point is exclusive";
    // Four points stretch: each source pixel becomes 2 x 2.
    dst.clear(0xFFFFFF);
    POINTL stretch[4] = {{4, 4}, {8, 8}, {0, 0}, {2, 2}};
    ASSERT_EQ(GpiBitBlt(dst.hps, src.hps, 4, stretch, ROP_SRCCOPY, BBO_IGNORE), GPI_OK);
    // Source (1, 1) fills x and y 6 to 7 and source (0, 0) fills 4 to 5, both red. The two black
    // pixels fill the other quarters, 2 x 4 = 8 pixels.
    EXPECT_EQ(dst.art(0xFF0000), "......##\n......##\n....##..\n....##..\n........\n........\n........\n........\n");
    EXPECT_EQ(dst.count(0x000000), 8);
}

TEST(Bitmaps, StretchOfFiftyOntoHundredDoublesTheImage) {
    Canvas src(50, 50, true), dst(100, 100, true);
    GpiSetColor(src.hps, 0x0000FF);
    POINTL a{10, 20}, b{19, 29};
    GpiMove(src.hps, &a);
    GpiBox(src.hps, DRO_FILL, &b, 0, 0);  // a 10 x 10 square
    // Doubling moves x 10 to 19 onto 20 to 39 and y 20 to 29 onto 40 to 59. The 100 blue pixels
    // become 20 x 20 = 400, with (20, 40) and (39, 59) as the outermost corners.
    POINTL pts[4] = {{0, 0}, {100, 100}, {0, 0}, {50, 50}};
    GpiBitBlt(dst.hps, src.hps, 4, pts, ROP_SRCCOPY, BBO_IGNORE);
    EXPECT_EQ(dst.count(0x0000FF), 400);
    EXPECT_EQ(dst.at(20, 40), 0x0000FFu);
    EXPECT_EQ(dst.at(39, 59), 0x0000FFu);
    EXPECT_EQ(dst.at(40, 60), 0xFFFFFFu);
    EXPECT_EQ(dst.at(19, 39), 0xFFFFFFu);
}

TEST(Bitmaps, SourceTransparentBlitKeepsDestinationWhereSourceIsBackground) {
    Canvas src(2, 2), dst(2, 2);
    paint_checker(src);
    dst.clear(0x00FF00);
    // The colour treated as transparent is the target's background colour, so it is set on dst and
    // not on src.
    GpiSetBackColor(dst.hps, CLR_BLACK);
    IMAGEBUNDLE ib{};
    ib.usBackMixMode = BM_SRCTRANSPARENT;
    // The mask limits the call to the back mix field; the rest of the bundle is not applied.
    GpiSetAttrs(dst.hps, PRIM_IMAGE, IBB_BACK_MIX_MODE, 0, &ib);
    POINTL pts[3] = {{0, 0}, {2, 2}, {0, 0}};
    GpiBitBlt(dst.hps, src.hps, 3, pts, ROP_SRCCOPY, BBO_IGNORE);
    EXPECT_EQ(dst.at(0, 0), 0xFF0000u);
    EXPECT_EQ(dst.at(1, 0), 0x00FF00u) << "black source pixel left the destination";
    EXPECT_EQ(dst.at(0, 1), 0x00FF00u);
    EXPECT_EQ(dst.at(1, 1), 0xFF0000u);
}

TEST(Bitmaps, DrawBitmapPlacesAndStretches) {
    Canvas cv(1, 1);
    BitmapData d = new_form_24bit();
    auto* hdr = reinterpret_cast<const BITMAPINFOHEADER2*>(d.info.data());
    // CBM_INIT fills the bitmap from the bits at creation, so it need not be selected anywhere
    // first.
    HBITMAP hbm = GpiCreateBitmap(cv.hps, hdr, CBM_INIT, d.bits.data(), reinterpret_cast<const BITMAPINFO2*>(d.info.data()));
    ASSERT_NE(hbm, 0u);
    Canvas dst(6, 6);
    // The point is where the lower left corner goes: the blue pixel (0, 0) lands on (3, 1) and the
    // green pixel (1, 1) on (4, 2).
    POINTL at{3, 1};
    ASSERT_TRUE(WinDrawBitmap(dst.hps, hbm, nullptr, &at, 0, 0, DBM_NORMAL));
    EXPECT_EQ(dst.at(3, 1), 0x0000FFu);
    EXPECT_EQ(dst.at(4, 2), 0x00FF00u);
    // Each pixel becomes 2 x 2, so red (0, 1) covers x 0 to 1 and y 2 to 3. The rectangle also
    // paints over the red pixel that the first draw left at (3, 2), which keeps the red count at
    // 4.
    RECTL big{0, 0, 4, 4};
    ASSERT_TRUE(WinDrawBitmap(dst.hps, hbm, nullptr, &big, 0, 0, DBM_STRETCH));
    EXPECT_EQ(dst.count(0xFF0000), 4);
    EXPECT_EQ(dst.at(0, 3), 0xFF0000u);
}

}  // namespace

namespace {

TEST(Bitmaps, BitsComeBackInPalettedForms) {
    // Red, white / black, pale grey, read back at 1, 4 and 8 bits.
    Canvas cv(2, 2, true);
    const struct { LONG x, y; LONG rgb; } px[] = {{0, 0, 0xFF0000}, {1, 0, 0xFFFFFF}, {0, 1, 0x000000}, {1, 1, 0xCCCCCC}};
    for (auto p : px) {
        GpiSetColor(cv.hps, p.rgb);
        POINTL pt{p.x, p.y};
        GpiSetPel(cv.hps, &pt);
    }
    for (USHORT bits : {1, 4, 8}) {
        // This leaves room for the largest colour table, 256 entries of 4 bytes at 8 bits. The
        // query writes the table behind the header, and GpiSetBitmapBits below reads it from the
        // same buffer.
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER2) + 256 * 4);
        BITMAPINFOHEADER2 h{};
        h.cbFix = sizeof h;
        h.cx = 2;
        h.cy = 2;
        h.cPlanes = 1;
        h.cBitCount = bits;
        std::memcpy(info.data(), &h, sizeof h);
        // Two pixels fit into one padded 4-byte row at each of the three depths, so two rows need
        // 8 bytes.
        std::vector<BYTE> data(8);
        auto* bi = reinterpret_cast<BITMAPINFO2*>(info.data());
        ASSERT_EQ(GpiQueryBitmapBits(cv.hps, 0, 2, data.data(), bi), 2) << bits;
        // Decoding what came back through the other direction gives the picture again,
        // up to the palette: at 4 and 8 bits exactly, at 1 bit in black and white.
        Canvas back(2, 2, true);
        ASSERT_EQ(GpiSetBitmapBits(back.hps, 0, 2, data.data(), bi), 2);
        // At 1 bit red falls to black and pale grey rises to white, so only those two pixels
        // differ from the original.
        std::vector<ULONG> want = bits == 1 ? std::vector<ULONG>{0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF}
                                            : std::vector<ULONG>{0xFF0000, 0xFFFFFF, 0x000000, 0xCCCCCC};
        EXPECT_EQ(back.pixels(), want) << bits << " bits";
    }
}

}  // namespace
