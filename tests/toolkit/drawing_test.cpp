// Drawing with the current colours on windows and pixmaps, pixmap constructors and block
// transfers, checked pixel by pixel on the headless desktop.
#include <cstdio>
#include <string>
#include <vector>
#include "tests/toolkit/fixture.h"
#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/display/screen.h"
#include "tests/support/test_support.h"
#include "toolkit/widgets/pixmap.h"

using namespace tltest;

namespace {

constexpr ULONG kRed = TL_RGB(255, 0, 0);
constexpr ULONG kGreen = TL_RGB(0, 255, 0);
constexpr ULONG kBlue = TL_RGB(0, 0, 255);
constexpr ULONG kBlack = TL_RGB(0, 0, 0);

// Pixel (x, y) of a pixmap in toolkit coordinates, as 0xRRGGBB.
uint32_t pel(HPIXMAP pix, LONG x, LONG y) {
    // Puts the presentation space in RGB mode, since GpiQueryPel otherwise answers a colour index
    // that could not be compared with 0xRRGGBB values.
    GpiCreateLogColorTable(pix->hps, LCOL_PURECOLOR, LCOLF_RGB, 0, 0, nullptr);
    // Gpi counts rows from the bottom, so in a pixmap 30 high toolkit row 0 is Gpi row 29.
    POINTL p{x, (LONG)pix->height - y - 1};
    return (uint32_t)GpiQueryPel(pix->hps, &p) & 0xFFFFFF;
}

// A 24-bit "BM" file of w x h, every pixel `rgb` except (0, 0) top left, which is `corner`.
std::string bmp24(int w, int h, uint32_t rgb, uint32_t corner) {
    // Rows are padded to a multiple of 4 bytes: a width of 3 needs 9 bytes and takes 12, a width
    // of 100 takes exactly 300.
    const int row = (w * 3 + 3) / 4 * 4;
    std::string d(14 + 40 + (size_t)row * h, '\0');
    auto put32 = [&](size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[off + i] = (char)(v >> (8 * i));
    };
    d[0] = 'B';
    d[1] = 'M';
    put32(2, (uint32_t)d.size());
    // Pixel data starts right after the 14-byte file header and the 40-byte info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)w);
    put32(22, (uint32_t)h);
    // Planes and bits per pixel are 16-bit fields; the zero fill already supplies their high
    // bytes.
    d[26] = 1;
    d[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = (x == 0 && y == h - 1) ? corner : rgb;  // rows are bottom first
            size_t o = 54 + (size_t)y * row + (size_t)x * 3;
            // A 24-bit pixel is stored blue, green, red.
            d[o] = (char)(c & 0xFF);
            d[o + 1] = (char)((c >> 8) & 0xFF);
            d[o + 2] = (char)((c >> 16) & 0xFF);
        }
    return d;
}

// Writes a file at the root of drive C and answers its system path.
std::string write_file(const std::string& name, const std::string& data) {
    std::string path = "C:\\" + name;
    FILE* f = dos_fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    return path;
}

// Gives each test a 200 x 120 drawing area in a real frame, plus readback of its pixels from the
// screen. The drives member is built before SetUp runs and outlives TearDown, so files can be
// written during the whole test. The windows are left for the base TearDown to destroy.
class Drawing : public Toolkit {
protected:
    trellis_test::TestDrives drives;
    HWND frame = 0, area = 0;
    void SetUp() override {
        // The base starts the toolkit, which has to happen before the first window is made.
        Toolkit::SetUp();
        frame = window(220, 140);
        area = tl_render_new(100);
        ASSERT_NE(area, 0u);
        tl_box_pack_start(frame, area, 200, 120, 0, 0, 0);
        size_client(frame, 220, 141);  // a new size lays the packed area out
        pump(50);
        // Text drawn with background 16 leaves what is behind it, so a test that wants a filled
        // text box sets another background itself.
        tl_color_background_set(16);
    }
    // Pixel (x, y) of the drawing area in toolkit coordinates.
    uint32_t win_pel(LONG x, LONG y) {
        // The top edge of a PM rectangle is exclusive, so toolkit row 0 is the screen row yTop -
        // 1. The rectangle is asked for on each call and follows the area if it moves.
        const RECTL r = automation::rect_on_screen(area);
        return screen_pixel(r.xLeft + x, r.yTop - 1 - y) & 0xFFFFFF;
    }
    // Leaves `colour` as the current foreground, so callers pick their own drawing colour
    // afterwards.
    void clear_area(ULONG colour) {
        tl_color_foreground_set(colour);
        tl_draw_rect(area, nullptr, 1, 0, 0, 200, 120);
    }
};

}  // namespace

// Runs the same drawing calls on the window and on the pixmap. Both start out black, so a value of
// 0 read back means that the pixel was not touched.
TEST_F(Drawing, PointsAndOnePixelRectanglesOnWindowsAndPixmaps) {
    HPIXMAP pix = tl_pixmap_new(area, 40, 30, 0);
    ASSERT_NE(pix, nullptr);
    tl_color_foreground_set(kBlack);
    tl_draw_rect(0, pix, 1, 0, 0, 40, 30);
    clear_area(kBlack);

    struct Case { bool on_window; };
    for (Case c : {Case{true}, Case{false}}) {
        // The drawing calls take a window and a pixmap and draw on the one that is given; the
        // other is passed as 0 or null.
        HWND w = c.on_window ? area : 0;
        HPIXMAP p = c.on_window ? nullptr : pix;
        auto at = [&](LONG x, LONG y) { return c.on_window ? win_pel(x, y) : pel(pix, x, y); };
        tl_color_foreground_set(kRed);
        EXPECT_NE(tl_draw_point(w, p, 0, 0), 0);
        EXPECT_EQ(at(0, 0), 0xFF0000u) << "the top-left pixel";
        EXPECT_EQ(at(1, 0), 0u);
        EXPECT_EQ(at(0, 1), 0u);

        tl_color_foreground_set(kGreen);
        tl_draw_rect(w, p, 1, 10, 12, 1, 1);
        int green = 0;
        // Scans the 7 x 7 pixels around (10, 12), so a rectangle that is one pixel too large or
        // displaced by one is caught as well.
        for (LONG y = 9; y <= 15; ++y)
            for (LONG x = 7; x <= 13; ++x) green += at(x, y) == 0x00FF00u;
        EXPECT_EQ(green, 1) << (c.on_window ? "window" : "pixmap");
        EXPECT_EQ(at(10, 12), 0x00FF00u);

        // A palette colour goes through the palette.
        tl_color_foreground_set(TL_CLR_BLUE);
        // Both end points belong to the line: columns 2 to 8 are drawn and column 9 stays black.
        tl_draw_line(w, p, 2, 20, 8, 20);
        EXPECT_EQ(at(2, 20), (uint32_t)gpi_default_palette_rgb(CLR_BLUE));
        EXPECT_EQ(at(8, 20), (uint32_t)gpi_default_palette_rgb(CLR_BLUE));
        EXPECT_EQ(at(9, 20), 0u);

        // An outline rectangle leaves its inside alone.
        tl_color_foreground_set(kBlue);
        // A 10 x 8 rectangle at (20, 5) covers columns 20 to 29 and rows 5 to 12, so (29, 12) is
        // its last corner and (30, 12) is already outside.
        tl_draw_rect(w, p, 0, 20, 5, 10, 8);
        EXPECT_EQ(at(20, 5), 0x0000FFu);
        EXPECT_EQ(at(29, 12), 0x0000FFu);
        EXPECT_EQ(at(25, 8), 0u);
        EXPECT_EQ(at(30, 12), 0u);
    }
    EXPECT_EQ(tl_draw_point(0, nullptr, 0, 0), 0) << "neither a window nor a pixmap";
    EXPECT_EQ(tl_draw_text(0, nullptr, 0, 0, "x"), 0);
    tl_pixmap_destroy(pix);
}

// Draws the same text over green with and without a background colour and counts the pixels within
// the measured text box.
TEST_F(Drawing, TextKeepsWhatIsBehindItOnlyWithBackground16) {
    HPIXMAP pix = tl_pixmap_new(area, 120, 40, 0);
    ASSERT_NE(pix, nullptr);
    int tw = 0, th = 0;
    tl_font_text_extents(0, pix, "Hamburgefont", &tw, &th);
    ASSERT_GT(tw, 20);
    ASSERT_GT(th, 5);
    // The text starts at column 1 of a pixmap 120 wide, so a wider measure would run off its right
    // side.
    ASSERT_LT(tw, 118);

    struct Case { ULONG back; bool keeps_green; };
    for (Case c : {Case{16, true}, Case{TL_CLR_WHITE, false}}) {
        tl_color_background_set(16);
        tl_color_foreground_set(kGreen);
        tl_draw_rect(0, pix, 1, 0, 0, 120, 40);
        tl_color_foreground_set(kBlack);
        tl_color_background_set(c.back);
        tl_draw_text(0, pix, 1, 2, "Hamburgefont");
        int green = 0, white = 0, dark = 0;
        for (LONG y = 2; y < 2 + th; ++y)
            for (LONG x = 1; x < 1 + tw; ++x) {
                uint32_t p = pel(pix, x, y);
                green += p == 0x00FF00u;
                white += p == 0xFFFFFFu;
                // Dark means every channel below 0x80, which tolerates softened letter edges.
                // Pixels blended between letter and background may fall into none of the three
                // counts, hence the loose limits below.
                dark += (p >> 16) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
            }
        EXPECT_GT(dark, 20) << "no letters, background " << c.back;
        if (c.keeps_green) {
            EXPECT_GT(green, tw * th / 3);
            EXPECT_EQ(white, 0);
        } else {
            EXPECT_EQ(green, 0) << "the text box is cleared first";
            EXPECT_GT(white, tw * th / 3);
        }
        EXPECT_EQ(pel(pix, 1 + tw + 2, 2 + th / 2), 0x00FF00u) << "outside the text box";
    }

    // A pixmap's own font changes the measure.
    ASSERT_EQ(tl_pixmap_set_font(pix, "24.Helv"), 0);
    int bw = 0, bh = 0;
    tl_font_text_extents(0, pix, "Hamburgefont", &bw, &bh);
    EXPECT_GT(bh, th);
    EXPECT_GT(bw, tw);
    EXPECT_EQ(tl_pixmap_set_font(pix, ""), 1);
    EXPECT_EQ(tl_pixmap_set_font(nullptr, "9.WarpSans"), 1);

    // The window's own measure agrees with its presentation space.
    int ww = -1, wh = -1;
    // The sizes start at -1, so reading 0 shows that the empty string was measured and the result
    // stored.
    tl_font_text_extents(area, nullptr, "", &ww, &wh);
    EXPECT_EQ(ww, 0);
    // The height pointer may be null when just the width is wanted.
    tl_font_text_extents(area, nullptr, "Hamburgefont", &ww, nullptr);
    EXPECT_GT(ww, 20);
    tl_pixmap_destroy(pix);
}

// Checks block transfers with and without a transparent colour, then a stretch to double size, at
// the pixels on either side of each expected edge.
TEST_F(Drawing, TransparentBlitAndTwiceStretch) {
    clear_area(kBlue);
    HPIXMAP src = tl_pixmap_new(area, 10, 10, 0);
    ASSERT_NE(src, nullptr);
    tl_color_foreground_set(kBlack);
    tl_draw_rect(0, src, 1, 0, 0, 10, 10);
    tl_color_foreground_set(kRed);
    // The red square covers 3 to 6 both ways, so after the transfer to (20, 10) it spans columns
    // 23 to 26 and rows 13 to 16, and (27, 17) is the first pixel past its corner.
    tl_draw_rect(0, src, 1, 3, 3, 4, 4);
    EXPECT_EQ(tl_pixmap_set_transparent_color(src, TL_CLR_BLACK), src);
    EXPECT_EQ(tl_pixmap_bitblt(area, nullptr, 20, 10, 10, 10, 0, src, 0, 0), 0);
    EXPECT_EQ(win_pel(20, 10), 0x0000FFu) << "black is transparent";
    EXPECT_EQ(win_pel(29, 19), 0x0000FFu);
    EXPECT_EQ(win_pel(23, 13), 0xFF0000u);
    EXPECT_EQ(win_pel(26, 16), 0xFF0000u);
    EXPECT_EQ(win_pel(27, 17), 0x0000FFu);

    // Opaque again once the colour is none.
    tl_pixmap_set_transparent_color(src, 16);
    tl_pixmap_bitblt(area, nullptr, 40, 10, 10, 10, 0, src, 0, 0);
    EXPECT_EQ(win_pel(40, 10), 0u);

    HPIXMAP pat = tl_pixmap_new(area, 50, 50, 0);
    ASSERT_NE(pat, nullptr);
    tl_color_foreground_set(kRed);
    tl_draw_rect(0, pat, 1, 0, 0, 25, 50);
    tl_color_foreground_set(kBlue);
    tl_draw_rect(0, pat, 1, 25, 0, 25, 50);
    tl_color_foreground_set(kGreen);
    // One source pixel becomes a 2 x 2 block: (10, 5) lands on columns 20 and 21, rows 10 and 11.
    // In the same way the last red column, 24, fills 48 and 49, and blue begins at 50.
    tl_draw_point(0, pat, 10, 5);
    HPIXMAP big = tl_pixmap_new(area, 100, 100, 0);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(tl_pixmap_stretch_bitblt(0, big, 0, 0, 100, 100, 0, pat, 0, 0, 50, 50), 0);
    for (auto [x, y] : {std::pair{20, 10}, {21, 10}, {20, 11}, {21, 11}}) EXPECT_EQ(pel(big, x, y), 0x00FF00u) << x << "," << y;
    EXPECT_EQ(pel(big, 22, 10), 0xFF0000u);
    EXPECT_EQ(pel(big, 20, 12), 0xFF0000u);
    EXPECT_EQ(pel(big, 49, 99), 0xFF0000u);
    EXPECT_EQ(pel(big, 50, 0), 0x0000FFu);

    EXPECT_EQ(tl_pixmap_stretch_bitblt(0, big, 0, 0, 100, 100, 0, pat, 0, 0, 50, -1), 1) << "one size only";
    EXPECT_EQ(tl_pixmap_bitblt(0, big, 0, 0, 10, 10, 0, nullptr, 0, 0), 1) << "no source";
    EXPECT_EQ(tl_pixmap_bitblt(0, nullptr, 0, 0, 10, 10, 0, pat, 0, 0), 1) << "no target";
    tl_pixmap_destroy(src);
    tl_pixmap_destroy(pat);
    tl_pixmap_destroy(big);
}

TEST_F(Drawing, EllipsesArcsAndPolygons) {
    HPIXMAP pix = tl_pixmap_new(area, 200, 100, 0);
    ASSERT_NE(pix, nullptr);
    // Blackens the pixmap and leaves red as the foreground for the shape that follows.
    auto clear = [&] {
        tl_color_foreground_set(kBlack);
        tl_draw_rect(0, pix, 1, 0, 0, 200, 100);
        tl_color_foreground_set(kRed);
    };
    clear();
    // With flag 2 the last two numbers are the full width and height: around (60, 40), 100 x 50
    // reaches columns 10 to 110 and rows 15 to 65. The next loop looks one pixel beyond each
    // extreme and at the empty centre.
    tl_draw_arc(0, pix, 2, 60, 40, 0, 0, 100, 50);
    for (auto [x, y] : {std::pair{10, 40}, {110, 40}, {60, 15}, {60, 65}}) EXPECT_EQ(pel(pix, x, y), 0xFF0000u) << x << "," << y;
    for (auto [x, y] : {std::pair{9, 40}, {111, 40}, {60, 14}, {60, 66}, {60, 40}}) EXPECT_EQ(pel(pix, x, y), 0u) << x << "," << y;
    clear();
    // Flag 3 is 2 plus the fill bit 1.
    tl_draw_arc(0, pix, 3, 60, 40, 0, 0, 100, 50);
    EXPECT_EQ(pel(pix, 60, 40), 0xFF0000u) << "filled";
    EXPECT_EQ(pel(pix, 105, 40), 0xFF0000u);
    EXPECT_EQ(pel(pix, 60, 70), 0u);

    // The arc from the right to the left through increasing angle (downwards on screen).
    clear();
    // Without flag 2 the two pairs are the start and end points. Both lie 30 from the centre (100,
    // 50), so the arc passes through (100, 80) and not through (100, 20).
    tl_draw_arc(0, pix, 0, 100, 50, 130, 50, 70, 50);
    EXPECT_EQ(pel(pix, 100, 80), 0xFF0000u);
    EXPECT_EQ(pel(pix, 100, 20), 0u);

    // Polygons: a filled triangle; a negative or zero count draws nothing.
    clear();
    // The slanted side runs along x + y = 60, so (15, 15) is inside the triangle and (45, 45) is
    // outside.
    const int xs[] = {10, 50, 10}, ys[] = {10, 10, 50};
    tl_draw_polygon(0, pix, 1, 3, xs, ys);
    EXPECT_EQ(pel(pix, 15, 15), 0xFF0000u);
    EXPECT_EQ(pel(pix, 45, 45), 0u);
    clear();
    tl_draw_polygon(0, pix, 0, 3, xs, ys);
    EXPECT_EQ(pel(pix, 30, 10), 0xFF0000u) << "the outline";
    EXPECT_EQ(pel(pix, 15, 15), 0u);
    EXPECT_EQ(pel(pix, 10, 30), 0u) << "not closed back to the first point";
    clear();
    for (int count : {0, -1, -100000}) tl_draw_polygon(0, pix, 1, count, xs, ys);
    int red = 0;
    for (LONG y = 0; y < 60; ++y)
        for (LONG x = 0; x < 60; ++x) red += pel(pix, x, y) == 0xFF0000u;
    EXPECT_EQ(red, 0);
    tl_pixmap_destroy(pix);
}

TEST_F(Drawing, PixmapConstructorsGiveAClearResult) {
    EXPECT_EQ(tl_pixmap_new(area, 0, 0, 0), nullptr);
    EXPECT_EQ(tl_pixmap_new(area, 20000, 20000, 0), nullptr);
    HPIXMAP small = tl_pixmap_new(area, 3, 2, 8);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 3u);
    EXPECT_EQ(small->height, 2u);
    // 16 stands for no transparent colour, so a new pixmap is copied opaque.
    EXPECT_EQ(small->transcolor, 16u);
    tl_pixmap_destroy(small);

    // A height of 275 does not fit in one byte, and the three channels of 0x123456 differ, so a
    // misread height or swapped channels would show. The red corner shows whether the rows are the
    // right way up.
    const std::string good = bmp24(100, 275, 0x123456, 0xFF0000);
    const std::string path = write_file("drawing_picture.bmp", good);
    // The second name lacks ".bmp", so the loader has to find the file without its extension.
    for (std::string name : {path, path.substr(0, path.size() - 4)}) {
        HPIXMAP pix = tl_pixmap_new_from_file(area, name.c_str());
        ASSERT_NE(pix, nullptr) << name;
        EXPECT_EQ(pix->width, 100u);
        EXPECT_EQ(pix->height, 275u);
        EXPECT_EQ(pel(pix, 0, 0), 0xFF0000u);
        EXPECT_EQ(pel(pix, 50, 100), 0x123456u);
        tl_pixmap_destroy(pix);
    }
    HPIXMAP from_data = tl_pixmap_new_from_data(area, good.data(), (int)good.size());
    ASSERT_NE(from_data, nullptr);
    EXPECT_EQ(from_data->height, 275u);
    tl_pixmap_destroy(from_data);

    // A bitmap array: its first bitmap.
    std::string array = "BA" + std::string(12, '\0') + good;
    // The 14-byte array header moves the offset field from 10 to 24 and its value from 54 to 68.
    for (int i = 0; i < 4; ++i) array[10 + 14 + i] = (char)((54 + 14) >> (8 * i));  // offBits counts from the file start
    HPIXMAP first = tl_pixmap_new_from_data(area, array.data(), (int)array.size());
    EXPECT_EQ(first, nullptr) << "data must start with \"BM\"";
    const std::string array_path = write_file("drawing_array.bmp", array);
    first = tl_pixmap_new_from_file(area, array_path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 100u);
    tl_pixmap_destroy(first);

    std::string lying = good;
    // Turns the pixel offset from 54 into 0xFFFFFF, about 16 million, in a file of 82554 bytes.
    lying[10] = (char)0xFF;  // pixel data beyond the end of the file
    lying[11] = (char)0xFF;
    lying[12] = (char)0xFF;
    struct Bad { const char* what; std::string data; };
    // The first entry ends inside the info header; the third keeps three full rows of 300 bytes
    // and 100 bytes of a fourth.
    const Bad bad[] = {{"truncated header", good.substr(0, 20)},
                       {"lies about its data", lying},
                       {"pixel rows cut short", good.substr(0, 54 + 1000)},
                       {"one byte", "B"},
                       {"not a bitmap", "GIF89a....."},
                       {"empty", ""}};
    for (const Bad& b : bad) {
        EXPECT_EQ(tl_pixmap_new_from_data(area, b.data.data(), (int)b.data.size()), nullptr) << b.what;
        const std::string p = write_file("drawing_bad.bmp", b.data);
        EXPECT_EQ(tl_pixmap_new_from_file(area, p.c_str()), nullptr) << b.what;
    }
    EXPECT_EQ(tl_pixmap_new_from_file(area, "/nonexistent/picture"), nullptr);
    EXPECT_EQ(tl_pixmap_new_from_data(area, nullptr, 10), nullptr);
    EXPECT_EQ(tl_pixmap_grab(area, 54321), nullptr) << "no such resource";
}

TEST_F(Drawing, DrawingAreasGetExposeEventsAndTheFocus) {
    int exposed = 0;
    // A lambda that converts to a plain function pointer cannot capture, so the counter travels
    // through the signal's data pointer.
    TL_EXPOSE_FUNC paint = [](HWND w, TL_EXPOSE*, void* data) -> int {
        ++*static_cast<int*>(data);
        tl_color_foreground_set(TL_RGB(1, 2, 3));
        tl_draw_rect(w, nullptr, 1, 0, 0, 5, 5);
        return 0;
    };
    tl_signal_connect(area, "expose_event", TL_SIGNAL_FUNC(paint), &exposed);
    // The handler runs once messages are processed, so the wait must come before the pixel is
    // read.
    WinInvalidateRect(area, nullptr, FALSE);
    ASSERT_TRUE(pump_until([&] { return exposed > 0; }));
    EXPECT_EQ(win_pel(4, 4), 0x010203u);
    click(area);
    ASSERT_TRUE(pump_until([&] { return WinQueryFocus(HWND_DESKTOP) == area; }));
}
