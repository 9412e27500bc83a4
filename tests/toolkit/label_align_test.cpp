// A label packed beside an entry field reads on the same line as the entry's text: the
// letters of both stand on one base line, whatever heights they were packed with.
#include "tests/toolkit/fixture.h"

#include <algorithm>

#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/pm/controls/look.h"

using namespace tltest;

namespace {

class LabelAlign : public Toolkit {};

// The lowest row (desktop y) holding dark ink inside a window, away from its edges.
LONG lowest_ink(HWND hwnd, LONG margin) {
    RECTL r = automation::rect_on_screen(hwnd);
    LONG low = -1;
    for (LONG y = r.yTop - 1 - margin; y >= r.yBottom + margin; --y)
        for (LONG x = r.xLeft + margin; x < r.xRight - margin; ++x) {
            std::uint32_t v = screen_pixel(x, y);
            int grey = (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) / 3;
            if (grey < 100) low = y;
        }
    return low;
}

// The label's window keeps the place the layout gives it; its line is drawn lower inside it.
// A label too short for that comes as close as its window allows: its line at the bottom.
TEST_F(LabelAlign, ALabelStandsOnTheBaseLineOfTheEntryBesideIt) {
    // Label and entry heights as packed; texts without descenders so that their lowest ink
    // is the base line.
    struct Case {
        int label_h, entry_h, pad;
        bool room;  // the label's window is tall enough to reach the entry's line
    } cases[] = {{24, 30, 2, true}, {20, 30, 0, false}, {30, 40, 3, true}, {24, 24, 2, true}};
    for (const Case& c : cases) {
        HWND frame = window(300, 100);
        HWND row = tl_box_new(BOXHORZ, 2);
        tl_box_pack_start(frame, row, 0, 0, 1, 0, 0);
        HWND label = tl_text_new("Name:", 0);
        tl_box_pack_start(row, label, 60, c.label_h, 0, 0, c.pad);
        HWND entry = tl_entryfield_new("Ada", 0);
        tl_box_pack_start(row, entry, 150, c.entry_h, 1, 0, 0);
        tl_window_show(frame);
        tl_window_redraw(frame);
        HWND other = tl_button_new("Elsewhere", 0);  // the entry's cursor stays out of the picture
        tl_box_pack_start(frame, other, 80, 24, 0, 0, 0);
        tl_window_redraw(frame);
        WinSetFocus(HWND_DESKTOP, other);
        automation::wait_idle(2000);
        pump(50);
        LONG label_base = lowest_ink(label, 0), entry_base = lowest_ink(entry, 3);
        ASSERT_GE(label_base, 0) << "label " << c.label_h << " entry " << c.entry_h;
        ASSERT_GE(entry_base, 0) << "label " << c.label_h << " entry " << c.entry_h;
        EXPECT_EQ(rect_in(label, row), (Rect{2 + c.pad, 2 + c.pad, 60, c.label_h})) << "the layout's place, unchanged";
        if (c.room) {
            EXPECT_EQ(label_base, entry_base) << "label " << c.label_h << " entry " << c.entry_h;
        } else {
            FONTMETRICS fm{};
            ctl::look::Measure m(label);
            ASSERT_TRUE(GpiQueryFontMetrics(m.hps(), sizeof fm, &fm));
            EXPECT_GT(label_base, entry_base) << "no lower than the entry's line";
            EXPECT_EQ(label_base, automation::rect_on_screen(label).yBottom + fm.lMaxDescender)
                << "its line at the bottom of its window";
        }
        tl_window_destroy(frame);
    }
}

}  // namespace
