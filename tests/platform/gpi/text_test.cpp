// Fonts, text boxes and the layouts of WinDrawText, with DejaVu Sans behind the system faces.
#include <cstring>

#include "tests/platform/gpi/canvas.h"
#include "toolkit/platform/gpi/font.h"

namespace {

// Edges are inclusive pixel coordinates with y growing upwards, so a height is top - bottom + 1.
// The edges mean something only when any is true.
struct Box { LONG left, bottom, right, top; bool any; };

// Bounding box of the pixels that are not white (in the rows from `from_y` up).
Box ink(const Canvas& cv, LONG from_y = 0) {
    std::vector<ULONG> px = cv.pixels();
    // Starting with left and bottom past the far edges and right and top at -1 lets the first
    // inked pixel set all four. On a canvas without ink the box stays inverted and any stays
    // false.
    Box b{cv.w, cv.h, -1, -1, false};
    for (LONG y = from_y; y < cv.h; ++y)
        for (LONG x = 0; x < cv.w; ++x)
            if (px[y * cv.w + x] != 0xFFFFFF) {
                b.any = true;
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.bottom = std::min(b.bottom, y);
                b.top = std::max(b.top, y);
            }
    return b;
}

// Takes the advance width from the text box corners, not from the ink, so it includes the space
// around the glyphs and can be added up between strings.
LONG text_width(HPS hps, const char* s) {
    POINTL box[TXTBOX_COUNT];
    GpiQueryTextBox(hps, static_cast<LONG>(std::strlen(s)), s, TXTBOX_COUNT, box);
    return box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
}

// A failed query is reported as a test failure but does not stop the caller, which then sees the
// zeroed structure.
FONTMETRICS metrics(HPS hps) {
    FONTMETRICS fm{};
    EXPECT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
    return fm;
}

TEST(Text, DefaultFontIsDejaVuAtNinePointsAndNinetySixDpi) {
    Canvas cv(4, 4);
    FONTMETRICS fm = metrics(cv.hps);
    EXPECT_STREQ(fm.szFacename, "WarpSans");
    // 9 points at 96 dpi is 9 * 96 / 72 = 12 pixels.
    EXPECT_EQ(fm.lEmHeight, 12);
    EXPECT_EQ(fm.fsDefn & FM_DEFN_OUTLINE, FM_DEFN_OUTLINE) << "a font file was found, not the built-in face";
    EXPECT_EQ(fm.lMaxBaselineExt, fm.lMaxAscender + fm.lMaxDescender);
    EXPECT_GT(fm.lMaxAscender, 8);
    EXPECT_GT(fm.lMaxDescender, 1);
}

TEST(Text, TextBoxHasFivePointsAroundTheBaseLine) {
    Canvas cv(4, 4);
    FONTMETRICS fm = metrics(cv.hps);
    POINTL box[TXTBOX_COUNT];
    ASSERT_TRUE(GpiQueryTextBox(cv.hps, 5, "Hello", TXTBOX_COUNT, box));
    // The concatenation point is where a following string would start, so its x serves as the
    // reference width for the corners checked below.
    LONG w = box[TXTBOX_CONCAT].x;
    EXPECT_GT(w, 20);
    EXPECT_EQ(box[TXTBOX_TOPLEFT].x, 0);
    EXPECT_EQ(box[TXTBOX_TOPLEFT].y, fm.lMaxAscender);
    EXPECT_EQ(box[TXTBOX_BOTTOMLEFT].y, -fm.lMaxDescender);
    EXPECT_EQ(box[TXTBOX_TOPRIGHT].x, w);
    EXPECT_EQ(box[TXTBOX_BOTTOMRIGHT].x, w);
    EXPECT_EQ(box[TXTBOX_BOTTOMRIGHT].y, -fm.lMaxDescender);
    EXPECT_EQ(box[TXTBOX_CONCAT].y, 0);
    // This holds only if each advance is a whole number of pixels and no kerning is applied
    // between the two halves.
    EXPECT_EQ(text_width(cv.hps, "HelloHello"), 2 * w) << "widths add up";
    EXPECT_LT(text_width(cv.hps, "iiii"), text_width(cv.hps, "WWWW"));
}

TEST(Text, FaceNamesMapToProportionalOrMonospacedFaces) {
    struct Case { const char* name; bool mono; LONG em; };
    // The em column is the point size * 96 / 72, rounded to the nearest pixel: 8 gives 10.67 and
    // so 11, 10 gives 13.33 and so 13, 12 gives 16.
    const Case cases[] = {{"9.WarpSans", false, 12}, {"8.Helv", false, 11}, {"10.System Proportional", false, 13},
                          {"10.System VIO", true, 13}, {"12.Courier", true, 16}, {"9.System Monospaced", true, 12}};
    for (const Case& c : cases) {
        Canvas cv(2, 2);
        ASSERT_TRUE(gpi_set_ps_font_name(cv.hps, c.name));
        // Four narrow and four wide letters come out equally wide only in a monospaced face, so
        // the comparison itself must match the mono flag.
        EXPECT_EQ(text_width(cv.hps, "iiii") == text_width(cv.hps, "WWWW"), c.mono) << c.name;
        EXPECT_EQ(metrics(cv.hps).lEmHeight, c.em) << c.name;
        LONG cx = 0, cy = 0;
        // This measures from the font name alone, without a presentation space, and a length of -1
        // means the string is null-terminated. Layout code using either way must get the same
        // width.
        gpi_text_extent(c.name, "WWii", -1, &cx, &cy);
        EXPECT_EQ(cx, text_width(cv.hps, "WWii")) << c.name;
    }
}

TEST(Text, LogicalFontFromMetricsReproducesTheFont) {
    Canvas a(2, 2), b(2, 2);
    gpi_set_ps_font_name(a.hps, "14.WarpSans Bold");
    FONTMETRICS fm = metrics(a.hps);
    FATTRS fa{};
    fa.usRecordLength = sizeof fa;
    // The match number together with the face name identifies the exact font that the metrics came
    // from.
    fa.lMatch = fm.lMatch;
    std::strcpy(fa.szFacename, fm.szFacename);
    EXPECT_EQ(GpiCreateLogFont(b.hps, nullptr, 1, &fa), FONT_MATCH);
    ASSERT_TRUE(GpiSetCharSet(b.hps, 1));
    // SIZEF holds 16.16 fixed-point values, so whole pixels are shifted up by 16 bits. The outline
    // font takes its size from this box, which makes b match a only once the box is set.
    SIZEF box{fm.lEmInc << 16, fm.lEmHeight << 16};
    GpiSetCharBox(b.hps, &box);
    EXPECT_EQ(text_width(b.hps, "Install now"), text_width(a.hps, "Install now"));
    EXPECT_EQ(metrics(b.hps).lMaxAscender, fm.lMaxAscender);
    EXPECT_FALSE(GpiSetCharSet(b.hps, 2)) << "no such logical font";
}

TEST(Text, CharStringDrawsFromTheBaseLineAndMovesThePosition) {
    Canvas cv(80, 30);
    FONTMETRICS fm = metrics(cv.hps);
    GpiSetColor(cv.hps, CLR_BLACK);
    POINTL at{5, 10};
    // The string mixes a tall letter with g and y, so the ink reaches both above and below the
    // base line at y = 10.
    ASSERT_EQ(GpiCharStringAt(cv.hps, &at, 4, "Hxgy"), GPI_OK);
    Box b = ink(cv);
    ASSERT_TRUE(b.any);
    EXPECT_GE(b.left, 5);
    EXPECT_LE(b.top, 10 + fm.lMaxAscender);
    EXPECT_LT(b.bottom, 10) << "descenders go below the base line";
    EXPECT_GE(b.bottom, 10 - fm.lMaxDescender);
    POINTL pos;
    GpiQueryCurrentPosition(cv.hps, &pos);
    // The position moves by the advance width and stays on the base line, so a second string would
    // continue the first.
    EXPECT_EQ(pos.x, 5 + text_width(cv.hps, "Hxgy"));
    EXPECT_EQ(pos.y, 10);
}

TEST(Text, DrawTextAlignsInTheRectangle) {
    struct Case { ULONG flags; };
    const Case cases[] = {{DT_LEFT | DT_TOP}, {DT_CENTER | DT_VCENTER}, {DT_RIGHT | DT_BOTTOM}, {DT_CENTER | DT_BOTTOM},
                          {DT_RIGHT | DT_VCENTER}};
    for (const Case& c : cases) {
        Canvas cv(120, 60);
        FONTMETRICS fm = metrics(cv.hps);
        const char* s = "Setup";
        LONG w = text_width(cv.hps, s), h = fm.lMaxAscender + fm.lMaxDescender;
        RECTL r{10, 10, 110, 50};
        RECTL q = r;
        // With DT_QUERYEXTENT the call replaces q with the box the text would take, which is why a
        // copy of r is passed.
        WinDrawText(cv.hps, -1, s, &q, CLR_BLACK, CLR_WHITE, c.flags | DT_QUERYEXTENT);
        // The rectangle is 100 wide from x = 10 to 110. A text 40 wide would start at 10 + 30 = 40
        // when centred and at 110 - 40 = 70 when right-aligned; without either flag it starts at
        // 10.
        LONG ex = c.flags & DT_CENTER ? 10 + (100 - w) / 2 : c.flags & DT_RIGHT ? 110 - w : 10;
        // The same sum for the height of 40, from y = 10 to 50. Without a vertical flag the text
        // hangs from the top, so its bottom is 50 - h.
        LONG ey = c.flags & DT_VCENTER ? 10 + (40 - h) / 2 : c.flags & DT_BOTTOM ? 10 : 50 - h;
        EXPECT_EQ(q.xLeft, ex) << c.flags;
        EXPECT_EQ(q.xRight, ex + w) << c.flags;
        EXPECT_EQ(q.yBottom, ey) << c.flags;
        EXPECT_EQ(q.yTop, ey + h) << c.flags;
        // The ink lies inside the box the query reported.
        RECTL d = r;
        // The return value is the number of characters used, all five of "Setup".
        EXPECT_EQ(WinDrawText(cv.hps, -1, s, &d, CLR_BLACK, CLR_WHITE, c.flags), 5);
        Box b = ink(cv);
        ASSERT_TRUE(b.any);
        // One pixel of slack on the left allows for a glyph that reaches slightly before its
        // origin.
        EXPECT_GE(b.left, q.xLeft - 1);
        EXPECT_LE(b.right, q.xRight);
        EXPECT_GE(b.bottom, q.yBottom);
        EXPECT_LT(b.top, q.yTop);
    }
}

TEST(Text, WordBreakUsesUpWholeWordsThatFit) {
    Canvas cv(200, 40);
    LONG two = text_width(cv.hps, "one two");
    struct Case { const char* text; LONG width; LONG consumed; };
    // The consumed count includes the break itself: "one two " is 7 letters and spaces plus the
    // blank at the break, 8 in all, and "\r\n" counts as two characters. A zero marks the case
    // with no fixed count.
    const Case cases[] = {
        {"one two three", two + 2, 8},   // "one two " and the rest on the next line
        {"one two three", 1000, 13},     // everything fits
        {"one\ntwo", 1000, 4},           // a line break ends the line and is used up
        {"one\r\ntwo", 1000, 5},
        {"abcdefghijkl", 20, 0},         // one long word: broken inside, at least one character
    };
    for (const Case& c : cases) {
        RECTL r{0, 0, c.width, 40};
        LONG n = WinDrawText(cv.hps, -1, c.text, &r, CLR_BLACK, CLR_WHITE, DT_WORDBREAK | DT_QUERYEXTENT);
        if (c.consumed) {
            EXPECT_EQ(n, c.consumed) << c.text << " in " << c.width;
        } else {
            EXPECT_GE(n, 1);
            // The count depends on the glyph widths here, so the test measures the consumed prefix
            // and checks that it fits.
            EXPECT_LE(text_width(cv.hps, std::string(c.text, n).c_str()), c.width);
        }
    }
    RECTL r{0, 0, two + 2, 40};
    // The block call repeats the line break over the whole text and shrinks r to the lines it
    // needs, "one two" and "three".
    gpi_draw_text_block(cv.hps, -1, "one two three", &r, CLR_BLACK, CLR_WHITE, DT_QUERYEXTENT);
    FONTMETRICS fm = metrics(cv.hps);
    EXPECT_EQ(r.yTop - r.yBottom, 2 * (fm.lMaxAscender + fm.lMaxDescender)) << "two lines";
}

TEST(Text, MnemonicUnderscoreAndStrikeout) {
    auto draw = [](ULONG flags, const char* s, Canvas& cv) {
        RECTL r{2, 2, 98, 28};
        return WinDrawText(cv.hps, -1, s, &r, CLR_BLACK, CLR_WHITE, flags | DT_BOTTOM);
    };
    Canvas plain(100, 30), mn(100, 30), under(100, 30), strike(100, 30);
    draw(0, "File", plain);
    // The tilde is not drawn but counts as a used character, so four letters return 5.
    EXPECT_EQ(draw(DT_MNEMONIC, "~File", mn), 5);
    draw(DT_UNDERSCORE, "File", under);
    draw(DT_STRIKEOUT, "File", strike);
    FONTMETRICS fm = metrics(plain.hps);
    // The rectangle starts at y = 2 and the text sits on its bottom, so the base line is one
    // descender higher. The underscore position is a distance below the base line and is therefore
    // subtracted.
    LONG base = 2 + fm.lMaxDescender, uy = base - fm.lUnderscorePosition;
    LONG fw = text_width(plain.hps, "F");
    // The mnemonic underlines just its character; DT_UNDERSCORE the whole text.
    EXPECT_EQ(plain.at(3, uy), 0xFFFFFFu);
    EXPECT_EQ(mn.at(3, uy), 0x000000u);
    // This x lies 3 pixels past the advance of the F, beyond the mnemonic character but still
    // under the word.
    EXPECT_EQ(mn.at(2 + fw + 3, uy), 0xFFFFFFu);
    EXPECT_EQ(under.at(2 + fw + 3, uy), 0x000000u);
    EXPECT_GT(strike.count(0), plain.count(0));
    Box a = ink(plain, base), b = ink(mn, base);  // the letters, above the underline
    EXPECT_EQ(a.left, b.left) << "the ~ takes no room";
    EXPECT_EQ(a.right, b.right);
}

TEST(Text, EraseRectHalftoneAndClipping) {
    Canvas cv(60, 20), erased(60, 20), half(60, 20), full(60, 20);
    RECTL r{5, 5, 40, 15};
    RECTL r1 = r, r2 = r, r3 = r;
    GpiSetColor(cv.hps, CLR_BLACK);
    WinDrawText(cv.hps, -1, "", &r1, CLR_BLACK, CLR_BLUE, DT_TEXTATTRS);
    EXPECT_EQ(cv.count(0xFFFFFF), 60 * 20) << "no erase without DT_ERASERECT";
    WinDrawText(erased.hps, -1, "", &r2, CLR_BLACK, CLR_BLUE, DT_ERASERECT);
    // The right and top edges are exclusive: (40 - 5) * (15 - 5) = 350 pixels.
    EXPECT_EQ(erased.count(0x0000FF), 35 * 10);
    EXPECT_EQ(erased.at(4, 5), 0xFFFFFFu);
    WinDrawText(half.hps, -1, "MMMMMMMMMMMM", &r3, CLR_BLACK, CLR_WHITE, DT_HALFTONE);
    RECTL r4 = r;
    // The same text without halftone is the reference for both the pixel count and the right edge.
    WinDrawText(full.hps, -1, "MMMMMMMMMMMM", &r4, CLR_BLACK, CLR_WHITE, 0);
    Box fb = ink(full), hb = ink(half);
    EXPECT_LT(fb.right, 40) << "text is clipped to its rectangle";
    EXPECT_GT(half.count(0xFFFFFF), full.count(0xFFFFFF)) << "halftone puts down fewer pixels";
    EXPECT_GT(60 * 20 - half.count(0xFFFFFF), 0);
    EXPECT_LE(hb.right, fb.right);
}

TEST(Text, BuiltInFaceStillDrawsReadableText) {
    // The switch is global to the font code, so it is set before the canvas is made and turned off
    // at the end for the tests that follow.
    gpi::font_force_builtin(true);
    Canvas cv(100, 20);
    // Each built-in character advances 6 pixels, so five give 30.
    EXPECT_EQ(text_width(cv.hps, "Hello"), 5 * 6);
    FONTMETRICS fm = metrics(cv.hps);
    EXPECT_EQ(fm.fsDefn & FM_DEFN_OUTLINE, 0);
    RECTL r{0, 0, 100, 20};
    WinDrawText(cv.hps, -1, "Hi", &r, CLR_BLACK, CLR_WHITE, DT_VCENTER);
    // "H": two full columns of seven pixels joined by a bar.
    Box b = ink(cv);
    ASSERT_TRUE(b.any);
    EXPECT_EQ(b.top - b.bottom + 1, 7);
    EXPECT_EQ(b.left, 0);
    gpi::font_force_builtin(false);
}

}  // namespace

namespace {

TEST(Text, ParagraphBlocksAlignAsAWhole) {
    Canvas cv(200, 120);
    gpi_set_ps_font_name(cv.hps, "10.System VIO");  // monospaced, so that the breaks are known
    FONTMETRICS fm = metrics(cv.hps);
    LONG lh = fm.lMaxAscender + fm.lMaxDescender;
    // Room for nine character cells and 2 pixels. A third word would need 14 cells, so the six
    // words of para break into three lines of two.
    LONG narrow = text_width(cv.hps, "aaaa bbbb") + 2;
    const char* para = "aaaa bbbb cccc dddd eeee ffff";
    struct Case { ULONG flags; LONG bottom; };
    // The rectangle spans y = 10 to 100. With a line height of 15 the block is 45 high, and its
    // bottom lies at 55, 10 or 10 + 45 / 2 = 32.
    const Case cases[] = {
        {DT_TOP, 100 - 3 * lh},
        {DT_BOTTOM, 10},
        {DT_VCENTER, 10 + (90 - 3 * lh) / 2},
    };
    for (const Case& c : cases) {
        // The query overwrites the rectangle with the block's box, so each case needs a fresh one.
        RECTL r{0, 10, narrow, 100};
        EXPECT_EQ(gpi_draw_text_block(cv.hps, -1, para, &r, CLR_BLACK, CLR_WHITE, c.flags | DT_QUERYEXTENT),
                  3)
            << c.flags;
        EXPECT_EQ(r.yBottom, c.bottom) << c.flags;
        EXPECT_EQ(r.yTop - r.yBottom, 3 * lh) << c.flags;
        EXPECT_LE(r.xRight, narrow);
    }
    // Drawn, the lines stay inside the rectangle and below one another.
    RECTL r{0, 10, narrow, 100};
    gpi_draw_text_block(cv.hps, -1, para, &r, CLR_BLACK, CLR_WHITE, DT_TOP);
    Box b = ink(cv);
    EXPECT_GE(b.bottom, 100 - 3 * lh);
    EXPECT_LT(b.top, 100);
    EXPECT_LT(b.right, narrow);
}

}  // namespace
