// Pointers and icons: resources, stock pointers, icon file decoding and drawing them.
#include "tests/platform/gpi/canvas.h"
#include "toolkit/platform/gpi/icon_file.h"
#include "tests/support/test_support.h"

#include <filesystem>

namespace {

// The helpers build tiny icon files byte by byte, one in the system's own form and one as a
// Windows .ico. The tests hand them to the decoder directly or through a file on a drive, and also
// load, share, destroy and draw pointers. put16 and put32 store the low byte first and write in
// place, so the vector must already be long enough. Decoded images list the top row first, while
// bits in the file and canvas coordinates start at the bottom.
void put16(std::vector<BYTE>& d, size_t o, unsigned v) { d[o] = v & 255, d[o + 1] = (v >> 8) & 255; }
void put32(std::vector<BYTE>& d, size_t o, ULONG v) { for (int i = 0; i < 4; ++i) d[o + i] = (v >> (8 * i)) & 255; }

// A 2 x 2 colour icon in the system's own form: red, clear / black (inverted), blue.
std::vector<BYTE> os2_color_icon() {
    // The 90 bytes are a 26-byte header block with a 6-byte palette, a second 26-byte block, which
    // makes 58, then 16 bytes of mask and 16 of colour.
    std::vector<BYTE> d(90, 0);
    put16(d, 0, 0x4943);
    put32(d, 10, 58);                    // mask bits
    // The mask is 4 high for an icon of height 2, because it stacks two halves of 4-byte rows: XOR
    // from offset 58 and AND from offset 66.
    put32(d, 14, 12), put16(d, 18, 2), put16(d, 20, 4), put16(d, 22, 1), put16(d, 24, 1);
    d[29] = d[30] = d[31] = 255;         // palette: black, white
    put16(d, 32, 0x4943);
    put32(d, 42, 74);                    // colour bits
    put32(d, 46, 12), put16(d, 50, 2), put16(d, 52, 2), put16(d, 54, 1), put16(d, 56, 24);
    // AND alone makes a pixel clear, and AND with XOR makes it inverted. So row 0, x1 decodes to
    // 0, and row 1, x0, which has both bits, is expected as opaque black.
    d[58 + 4] = 0x80;                    // XOR row 1: x0
    d[58 + 8] = 0x40;                    // AND row 0: x1
    d[58 + 12] = 0x80;                   // AND row 1: x0
    d[74 + 2] = 255;                     // row 0, x0 red
    // A padded colour row is 8 bytes and a pixel 3, so + 8 + 3 reaches the blue byte of the second
    // pixel in the second row.
    d[74 + 8 + 3] = 255;                 // row 1, x1 blue
    return d;
}

// The same idea as a Windows .ico: black, red / green, clear.
std::vector<BYTE> windows_icon() {
    // The directory with its one entry takes 22 bytes and the header 40. Two 8-byte colour rows
    // and two 4-byte mask rows follow.
    std::vector<BYTE> d(22 + 40 + 16 + 8, 0);
    put16(d, 2, 1), put16(d, 4, 1);
    d[6] = 2, d[7] = 2;
    put16(d, 10, 1), put16(d, 12, 24);
    // The entry records the length of the image, 64 bytes, and where it starts, 22.
    put32(d, 14, 40 + 16 + 8), put32(d, 18, 22);
    // The height of 4 counts colour and mask rows together, so the picture itself is 2 high.
    put32(d, 22, 40), put32(d, 26, 2), put32(d, 30, 4), put16(d, 34, 1), put16(d, 36, 24);
    size_t x = 62;
    d[x + 1] = 255;                              // row 0 x0 green
    d[x + 3] = d[x + 4] = d[x + 5] = 255;        // row 0 x1 white
    d[x + 8 + 3 + 2] = 255;                      // row 1 x1 red
    // The AND bit outweighs the colour: x1 is white in the colour bits but must decode to 0.
    d[x + 16] = 0x40;                            // AND row 0: x1 clear
    return d;
}

TEST(Icons, FilesOfBothFamiliesDecode) {
    // top_first holds alpha, red, green and blue from the high byte down, and 0 is a clear pixel.
    struct Case { const char* name; std::vector<BYTE> data; std::vector<ULONG> top_first; };
    const Case cases[] = {
        {"system colour icon", os2_color_icon(), {0xFF000000u, 0xFF0000FFu, 0xFFFF0000u, 0u}},
        {"windows icon", windows_icon(), {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0u}},
    };
    for (const Case& c : cases) {
        std::vector<gpi::IconImage> imgs = gpi::decode_icon_file(c.data);
        ASSERT_EQ(imgs.size(), 1u) << c.name;
        EXPECT_EQ(imgs[0].width, 2);
        EXPECT_EQ(imgs[0].height, 2);
        EXPECT_EQ(imgs[0].argb, c.top_first) << c.name;
    }
    // Truncated or foreign data is no icon, without reading past the end.
    std::vector<BYTE> cut = os2_color_icon();
    // At 70 bytes both header blocks are whole, but the mask bits break off and the colour bits,
    // due at 74, are missing altogether.
    cut.resize(70);
    EXPECT_TRUE(gpi::decode_icon_file(cut).empty());
    EXPECT_TRUE(gpi::decode_icon_file(std::vector<BYTE>(100, 'x')).empty());
}

TEST(Pointers, CompiledInPointersAndTheirBitmaps) {
    for (ULONG id : {2000u, 3800u, 3810u}) {
        HPOINTER p = WinLoadPointer(1, 0, id);
        ASSERT_NE(p, 0u) << id;
        EXPECT_GE(p, 0x10000u);
        POINTERINFO pi{};
        ASSERT_TRUE(WinQueryPointerInfo(p, &pi));
        BITMAPINFOHEADER c{}, m{}, mc{};
        ASSERT_TRUE(GpiQueryBitmapParameters(pi.hbmColor, &c));
        ASSERT_TRUE(GpiQueryBitmapParameters(pi.hbmPointer, &m));
        ASSERT_TRUE(GpiQueryBitmapParameters(pi.hbmMiniColor, &mc));
        EXPECT_EQ(c.cx, 32);
        EXPECT_EQ(c.cy, 32);
        EXPECT_EQ(m.cy, 64) << "mask holds both halves";
        EXPECT_EQ(mc.cx, 16);
        // The handle must stop working once destroyed, so the query after it has to fail.
        EXPECT_TRUE(WinDestroyPointer(p));
        EXPECT_FALSE(WinQueryPointerInfo(p, &pi));
    }
    // Both failures give 0: first an unknown id, then a known id in a module other than 0.
    EXPECT_EQ(WinLoadPointer(1, 0, 4242), 0u);
    EXPECT_EQ(WinLoadPointer(1, 9, 2000), 0u);
}

TEST(Pointers, StockPointersAreSharedUnlessCopied) {
    const LONG ids[] = {SPTR_ARROW, SPTR_TEXT, SPTR_WAIT, SPTR_SIZEWE, SPTR_SIZENS, SPTR_MOVE, SPTR_ICONERROR,
                        SPTR_ICONWARNING, SPTR_ICONINFORMATION, SPTR_ICONQUESTION, SPTR_FOLDER, SPTR_FILE, SPTR_ILLEGAL};
    for (LONG id : ids) {
        // FALSE asks for the shared handle, the same on each call and refused by
        // WinDestroyPointer. TRUE makes a separate copy that the caller destroys.
        HPOINTER a = WinQuerySysPointer(1, id, FALSE);
        ASSERT_NE(a, 0u) << id;
        EXPECT_EQ(WinQuerySysPointer(1, id, FALSE), a);
        EXPECT_FALSE(WinDestroyPointer(a)) << "a shared pointer stays";
        HPOINTER b = WinQuerySysPointer(1, id, TRUE);
        EXPECT_NE(b, a);
        EXPECT_TRUE(WinDestroyPointer(b));
    }
    EXPECT_EQ(WinQuerySysPointer(1, 999, FALSE), 0u);
    HPOINTER arrow = WinQuerySysPointer(1, SPTR_ARROW, FALSE);
    ASSERT_TRUE(WinSetPointer(1, arrow));
    EXPECT_EQ(WinQueryPointer(1), arrow);
    EXPECT_FALSE(WinSetPointer(1, 0x1234567));
}

TEST(Pointers, DrawingKeepsTransparentPixelsAndStretches) {
    HPOINTER p = WinLoadPointer(1, 0, 3810);  // the folder: transparent around it
    Canvas normal(64, 64), half(64, 64), big(64, 64);
    normal.clear(0x00FF00), half.clear(0x00FF00), big.clear(0x00FF00);
    ASSERT_TRUE(WinDrawPointer(normal.hps, 0, 0, p, DP_NORMAL));
    ASSERT_TRUE(WinDrawPointer(half.hps, 0, 0, p, DP_HALFTONED));
    ASSERT_TRUE(WinStretchPointer(big.hps, 0, 0, 64, 64, p, DP_NORMAL));
    // Pixels that are still green were not touched, so the rest of the 64 x 64 were drawn.
    int drawn = 64 * 64 - normal.count(0x00FF00);
    EXPECT_GT(drawn, 200);
    EXPECT_EQ(normal.at(0, 31), 0x00FF00u) << "top-left corner of the folder is transparent";
    EXPECT_EQ(normal.at(40, 40), 0x00FF00u) << "nothing outside its 32 x 32";
    // Halftoning leaves out about half the pixels, and the shape decides the exact number. With
    // 600 drawn normally, more than 200 and fewer than 400 pass.
    int half_drawn = 64 * 64 - half.count(0x00FF00);
    EXPECT_GT(half_drawn, drawn / 3);
    EXPECT_LT(half_drawn, drawn * 2 / 3);
    // Twice the width and height gives about four times the pixels, so 600 must become more than
    // 1800 and fewer than 3000.
    int big_drawn = 64 * 64 - big.count(0x00FF00);
    EXPECT_GT(big_drawn, drawn * 3);
    EXPECT_LT(big_drawn, drawn * 5);
    WinDestroyPointer(p);
}

}  // namespace

namespace {

TEST(Icons, FileIconsThroughTheDrives) {
    trellis_test::TestDrives drives;
    std::filesystem::create_directories(drives.host('C') / "ICONS");
    std::vector<BYTE> ico = os2_color_icon();
    // The file is written to the host directory behind C:, and the calls below reach it by its
    // drive path.
    trellis_test::write_file(drives.host('C') / "ICONS" / "A.ICO", std::string(ico.begin(), ico.end()));
    trellis_test::write_file(drives.host('C') / "ICONS" / "readme.txt", "not an icon");

    HPOINTER a = WinLoadFileIcon("C:\\ICONS\\A.ICO", TRUE);
    ASSERT_NE(a, 0u);
    POINTERINFO pi{};
    ASSERT_TRUE(WinQueryPointerInfo(a, &pi));
    BITMAPINFOHEADER bh{};
    GpiQueryBitmapParameters(pi.hbmColor, &bh);
    EXPECT_EQ(bh.cx, 2);
    Canvas cv(4, 4);
    cv.clear(0x00FF00);
    // Drawn at the lower left, the icon's bottom row lies on y = 0: red, then clear. Blue is above
    // the clear pixel, at (1, 1).
    WinDrawPointer(cv.hps, 0, 0, a, DP_NORMAL);
    EXPECT_EQ(cv.at(0, 0), 0xFF0000u);
    EXPECT_EQ(cv.at(1, 0), 0x00FF00u) << "transparent";
    EXPECT_EQ(cv.at(1, 1), 0x0000FFu);
    EXPECT_TRUE(WinDestroyPointer(a));

    // Names resolve without regard to case; other files and folders get stock pictures.
    HPOINTER txt = WinLoadFileIcon("c:\\icons\\README.TXT", TRUE);
    HPOINTER dir = WinLoadFileIcon("C:\\ICONS", TRUE);
    ASSERT_NE(txt, 0u);
    ASSERT_NE(dir, 0u);
    POINTERINFO ti{}, di{};
    WinQueryPointerInfo(txt, &ti);
    WinQueryPointerInfo(dir, &di);
    // The pictures are compared because different handles could still show the same image.
    Canvas t(32, 32), d(32, 32);
    WinDrawPointer(t.hps, 0, 0, txt, DP_NORMAL);
    WinDrawPointer(d.hps, 0, 0, dir, DP_NORMAL);
    EXPECT_NE(t.pixels(), d.pixels()) << "a folder does not look like a file";
    // A missing file gives 0 and no stock picture.
    EXPECT_EQ(WinLoadFileIcon("C:\\ICONS\\MISSING.ICO", TRUE), 0u);

    // FALSE shares the icon: both loads give one handle, which is given back with WinFreeFileIcon.
    // The icon loaded with TRUE above was destroyed directly.
    HPOINTER s1 = WinLoadFileIcon("C:\\ICONS\\A.ICO", FALSE), s2 = WinLoadFileIcon("C:\\ICONS\\A.ICO", FALSE);
    EXPECT_EQ(s1, s2) << "shared icons are loaded once";
    EXPECT_FALSE(WinDestroyPointer(s1));
    EXPECT_TRUE(WinFreeFileIcon(s1));
}

}  // namespace
