// Creating widgets and the operations common to all windows.
#include <cstdlib>
#include <string>
#include "tests/toolkit/fixture.h"
#include "toolkit/platform/automation/automation.h"
#include "tests/support/test_support.h"
#include "toolkit/widgets/pixmap.h"

using namespace tltest;

namespace {

class ToolkitWidgets : public Toolkit {};

// A name that is not stored reads as a null pointer and so as 0. A result of 0 therefore also
// means that the entry is absent.
long data(HWND w, const char* key) { return (long)(intptr_t)tl_window_get_data(w, key); }

TEST_F(ToolkitWidgets, AutomaticControlIdsCountFromTenThousandAndWrap) {
    // Expects the counter to stand at 10000 when the test begins, so the eleven list boxes take
    // 10000 to 10010.
    for (ULONG expect = 10000; expect <= 10010; ++expect) {
        HWND list = tl_listbox_new(0, 0);
        EXPECT_EQ(WinQueryWindowUShort(list, QWS_ID), expect);
    }
    // A given id does not use up an automatic one: the next number expected below is 10011.
    HWND own = tl_listbox_new(42, 0);
    EXPECT_EQ(WinQueryWindowUShort(own, QWS_ID), 42u) << "a given id is kept";
    ULONG id = 0;
    // Draws the rest of the range straight from the counter, without making some 55000 windows.
    // The last id is 65533 and the call after it starts again at 10000.
    for (ULONG expect = 10011; expect <= 65533; ++expect) id = tl::next_control_id();
    EXPECT_EQ(id, 65533u);
    EXPECT_EQ(tl::next_control_id(), 10000u);
}

TEST_F(ToolkitWidgets, ColoursAreRecordedPlusOneAndSetInPM) {
    HWND t = tl_text_new("x", 0);
    // Colours are stored plus one because 0 stands for an absent entry: black, colour 0, is stored
    // as 1 and can be told from no colour at all.
    struct { ULONG fore, back; long rfore, rback; ULONG pm_fore_index; } cases[] = {
        {0, 15, 1, 16, (ULONG)CLR_BLACK},
        {9, 4, 10, 5, (ULONG)CLR_RED},
        {16, 16, 17, 17, (ULONG)CLR_RED},  // 16 records but leaves PM's colour as it was
    };
    for (auto& c : cases) {
        // The cases build on one window in this order. The third expects red because the second
        // set it and colour 16 changes nothing in PM.
        tl_window_set_color(t, c.fore, c.back);
        EXPECT_EQ(data(t, "_tl_fore"), c.rfore);
        EXPECT_EQ(data(t, "_tl_back"), c.rback);
        ULONG got = 0, id = 0;
        // QPF_NOINHERIT asks for the window's own colour, so one taken over from an owner cannot
        // pass the check.
        WinQueryPresParam(t, PP_FOREGROUNDCOLORINDEX, 0, &id, sizeof got, &got, QPF_NOINHERIT);
        EXPECT_EQ(got, c.pm_fore_index) << c.fore;
    }
    // An RGB value is kept under a different presentation parameter than a colour index, so it is
    // read back through PP_FOREGROUNDCOLOR, with red in the high byte.
    tl_window_set_color(t, TL_RGB(0x12, 0x34, 0x56), 16);
    ULONG rgb = 0, id = 0;
    WinQueryPresParam(t, PP_FOREGROUNDCOLOR, 0, &id, sizeof rgb, &rgb, QPF_NOINHERIT);
    EXPECT_EQ(rgb, 0x123456u);
}

TEST_F(ToolkitWidgets, TopLevelPositionsCountFromTheTopOfTheScreen) {
    HWND f = tl_window_new(HWND_DESKTOP, "pos", TL_FCF_TITLEBAR);
    tl_window_set_pos_size(f, 20, 0, 300, 200);
    SWP swp{};
    WinQueryWindowPos(f, &swp);
    // PM measures y upwards from the bottom of the screen to the window's lower edge, so a toolkit
    // y of 0 puts the upper edge, y + cy, at the screen height. On a screen 768 high this window
    // would have a PM y of 568.
    EXPECT_EQ(swp.y + swp.cy, tl_screen_height());
    EXPECT_EQ(swp.x, 20);
    LONG x = -1, y = -1;
    ULONG w = 0, h = 0;
    tl_window_get_pos_size(f, &x, &y, &w, &h);
    EXPECT_EQ((Rect{x, y, (LONG)w, (LONG)h}), (Rect{20, 0, 300, 200}));
    tl_window_set_pos(f, 5, 40);
    // Null is accepted for values the caller does not want.
    tl_window_get_pos_size(f, &x, &y, nullptr, nullptr);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 40);
}

TEST_F(ToolkitWidgets, ShellPositionedWindowsAreCentredOnTheirFirstShowOnly) {
    HWND f = tl_window_new(HWND_DESKTOP, "big", TL_FCF_TITLEBAR | TL_FCF_SHELLPOSITION);
    LONG sw = tl_screen_width(), sh = tl_screen_height();
    // Larger than the screen, so the centred position is negative: x is -200 / 2 = -100 and y is
    // -100 / 2 = -50. A position clamped to the screen would fail.
    WinSetWindowPos(f, 0, 0, 0, sw + 200, sh + 100, SWP_MOVE | SWP_SIZE);
    tl_window_show(f);
    SWP swp{};
    WinQueryWindowPos(f, &swp);
    EXPECT_EQ(swp.x, (sw - (sw + 200)) >> 1);
    EXPECT_EQ(swp.y, (sh - (sh + 100)) >> 1);
    // Moves the window away from the centre by hand. The second show has to leave it at 0, 0.
    WinSetWindowPos(f, 0, 0, 0, 0, 0, SWP_MOVE);
    tl_window_show(f);
    WinQueryWindowPos(f, &swp);
    EXPECT_EQ(swp.x, 0);
    EXPECT_EQ(swp.y, 0);
}

TEST_F(ToolkitWidgets, FrameFlagsOfTheToolkit) {
    HWND plain = tl_window_new(HWND_DESKTOP, "no bar", 0);
    // The box record of the client window keeps the title bar's handle even while the bar is not a
    // child of the frame.
    HWND bar = tl::box_of(client(plain))->titlebar;
    ASSERT_NE(bar, 0u) << "a title bar is always created";
    EXPECT_NE(WinQueryWindow(bar, QW_PARENT), plain) << "and hidden when it was not asked for";
    // PM looks among the frame's children, so a hidden title bar is not found under its usual id.
    EXPECT_EQ(WinWindowFromID(plain, FID_TITLEBAR), 0u);
    HWND big = tl_window_new(HWND_DESKTOP, "max", TL_FCF_TITLEBAR | TL_FCF_MAXIMIZE);
    EXPECT_TRUE(WinQueryWindowULong(big, QWL_STYLE) & WS_MAXIMIZED);
}

TEST_F(ToolkitWidgets, FindByIdSearchesBoxesDepthFirst) {
    HWND f = window();
    // Nested as frame, a, b, c, so the search has to go down through three packed boxes to reach
    // the button.
    HWND a = tl_box_new(BOXVERT, 0), b = tl_box_new(BOXHORZ, 0), c = tl_box_new(BOXVERT, 0);
    HWND deep = tl_button_new("deep", 77);
    HWND zero = tl_button_new("zero", 0);
    tl_box_pack_start(f, a, 0, 0, 1, 1, 0);
    tl_box_pack_start(a, b, 0, 0, 1, 1, 0);
    tl_box_pack_start(b, c, 0, 0, 1, 1, 0);
    tl_box_pack_start(c, deep, 50, 20, 0, 0, 0);
    tl_box_pack_start(c, zero, 50, 20, 0, 0, 0);
    EXPECT_EQ(tl_window_from_id(client(f), 77), deep);
    EXPECT_EQ(tl_window_from_id(client(f), 78), 0u);
    // The button with id 0 lies in the same box as 77, so the search passes it and still must not
    // return it.
    EXPECT_EQ(tl_window_from_id(client(f), 0), 0u) << "a control whose id is 0 never matches";
}

TEST_F(ToolkitWidgets, DisableIsNotCumulative) {
    HWND f = window();
    HWND v = tl_box_new(BOXVERT, 0);
    tl_box_pack_start(f, v, 0, 0, 1, 1, 0);
    HWND e = tl_entryfield_new("", 0);
    tl_box_pack_start(v, e, 100, 30, 0, 0, 0);
    tl_window_disable(e);
    // Disabled twice but enabled once below. If the calls were counted, the field would still
    // refuse the typing that follows.
    tl_window_disable(e);
    EXPECT_EQ(data(e, "_tl_disabled"), 1);
    EXPECT_TRUE(WinIsWindowEnabled(e)) << "PM keeps it enabled: the text can still be selected";
    tl_window_show(f);
    WinSetFocus(HWND_DESKTOP, e);
    automation::type_text("xy");
    // Text that must not appear cannot be waited for. The test lets all input drain first and then
    // checks that the field is still empty.
    pm_wait_idle(1000);
    pump(20);
    EXPECT_EQ(text_of(e), "") << "typing into a disabled entry field does nothing";
    tl_window_enable(e);
    EXPECT_EQ(data(e, "_tl_disabled"), 0);
    WinSetFocus(HWND_DESKTOP, e);
    automation::type_text("xy");
    EXPECT_TRUE(pump_until([&] { return text_of(e) == "xy"; })) << text_of(e);
    HWND spin = tl_spinbutton_new("7", 0);
    tl_box_pack_start(v, spin, 80, 30, 0, 0, 0);
    tl_window_redraw(f);
    // The editable part of a spin button is a window of its own, kept as its buddy. Focus and
    // typing go there, while the state is set and the text read through the spin button.
    HWND spin_entry = (HWND)(uintptr_t)tl_window_get_data(spin, "_tl_buddy");
    ASSERT_NE(spin_entry, 0u);
    tl_window_disable(spin);
    WinSetFocus(HWND_DESKTOP, spin_entry);
    automation::type_text("9");
    pm_wait_idle(1000);
    pump(20);
    EXPECT_EQ(text_of(spin), "7") << "a disabled spin button takes no typing";
    tl_window_enable(spin);
    WinSetFocus(HWND_DESKTOP, spin_entry);
    // Puts the cursor behind the 7, so typing 9 gives "79" and not "97".
    automation::press_key("End");
    automation::type_text("9");
    EXPECT_TRUE(pump_until([&] { return text_of(spin) == "79"; })) << text_of(spin);
    HWND s = tl_text_new("static", 0);
    tl_window_disable(s);
    EXPECT_FALSE(WinIsWindowEnabled(s)) << "other classes are disabled in PM";
    tl_window_enable(s);
    EXPECT_TRUE(WinIsWindowEnabled(s));
}

TEST_F(ToolkitWidgets, TextGoesToTheBuddy) {
    HWND g = tl_groupbox_new(BOXVERT, 0, "Old");
    tl_window_set_text(g, "New title");
    // The title of a group box is drawn by a separate label. Reading that label through PM shows
    // that the text reached it and was not merely stored.
    HWND label = (HWND)(uintptr_t)tl_window_get_data(g, "_tl_buddy");
    char buf[32] = {0};
    WinQueryWindowText(label, sizeof buf, buf);
    EXPECT_STREQ(buf, "New title");
    EXPECT_EQ(text_of(g), "New title");
    // Null clears the text, and the group box then reads back as an empty string.
    tl_window_set_text(g, nullptr);
    EXPECT_EQ(text_of(g), "");
    EXPECT_EQ(tl_window_get_text(0), nullptr);
    EXPECT_EQ(tl_window_set_font(g, "10.Helv") != 0, true);
    char* font = tl_window_get_font(g);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font, "10.Helv");
    // The returned font name belongs to the caller and is released with free.
    std::free(font);
}

TEST_F(ToolkitWidgets, DestroyUnlinksFromTheBoxOrRefuses) {
    // A null handle answers -1, which differs from the 0 for a refusal below.
    EXPECT_EQ(tl_window_destroy(0), -1);
    HWND f = window();
    HWND g = tl_groupbox_new(BOXVERT, 0, "G");
    HWND a = tl_text_new("a", 0), b = tl_text_new("b", 0);
    tl_box_pack_start(f, g, 0, 0, 1, 1, 0);
    tl_box_pack_start(g, a, 10, 10, 0, 0, 0);
    tl_box_pack_start(g, b, 10, 10, 0, 0, 0);
    HWND label = (HWND)(uintptr_t)tl_window_get_data(g, "_tl_buddy");
    // The label was not packed by the caller, so the box has no item for it. The call is refused
    // and the label lives on.
    EXPECT_EQ(tl_window_destroy(label), 0) << "its box does not list the title";
    EXPECT_TRUE(WinIsWindow(0, label));
    tl_window_set_data(a, "_tl_x", (void*)1);
    EXPECT_NE(tl_window_destroy(a), 0);
    EXPECT_FALSE(WinIsWindow(0, a));
    ASSERT_EQ(tl::box_of(g)->count, 1);
    // The list closes up after a removal: b moves from index 1 to index 0.
    EXPECT_EQ(tl::box_of(g)->items[0].hwnd, b);
    HWND combo = tl_combobox_new("c", 0);
    HWND wrapper = (HWND)(uintptr_t)tl_window_get_data(combo, "_tl_combo_box");
    // The combo box is packed by its own handle although it sits in a wrapper window. Destroying
    // it has to remove both windows and its single box item, which brings the count back to 1.
    tl_box_pack_start(g, combo, 50, 20, 0, 0, 0);
    EXPECT_NE(tl_window_destroy(combo), 0);
    EXPECT_FALSE(WinIsWindow(0, wrapper)) << "a combo box goes with its wrapper";
    EXPECT_EQ(tl::box_of(g)->count, 1);
    // Destroying the frame takes the group box and the remaining text with it.
    EXPECT_NE(tl_window_destroy(f), 0);
    EXPECT_FALSE(WinIsWindow(0, b));
}

// A 4 x 3 24-bit bitmap file in the old header form, optionally inside a bitmap array.
std::string bitmap_file(bool array) {
    std::string d;
    // Low byte first, and u32 writes its low half first, as the bitmap format requires.
    auto u16 = [&](unsigned v) { d.push_back((char)(v & 0xFF)); d.push_back((char)(v >> 8)); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
    // The array header is 14 bytes long and moves everything behind it. The pixel offset counts
    // from the start of the file, so it is 26 without the array and 40 with it.
    unsigned base = array ? 14 : 0;
    if (array) {
        d += "BA";
        u32(14 + 26 + 36);
        u32(0);
        u16(0);
        u16(0);
    }
    d += "BM";
    u32(26 + 36);
    u16(0);
    u16(0);
    u32(base + 26);
    u32(12);
    u16(4);
    u16(3);
    u16(1);
    u16(24);
    d.append(36, '\x7f');
    return d;
}

// Drives are mapped before the toolkit makes its first control-program call.
class ToolkitBitmaps : public Toolkit {
protected:
    trellis_test::TestDrives drives;
};

TEST_F(ToolkitBitmaps, FromFilesAndData) {
    trellis_test::write_file(drives.host('C') / "pic.bmp", bitmap_file(false));
    trellis_test::write_file(drives.host('C') / "arr.bmp", bitmap_file(true));
    trellis_test::write_file(drives.host('C') / "junk.bmp", "not a bitmap");
    struct { const char* name; bool loads; } cases[] = {
        {"C:\\pic.bmp", true}, {"C:\\pic", true}, {"C:\\arr.bmp", true}, {"C:\\junk.bmp", false}, {"C:\\none", false}};
    for (auto& c : cases) {
        // A fresh window for each case, so a size left from an earlier picture cannot hide a
        // failed load. After a failure the entries are absent and read as 0.
        HWND bm = tl_bitmap_new(0);
        EXPECT_EQ(tl_window_set_bitmap(bm, 0, c.name), c.loads ? 1 : 0) << c.name;
        EXPECT_EQ(data(bm, "_tl_width"), c.loads ? 4 : 0) << c.name;
        EXPECT_EQ(data(bm, "_tl_height"), c.loads ? 3 : 0) << c.name;
        EXPECT_EQ(data(bm, "_tl_bitmap") != 0, c.loads) << c.name;
        tl_window_destroy(bm);
    }
    std::string bytes = bitmap_file(false);
    HWND bm = tl_bitmap_new(0);
    EXPECT_EQ(tl_window_set_bitmap_from_data(bm, 0, bytes.data(), (int)bytes.size()), 1);
    EXPECT_EQ(data(bm, "_tl_width"), 4);
    // Two bytes cannot hold a header, so this fails. The window does not keep the earlier picture
    // in that case.
    EXPECT_EQ(tl_window_set_bitmap_from_data(bm, 0, "XY", 2), 0);
    EXPECT_EQ(data(bm, "_tl_bitmap"), 0) << "the old bitmap is released";

    HWND btn = tl_bitmapbutton_new_from_file("bubble", 5, "C:\\pic");
    auto* pix = static_cast<tl::Pixmap*>(tl_window_get_data(btn, "_tl_hpixmap"));
    ASSERT_NE(pix, nullptr);
    EXPECT_EQ(pix->width, 4u);
    EXPECT_EQ(pix->height, 3u);
    // The button also keeps a second picture for its disabled state.
    EXPECT_NE(tl_window_get_data(btn, "_tl_hpixmap_disabled"), nullptr);
    EXPECT_STREQ(tl::button_of(btn)->bubbletext, "bubble");
    HWND empty = tl_bitmapbutton_new_from_file("", 6, "C:\\missing");
    auto* none = static_cast<tl::Pixmap*>(tl_window_get_data(empty, "_tl_hpixmap"));
    ASSERT_NE(none, nullptr) << "no readable file still makes the button, with an empty picture";
    EXPECT_EQ(none->width, 0u);
    HWND fromdata = tl_bitmapbutton_new_from_data("d", 7, bytes.data(), (int)bytes.size());
    EXPECT_NE(tl_window_get_data(fromdata, "_tl_hpixmap"), nullptr);
}

}  // namespace

namespace {

// Handle 0, a small value that names no menu item, and a destroyed window: every common
// operation answers without touching anything.
TEST_F(ToolkitWidgets, BadHandlesAreAnsweredNotFollowed) {
    HWND dead = tl_button_new("gone", 0);
    tl_window_destroy(dead);
    // The three handles share one expected answer, so an operation added to the toolkit can be
    // checked here with a single line.
    for (HWND h : {HWND(0), HWND(0x1234), dead}) {
        EXPECT_EQ(tl_window_show(h), 0);
        EXPECT_EQ(tl_window_hide(h), 0);
        EXPECT_EQ(tl_window_set_text(h, "x"), 0);
        EXPECT_EQ(tl_window_get_text(h), nullptr);
        EXPECT_EQ(tl_window_set_font(h, "9.WarpSans"), 0);
        EXPECT_EQ(tl_window_get_font(h), nullptr);
        EXPECT_EQ(tl_window_set_pos_size(h, 1, 2, 3, 4), 0);
        EXPECT_EQ(tl_window_enable(h), 0);
        EXPECT_EQ(tl_window_disable(h), 0);
        EXPECT_EQ(tl_window_from_id(h, 5), 0u);
        EXPECT_EQ(tl_window_set_style(h, 0, 0), 0);
        tl_window_redraw(h);
        tl_signal_disconnect_by_window(h);
        // Starts at 7, so the 0 below shows that the position is written even for a bad handle.
        LONG x = 7;
        tl_window_get_pos_size(h, &x, nullptr, nullptr, nullptr);
        EXPECT_EQ(x, 0);
    }
    EXPECT_EQ(tl_window_destroy(0), -1);
    // Null texts make empty ones.
    HWND made[] = {tl_text_new(nullptr, 0), tl_entryfield_new(nullptr, 0), tl_button_new(nullptr, 0),
                   tl_checkbox_new(nullptr, 0), tl_groupbox_new(BOXVERT, 0, nullptr), tl_spinbutton_new(nullptr, 0),
                   tl_combobox_new(nullptr, 0)};
    for (HWND w : made) {
        EXPECT_NE(w, 0u);
        // Setting a null text counts as success, unlike the calls on bad handles above.
        EXPECT_EQ(tl_window_set_text(w, nullptr) != 0, true);
        EXPECT_EQ(text_of(w), "");
    }
}

}  // namespace
