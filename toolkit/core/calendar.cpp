// The calendar: a month grid drawn on a static window, with arrows to the neighbouring months
// and a click on a day to pick it. The date is kept zero-based in "_tl_day", "_tl_month" and
// "_tl_year".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "toolkit/core/internal.h"

namespace tl {

namespace {

// February has its common-year length here; month_days adds the leap day.
constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

struct Cell {
    LONG left, bottom, right, top;
};

// Maps a cell number to its rectangle, counting from the top left. Cells 0 to 6 are the weekday
// names and the days start at 7. The height is split in eight, leaving the top part for the title.
// In a 146 by 126 window cells are 20 by 15, and cell 9 (column 2, row 1) has its lower left
// corner at (43, 78).
Cell cell(const RECTL& r, int n) {
    int cw = (int)(r.xRight - r.xLeft - 6) / 7, ch = (int)(r.yTop - r.yBottom - 6) / 8;
    int col = n % 7, row = n / 7;
    LONG left = col * cw + 3, bottom = (6 - row) * ch + 3;
    return {left, bottom, left + cw, bottom + ch};
}

void draw_centred(HPS hps, const char* text, LONG l, LONG b, LONG r, LONG t) {
    RECTL rc{l, b, r, t};
    // DT_TEXTATTRS draws in the colour last set on the presentation space, so callers choose it
    // with GpiSetColor and the two zeros are ignored.
    WinDrawText(hps, -1, text, &rc, 0, 0, DT_CENTER | DT_VCENTER | DT_TEXTATTRS);
}

void triangle(HPS hps, POINTL a, POINTL b, POINTL c) {
    GpiBeginArea(hps, 0);
    GpiMove(hps, &a);
    POINTL rest[3] = {b, c, a};
    GpiPolyLine(hps, 3, rest);
    GpiEndArea(hps);
}

// The stored date, brought within the tables: a month outside 0-11 or a day past the month's
// end would otherwise read past them.
struct Date {
    long d, m, y;
};

Date stored_date(HWND hwnd) {
    Date t{data_int(hwnd, "_tl_day"), data_int(hwnd, "_tl_month"), data_int(hwnd, "_tl_year")};
    // Year and month are clamped before the day, whose limit depends on them. Stored year 2022,
    // month 1, day 30 means February 2023, so the day becomes 27, the 28th.
    t.y = std::clamp(t.y, 0L, 9998L);
    t.m = std::clamp(t.m, 0L, 11L);
    t.d = std::clamp(t.d, 0L, (long)month_days((int)t.y + 1, (int)t.m) - 1);
    return t;
}

void repaint(HWND hwnd) {
    WinInvalidateRect(hwnd, nullptr, FALSE);
    WinPostMsg(hwnd, WM_PAINT, 0, 0);
}

}  // namespace

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Takes the real year but a month from 0 to 11, which indexes the table unchecked; stored_date
// guarantees that range.
int month_days(int year, int month) { return kDays[month] + (month == 1 && leap_year(year) ? 1 : 0); }

int first_weekday(int year, int month) {
    // Zeller's congruence over the proleptic Gregorian calendar, shifted to 0 = Sunday.
    int m = month + 1, y = year;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m < 3) {
        m += 12;
        y -= 1;
    }
    int k = y % 100, j = y / 100;
    // Adding 5 * j rather than subtracting 2 * j gives the same remainder and keeps the sum from
    // going negative. January 2024 becomes month 13 of 2023: 1 + 36 + 23 + 5 + 5 + 100 = 170,
    // remainder 2, which the next line turns into 1, Monday.
    int h = (1 + (13 * (m + 1)) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
    return (h + 6) % 7;
}

MRESULT calendar_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (!record_of(hwnd)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    const bool press = msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN || msg == WM_BUTTON3DOWN;
    if (msg != WM_PAINT && !press) return pass_on(hwnd, msg, mp1, mp2);

    Date t = stored_date(hwnd);
    const int Y = (int)t.y + 1, m = (int)t.m;
    const int days = month_days(Y, m), first = first_weekday(Y, m);
    RECTL r{};
    WinQueryWindowRect(hwnd, &r);
    // Height of the title and arrow band. The arrows drawn below and the click test further down
    // both use it and must stay in step.
    const LONG unit = (r.yTop - 6) / 7;

    if (msg == WM_PAINT) {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        WinFillRect(hps, &r, CLR_PALEGRAY);
        char text[64];
        std::snprintf(text, sizeof text, "%s, %d", kMonths[m], Y);
        GpiSetColor(hps, CLR_BLACK);
        draw_centred(hps, text, r.xLeft, 6 * unit, r.xRight, r.yTop);
        GpiSetColor(hps, CLR_DARKGRAY);
        triangle(hps, {r.xLeft + 11, r.yTop - 3}, {r.xLeft + 3, r.yTop - 3 - unit / 2}, {r.xLeft + 11, r.yTop - 3 - unit});
        triangle(hps, {r.xRight - 11, r.yTop - 3}, {r.xRight - 3, r.yTop - 3 - unit / 2}, {r.xRight - 11, r.yTop - 3 - unit});
        sunken_frame(hps, r);
        GpiSetColor(hps, CLR_BLACK);
        for (int n = 0; n < 7; ++n) {
            Cell c = cell(r, n);
            char name[16];
            // Narrow columns show two letters, "Su"; the limit of 15 otherwise fits the buffer
            // with its terminator.
            std::snprintf(name, sizeof name, "%.*s", c.right - c.left < 60 ? 2 : 15, kWeekdays[n]);
            draw_centred(hps, name, c.left, c.bottom, c.right, c.top);
        }
        const int before = month_days(m == 0 ? Y - 1 : Y, m == 0 ? 11 : m - 1);
        // Six weeks are enough: a 31-day month that starts on a Saturday needs 6 + 31 = 37 cells.
        for (int i = 0; i < 42; ++i) {
            int shown;
            if (i < first) {
                // With first at 3 and 31 days in the month before, cells 0 to 2 show 29, 30 and
                // 31.
                shown = before - (first - i - 1);
                GpiSetColor(hps, CLR_DARKGRAY);
            } else if (i - first + 1 > days) {
                // With first at 3 and 30 days, cell 33 is the first one past the month and shows
                // 1.
                shown = i - first - days + 1;
                GpiSetColor(hps, CLR_DARKGRAY);
            } else {
                shown = i - first + 1;
                GpiSetColor(hps, CLR_DARKBLUE);
            }
            std::snprintf(text, sizeof text, "%d", shown);
            Cell c = cell(r, i + 7);
            draw_centred(hps, text, c.left, c.bottom, c.right, c.top);
        }
        Cell sel = cell(r, first + (int)t.d + 7);
        sunken_frame(hps, RECTL{sel.left, sel.bottom, sel.right, sel.top});
        WinEndPaint(hps);
        return (MRESULT)1;
    }

    // The casts keep the sign, so a position left of or below the window stays negative instead of
    // becoming a large number.
    const LONG x = (SHORT)SHORT1FROMMP(mp1), y = (SHORT)SHORT2FROMMP(mp1);
    const bool arrow_row = r.yTop - unit - 3 < y && y < r.yTop - 3;
    const bool back = arrow_row && r.xLeft + 3 < x && x < r.xLeft + 11;
    const bool ahead = arrow_row && r.xRight - 11 < x && x < r.xRight - 3;
    if (back || ahead) {
        long nm = m, ny = t.y;
        if (back) {
            // At the first month of the first year nothing changes, just as the branch for the
            // other arrow stops at December 9999.
            if (nm == 0 && ny > 0) nm = 11, --ny;
            else if (nm > 0) --nm;
        } else {
            if (nm == 11 && ny < 9998) nm = 0, ++ny;
            else if (nm < 11) ++nm;
        }
        set_data_int(hwnd, "_tl_year", ny);
        set_data_int(hwnd, "_tl_month", nm);
        // From 31 January an arrow to February 2023 stores day 27. The shorter day is what is
        // kept, so going back does not restore the 31st.
        set_data_int(hwnd, "_tl_day", std::min(t.d, (long)month_days((int)ny + 1, (int)nm) - 1));
        repaint(hwnd);
        return (MRESULT)1;
    }
    // Only the shown month's own days are tried, so a click on a grey day of a neighbouring month
    // picks nothing.
    for (int j = first + 7; j <= first + days + 6; ++j) {
        Cell c = cell(r, j);
        if (c.left < x && x < c.right && c.bottom < y && y < c.top) {
            // Undoes the offset used for drawing: with first at 3, cell 24 stores 14, the 15th.
            set_data_int(hwnd, "_tl_day", j - first - 7);
            repaint(hwnd);
            return (MRESULT)1;
        }
    }
    return pass_on(hwnd, msg, mp1, mp2);
}

}  // namespace tl
