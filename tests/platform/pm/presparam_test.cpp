// Presentation parameters: own values, inheritance from the parent, QPF_NOINHERIT, colour
// indexes asked for as RGB, and the change notices.
#include "tests/platform/pm/pm_test_util.h"

#include <cstring>

using namespace pmtest;

namespace {

// Checks where a presentation parameter's value comes from: the window itself, or else the nearest
// ancestor that has one. Each test sets values on object windows in a small tree and queries them
// back, looking at the returned length, the id found and the bytes copied. The last test reads the
// recorder's log to see which windows hear of a change.
class PresParams : public PmTest {};

TEST_F(PresParams, ChildrenInheritFromTheirParentUnlessAskedNotTo) {
    HWND top = child(HWND_OBJECT, 0, 0, 10, 10);
    HWND mid = child(top, 0, 0, 10, 10);
    HWND leaf = child(mid, 0, 0, 10, 10);
    const char font[] = "9.WarpSans";
    ASSERT_TRUE(WinSetPresParam(top, PP_FONTNAMESIZE, sizeof font, const_cast<char*>(font)));
    char buf[50] = {0};
    ULONG id = 0;
    // The leaf and its parent have no value yet, so the search climbs two levels to the top. The
    // length counts the closing null: 10 characters and 1 make 11.
    EXPECT_EQ(WinQueryPresParam(leaf, PP_FONTNAMESIZE, 0, &id, sizeof buf, buf, 0), sizeof font);
    EXPECT_STREQ(buf, font);
    EXPECT_EQ(id, ULONG(PP_FONTNAMESIZE));
    EXPECT_EQ(WinQueryPresParam(leaf, PP_FONTNAMESIZE, 0, nullptr, sizeof buf, buf, QPF_NOINHERIT), 0u);
    const char own[] = "12.Helv";
    WinSetPresParam(mid, PP_FONTNAMESIZE, sizeof own, const_cast<char*>(own));
    EXPECT_EQ(WinQueryPresParam(leaf, PP_FONTNAMESIZE, 0, nullptr, sizeof buf, buf, 0), sizeof own);
    EXPECT_STREQ(buf, own);
    // A short buffer gets what fits.
    char tiny[3];
    // The three bytes are filled without a closing null, so they are compared as memory and not as
    // a string.
    EXPECT_EQ(WinQueryPresParam(leaf, PP_FONTNAMESIZE, 0, nullptr, sizeof tiny, tiny, 0), 3u);
    EXPECT_EQ(std::memcmp(tiny, "12.", 3), 0);
    ASSERT_TRUE(WinRemovePresParam(mid, PP_FONTNAMESIZE));
    WinQueryPresParam(leaf, PP_FONTNAMESIZE, 0, nullptr, sizeof buf, buf, 0);
    EXPECT_STREQ(buf, font);
    // The value was already removed above, and one that is merely inherited cannot be removed
    // here.
    EXPECT_FALSE(WinRemovePresParam(mid, PP_FONTNAMESIZE));
}

TEST_F(PresParams, ColoursByIndexOrRgbAndTheFirstOfTwoIdsFound) {
    HWND w = child(HWND_OBJECT, 0, 0, 10, 10);
    LONG yellow = CLR_YELLOW, rgb = 0x00112233;
    ASSERT_TRUE(WinSetPresParam(w, PP_BACKGROUNDCOLORINDEX, sizeof yellow, &yellow));
    struct Case {
        ULONG id1, id2, fs;
        ULONG want_id;
        LONG want;
    } cases[] = {
        {PP_BACKGROUNDCOLORINDEX, 0, 0, PP_BACKGROUNDCOLORINDEX, CLR_YELLOW},
        {PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, QPF_ID2COLORINDEX, PP_BACKGROUNDCOLORINDEX,
         gpi_default_palette_rgb(CLR_YELLOW)},
        {PP_BACKGROUNDCOLORINDEX, 0, QPF_ID1COLORINDEX, PP_BACKGROUNDCOLORINDEX, gpi_default_palette_rgb(CLR_YELLOW)},
    };
    for (const Case& k : cases) {
        // Not a value any case expects, so a query that wrote nothing would show.
        LONG v = -7;
        ULONG id = 0;
        EXPECT_EQ(WinQueryPresParam(w, k.id1, k.id2, &id, sizeof v, &v, k.fs), sizeof v);
        EXPECT_EQ(id, k.want_id);
        EXPECT_EQ(v, k.want);
    }
    WinSetPresParam(w, PP_BACKGROUNDCOLOR, sizeof rgb, &rgb);
    LONG v = 0;
    ULONG id = 0;
    // Both ids now have values and the first one wins. The flag concerns only the second, so the
    // RGB value comes back unchanged.
    WinQueryPresParam(w, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, &id, sizeof v, &v, QPF_ID2COLORINDEX);
    EXPECT_EQ(id, ULONG(PP_BACKGROUNDCOLOR));
    EXPECT_EQ(v, rgb);
    EXPECT_EQ(WinQueryPresParam(w, PP_FOREGROUNDCOLOR, 0, &id, sizeof v, &v, 0), 0u);
}

TEST_F(PresParams, ChangeNoticesReachTheWindowAndThoseThatInherit) {
    HWND top = child(HWND_OBJECT, 0, 0, 10, 10);
    HWND inherits = child(top, 0, 0, 10, 10);
    HWND has_own = child(top, 0, 0, 10, 10);
    LONG c = CLR_RED;
    WinSetPresParam(has_own, PP_FOREGROUNDCOLORINDEX, sizeof c, &c);
    // Drops the notice has_own got for its own value, so that only the change at the top counts.
    take_log();
    WinSetPresParam(top, PP_FOREGROUNDCOLORINDEX, sizeof c, &c);
    auto got = only(take_log(), {WM_PRESPARAMCHANGED});
    std::vector<std::pair<HWND, ULONG>> want{{top, WM_PRESPARAMCHANGED}, {inherits, WM_PRESPARAMCHANGED}};
    EXPECT_EQ(got, want);
}

}  // namespace
