// The calendar's date rules, painting and mouse, and the sunken status text.
#include "tests/toolkit/fixture.h"
#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/display/screen.h"

using namespace tltest;

namespace {

// Lets the queued input and paints of this thread's windows be processed.
void settle() {
    pm_wait_idle(1000);
    tl_main_sleep(30);
}

// The rule functions count months from 0, while the calendar control's dates count them from 1:
// February is 1 in this table and 2 in tl_calendar_set_date.
struct MonthCase {
    int year, month;  // month 0 = January
    int days, first;  // first: weekday of the 1st, 0 = Sunday
};

// The years cover each branch of the leap rule: 2024 divides by 4, 1900 and 2100 divide by 100 and
// are common years, 2000 divides by 400 and is a leap year. Years 1 and 9999 are the ends of the
// range to which the control clamps.
TEST(CalendarRules, GregorianMonthLengthsAndWeekdays) {
    const MonthCase cases[] = {
        {2000, 1, 29, 2},  // 1 February 2000 was a Tuesday
        {2001, 1, 28, 4},
        {2100, 1, 28, 1},  // a century year that is no leap year
        {1900, 1, 28, 4},
        {2024, 1, 29, 4},
        {2026, 11, 31, 2},
        {1901, 0, 31, 2},
        {1, 0, 31, 1},
        {9999, 11, 31, 3},
        {2024, 3, 30, 1},
    };
    for (const MonthCase& c : cases) {
        // Adds 1 so that a failure names the month as people write it: {2000, 1} is reported as
        // 2000-2.
        SCOPED_TRACE(::testing::Message() << c.year << "-" << c.month + 1);
        EXPECT_EQ(tl::month_days(c.year, c.month), c.days);
        EXPECT_EQ(tl::first_weekday(c.year, c.month), c.first);
    }
}

class ToolkitCalendar : public Toolkit {
protected:
    // A calendar of 280 x 200 in a window, showing the given date.
    HWND calendar(unsigned year, unsigned month, unsigned day) {
        HWND frame = window(300, 220);
        HWND box = tl_box_new(BOXVERT, 0);
        tl_box_pack_start(frame, box, 0, 0, 1, 1, 0);
        HWND cal = tl_calendar_new(0);
        // The fixed size gives the tests known cells: the calendar is packed without expanding, so
        // the larger window does not stretch it.
        tl_box_pack_start(box, cal, 280, 200, 0, 0, 0);
        tl_window_redraw(frame);
        tl_calendar_set_date(cal, year, month, day);
        // The new date must be painted and the window in place before a test clicks or reads
        // pixels.
        settle();
        return cal;
    }
    static void date_is(HWND cal, unsigned y, unsigned m, unsigned d) {
        unsigned yy = 0, mm = 0, dd = 0;
        tl_calendar_get_date(cal, &yy, &mm, &dd);
        EXPECT_EQ(yy, y);
        EXPECT_EQ(mm, m);
        EXPECT_EQ(dd, d);
    }
    // A press at (x, y) in the calendar's own coordinates, y upwards; buttons 1 and 3 take
    // turns so that two presses at one place do not make a double click.
    void press_at(HWND cal, LONG x, LONG y) {
        POINTL p{x, y};
        // The counter is even at first, so the presses go 1, 3, 1, 3.
        EXPECT_TRUE(automation::click(cal, presses_++ % 2 ? 3 : 1, &p));
        settle();
    }
    // The control's own rectangle, for aiming clicks; the painting tests use the rectangle on the
    // screen instead.
    static RECTL rect(HWND cal) {
        RECTL r{};
        WinQueryWindowRect(cal, &r);
        return r;
    }
    int presses_ = 0;
};

// Year and month are clamped first and the day then to the length of that month: 2001-13-40
// becomes December, then the 31st, and 12000-4-31 becomes April 9999, then the 30th. The setter
// answers nonzero for clamped dates too.
TEST_F(ToolkitCalendar, DatesAreStoredClampedAndReadBack) {
    struct Case {
        unsigned y, m, d, ry, rm, rd;
    } cases[] = {
        {2001, 1, 1, 2001, 1, 1},     {2000, 2, 29, 2000, 2, 29}, {2100, 2, 29, 2100, 2, 28},
        {2001, 13, 40, 2001, 12, 31}, {2001, 0, 0, 2001, 1, 1},   {0, 6, 15, 1, 6, 15},
        {12000, 4, 31, 9999, 4, 30},
    };
    HWND cal = tl_calendar_new(0);
    unsigned y = 0, m = 0, d = 0;
    tl_calendar_get_date(cal, &y, &m, &d);
    EXPECT_GE(y, 2000u) << "a new calendar shows today";
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_NE(tl_calendar_set_date(cal, c.y, c.m, c.d), 0);
        date_is(cal, c.ry, c.rm, c.rd);
    }
    // The last case left 9999-4-30 in the control, hence month 4.
    tl_calendar_get_date(cal, nullptr, &m, nullptr);
    EXPECT_EQ(m, 4u) << "absent outputs are skipped";
}

TEST_F(ToolkitCalendar, TheArrowsTurnMonthsAcrossYearsAndClampTheDay) {
    HWND cal = calendar(2000, 1, 31);
    const RECTL r = rect(cal);
    // The title row is taken as a seventh of the inner height, inside a 3 pixel frame. For a
    // height of 200, t is 194 / 7 = 27 and arrow_y is 200 - 3 - 13 = 184, the middle of the row.
    // The arrows lie 7 pixels in from each side.
    const LONG t = (r.yTop - 6) / 7;
    const LONG arrow_y = r.yTop - 3 - t / 2;
    press_at(cal, r.xLeft + 7, arrow_y);
    date_is(cal, 1999, 12, 31);
    press_at(cal, r.xRight - 7, arrow_y);
    date_is(cal, 2000, 1, 31);
    press_at(cal, r.xRight - 7, arrow_y);
    // The day is cut to what the new month has: 31 January 2000 turns into 29 February, and in
    // 2100 into the 28th.
    date_is(cal, 2000, 2, 29);
    tl_calendar_set_date(cal, 2100, 1, 31);
    press_at(cal, r.xRight - 7, arrow_y);
    date_is(cal, 2100, 2, 28);
    tl_calendar_set_date(cal, 2001, 12, 5);
    press_at(cal, r.xRight - 7, arrow_y);
    date_is(cal, 2002, 1, 5);
}

TEST_F(ToolkitCalendar, PickingADayAndIgnoringTheGreyedOnes) {
    HWND cal = calendar(2000, 2, 1);  // the 1st is a Tuesday: column 2 of the first week
    const RECTL r = rect(cal);
    // The grid has 7 columns and 8 rows: title, day names and six weeks. At 280 x 200 a cell is
    // 274 / 7 = 39 wide and 194 / 8 = 24 high.
    const LONG cw = (r.xRight - 6) / 7, ch = (r.yTop - 6) / 8;
    // Cell n counts from the left end of the day names, so the first week starts at 7 and day d of
    // this month is 7 + 2 + (d - 1). The 15th is cell 23: column 2, row 3, left 2 * 39 + 3 = 81,
    // bottom 3 * 24 + 3 = 75, centre (100, 87).
    auto centre_of = [&](int n) {
        LONG left = (n % 7) * cw + 3, bottom = (6 - n / 7) * ch + 3;
        return POINTL{left + cw / 2, bottom + ch / 2};
    };
    POINTL p = centre_of(7 + 2 + 14);  // the 15th
    press_at(cal, p.x, p.y);
    date_is(cal, 2000, 2, 15);
    p = centre_of(7 + 0);  // 30 January, greyed
    press_at(cal, p.x, p.y);
    // The date stays on the 15th: a greyed day neither selects nor turns the month.
    date_is(cal, 2000, 2, 15);
    p = centre_of(7 + 2 + 29);  // 1 March, greyed
    press_at(cal, p.x, p.y);
    date_is(cal, 2000, 2, 15);
    p = centre_of(7 + 2 + 28);  // the 29th
    press_at(cal, p.x, p.y);
    date_is(cal, 2000, 2, 29);
}

// Lies above the 24 colour bits, so it can never equal a masked pixel and is free to act as a
// marker.
constexpr uint32_t kDark = 0x1000000;  // any pixel darker than 0x40 in every channel

// Counts pixels of one colour (or dark ones) within a desktop rectangle.
int count(const RECTL& r, uint32_t colour) {
    // Held for the whole count, since painting may change the buffer from another thread. The
    // loops clip the rectangle to the screen, so a part outside it adds nothing.
    std::lock_guard<std::mutex> lock(screen_lock());
    ScreenBuffer& s = screen_buffer();
    int n = 0;
    for (LONG y = std::max<LONG>(r.yBottom, 0); y < std::min(r.yTop, s.height); ++y)
        for (LONG x = std::max<LONG>(r.xLeft, 0); x < std::min(r.xRight, s.width); ++x)
            if (uint32_t p = s.row_for_y(y)[x] & 0xFFFFFF;
                colour == kDark ? ((p >> 16) & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40 : p == colour)
                ++n;
    return n;
}

// Does not clip, unlike count: the point must lie on the screen.
uint32_t pixel(LONG x, LONG y) {
    std::lock_guard<std::mutex> lock(screen_lock());
    return screen_buffer().row_for_y(y)[x] & 0xFFFFFF;
}

TEST_F(ToolkitCalendar, PaintsTheTitleDaysInBlueAndTheNeighboursGreyed) {
    HWND cal = calendar(2000, 2, 1);
    const RECTL s = automation::rect_on_screen(cal);
    const LONG cw = (s.xRight - s.xLeft - 6) / 7, ch = (s.yTop - s.yBottom - 6) / 8;
    const uint32_t blue = (uint32_t)gpi_default_palette_rgb(CLR_DARKBLUE), grey = (uint32_t)gpi_default_palette_rgb(CLR_DARKGRAY);
    // The same grid as for picking days, moved to desktop coordinates and drawn in by one pixel on
    // each side, so that a neighbour's edge is not counted.
    auto cell = [&](int n) {
        LONG left = s.xLeft + (n % 7) * cw + 3, bottom = s.yBottom + (6 - n / 7) * ch + 3;
        return RECTL{left + 1, bottom + 1, left + cw - 1, bottom + ch - 1};
    };
    EXPECT_GT(count(cell(7 + 0), grey), 0) << "30 January is greyed";
    EXPECT_EQ(count(cell(7 + 0), blue), 0);
    EXPECT_GT(count(cell(7 + 2 + 28), blue), 0) << "29 February is a day of the month";
    EXPECT_GT(count(cell(7 + 2 + 29), grey), 0) << "1 March is greyed";
    EXPECT_EQ(count(cell(7 + 2 + 29), blue), 0);
    // The title's middle rows, clear of the day names below.
    const LONG mid = s.yTop - 3 - (s.yTop - s.yBottom - 6) / 14;
    // Six rows around the title's middle; the 20 pixels left off at each end keep the arrows out
    // of the count.
    const RECTL title{s.xLeft + 20, mid - 3, s.xRight - 20, mid + 3};
    const int february = count(title, kDark);
    EXPECT_GT(february, 20) << "the title is drawn in black";
    tl_calendar_set_date(cal, 2000, 9, 1);
    settle();
    // Only the order of the two counts matters, so the test does not depend on the exact font.
    EXPECT_GT(count(title, kDark), february) << "\"September, 2000\" is longer than \"February, 2000\"";
    // y runs upwards and the top and right edges are exclusive, so yTop - 1 is the top row and
    // xRight - 1 the last column.
    EXPECT_EQ(pixel(s.xLeft, s.yTop - 1), grey) << "sunken frame: dark top left";
    EXPECT_EQ(pixel(s.xRight - 1, s.yBottom), 0xFFFFFFu) << "sunken frame: white bottom right";
}

TEST_F(Toolkit, AStatusTextIsDrawnSunkenWithItsTextInBlack) {
    HWND frame = window(300, 60);
    HWND box = tl_box_new(BOXVERT, 0);
    tl_box_pack_start(frame, box, 0, 0, 1, 1, 0);
    HWND status = tl_status_text_new("Ready and waiting", 0);
    tl_box_pack_start(box, status, 200, 30, 0, 0, 0);
    tl_window_redraw(frame);
    settle();
    const RECTL s = automation::rect_on_screen(status);
    const uint32_t grey = (uint32_t)gpi_default_palette_rgb(CLR_DARKGRAY), pale = (uint32_t)gpi_default_palette_rgb(CLR_PALEGRAY);
    // The edge samples stay 5 pixels away from the corners, where the dark and the white lines
    // meet.
    EXPECT_EQ(pixel(s.xLeft + 5, s.yTop - 1), grey) << "top edge";
    EXPECT_EQ(pixel(s.xLeft, s.yBottom + 5), grey) << "left edge";
    EXPECT_EQ(pixel(s.xRight - 1, s.yBottom + 5), 0xFFFFFFu) << "right edge";
    EXPECT_EQ(pixel(s.xLeft + 5, s.yBottom), 0xFFFFFFu) << "bottom edge";
    EXPECT_EQ(pixel(s.xRight - 3, s.yBottom + 3), pale) << "the inside is pale grey";
    const RECTL text{s.xLeft + 3, s.yBottom + 1, s.xLeft + 120, s.yTop - 1};
    EXPECT_GT(count(text, kDark), 10) << "the text in black";
    // The last 40 of 200 pixels, well past where the short text ends; centred or right-aligned
    // text would be more likely to reach them.
    const RECTL right{s.xRight - 40, s.yBottom + 1, s.xRight - 1, s.yTop - 1};
    EXPECT_EQ(count(right, kDark), 0) << "left-aligned: nothing at the far right";
}

}  // namespace
