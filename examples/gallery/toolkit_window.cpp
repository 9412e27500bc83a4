// The gallery's second window, built only with the toolkit: a notebook whose pages hold a
// split window (a scroll box beside a calendar), a drawing area painted from a pixmap, and a
// page about the notebook itself; a status line under it; an icon in the desktop's tray;
// File > Print prints the drawing.
#include "examples/gallery/toolkit_window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolkit/trellis.h"

namespace gallery {

namespace {

constexpr int kChartW = 420, kChartH = 230;

struct ToolkitWindow {
    HWND frame = 0, status = 0, area = 0, calendar = 0;
    HWND tray_target = 0;  // hears the tray icon's clicks: a window no click inside ours reaches
    HPIXMAP chart = nullptr;
    bool quit_on_close = false;
};
ToolkitWindow g_win;

void say(const std::string& text) {
    if (g_win.status) tl_window_set_text(g_win.status, text.c_str());
}

// A bar chart with a pie beside it, drawn with the toolkit's calls into a pixmap or a page;
// (x, y) is its top-left corner.
void draw_chart(HPIXMAP target, int x, int y) {
    tl_color_foreground_set(TL_RGB(255, 255, 255));
    tl_draw_rect(0, target, 1, x, y, kChartW, kChartH);
    tl_color_foreground_set(TL_RGB(0, 0, 0));
    tl_draw_rect(0, target, 0, x, y, kChartW, kChartH);
    tl_color_background_set(16);
    tl_draw_text(0, target, x + 12, y + 8, "Packages installed per month");
    const int heights[] = {60, 110, 85, 150, 125, 170};
    const ULONG colours[] = {TL_RGB(40, 90, 170), TL_RGB(50, 140, 80), TL_RGB(200, 120, 40)};
    for (int i = 0; i < 6; ++i) {
        tl_color_foreground_set(colours[i % 3]);
        tl_draw_rect(0, target, 1, x + 20 + i * 38, y + 210 - heights[i], 28, heights[i]);
    }
    tl_color_foreground_set(TL_RGB(0, 0, 0));
    tl_draw_line(0, target, x + 12, y + 210, x + 250, y + 210);
    tl_draw_line(0, target, x + 12, y + 30, x + 12, y + 210);
    // The pie: a full disc, a quarter slice as a polygon over it, and its outline.
    const int cx = x + 335, cy = y + 120, r = 60;
    tl_color_foreground_set(TL_RGB(230, 200, 60));
    tl_draw_arc(0, target, 3, cx, cy, cx - r, cy - r, cx + r, cy + r);
    int xs[12] = {cx}, ys[12] = {cy};
    for (int i = 0; i <= 10; ++i) {
        const double a = i * 3.14159265358979 / 20.0;
        xs[i + 1] = cx + (int)std::lround(r * std::cos(a));
        ys[i + 1] = cy - (int)std::lround(r * std::sin(a));
    }
    tl_color_foreground_set(TL_RGB(170, 50, 50));
    tl_draw_polygon(0, target, 1, 12, xs, ys);
    tl_color_foreground_set(TL_RGB(0, 0, 0));
    tl_draw_arc(0, target, 2, cx, cy, cx - r, cy - r, cx + r, cy + r);
    tl_draw_text(0, target, x + 300, y + 196, "Disk use");
}

int exposed(HWND, TL_EXPOSE*, void*) {
    if (g_win.chart) tl_pixmap_bitblt(g_win.area, nullptr, 0, 0, kChartW, kChartH, 0, g_win.chart, 0, 0);
    return 1;
}

int print_page(HPRINT, HPIXMAP page, int, void*) {
    tl_color_foreground_set(TL_RGB(0, 0, 0));
    tl_color_background_set(16);
    tl_draw_text(0, page, 60, 40, "Trellis Toolkit Gallery");
    draw_chart(page, 60, 80);
    return 1;
}

int print(HWND, void*) {
    HPRINT job = tl_print_new("Gallery drawing", 0, 1, print_page, nullptr);
    if (!job) {
        say("Nothing was printed.");
        return 1;
    }
    say(tl_print_run(job) == 0 ? "Printed the drawing." : "Printing was cancelled.");
    return 1;
}

int tray_pressed(HWND, int, int, int button, void*) {
    say("The tray icon was clicked with button " + std::to_string(button) + ".");
    return 1;
}

int option_clicked(HWND button, void*) {
    char* text = tl_window_get_text(button);
    say(std::string(text ? text : "") + (tl_checkbox_get(button) ? " is on." : " is off."));
    std::free(text);
    return 1;
}

int closed(HWND, void*) {
    close_toolkit_window();
    return 1;
}

// The split window's left half: more options than it has room for, in a scroll box.
HWND options() {
    HWND scroll = tl_scrollbox_new(BOXVERT, 2);
    for (int i = 1; i <= 24; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "Option %d", i);
        HWND box = tl_checkbox_new(text, 0);
        if (i % 3 == 1) tl_checkbox_set(box, 1);
        tl_box_pack_start(scroll, box, 160, 22, 1, 0, 1);
        tl_signal_connect(box, "clicked", TL_SIGNAL_FUNC(option_clicked), nullptr);
    }
    return scroll;
}

void add_page(HWND book, const char* tab, const char* status, HWND content) {
    ULONG page = tl_notebook_page_new(book, 0, 0);
    tl_notebook_page_set_text(book, page, tab);
    tl_notebook_page_set_status_text(book, page, status);
    tl_notebook_pack(book, page, content);
}

}  // namespace

HWND open_toolkit_window(bool fixed_date, bool quit_on_close) {
    if (g_win.frame) {
        tl_window_show(g_win.frame);
        return g_win.frame;
    }
    g_win.quit_on_close = quit_on_close;
    HWND frame = tl_window_new(HWND_DESKTOP, "Trellis Toolkit Gallery", TL_FCF_TITLEBAR | TL_FCF_SYSMENU | TL_FCF_DLGBORDER | TL_FCF_TASKLIST);
    if (!frame) return 0;
    g_win.frame = frame;
    HWND bar = tl_menubar_new(frame);
    HWND file = tl_menu_new(0);
    LONG print_id = tl_menu_append_item(file, "~Print", 0, 0, 1, 0, 0);
    tl_menu_append_item(bar, "~File", 0, 0, 1, 0, file);
    tl_signal_connect((HWND)print_id, "clicked", TL_SIGNAL_FUNC(print), nullptr);

    HWND outer = tl_box_new(BOXVERT, 6);
    tl_box_pack_start(frame, outer, 0, 0, 1, 1, 0);
    HWND book = tl_notebook_new(0, 1);
    // Its tab and status texts would take the boxes' pale grey around it.
    tl_window_set_color(book, 0, 7);
    tl_box_pack_start(outer, book, 460, 320, 1, 1, 0);

    g_win.calendar = tl_calendar_new(0);
    if (fixed_date) tl_calendar_set_date(g_win.calendar, 2026, 12, 24);
    HWND split = tl_splitbar_new(BOXHORZ, options(), g_win.calendar, 0);
    tl_splitbar_set(split, 40.0f);
    add_page(book, "Split", "A scroll box beside a calendar; drag the bar between them.", split);

    g_win.area = tl_render_new(0);
    g_win.chart = tl_pixmap_new(g_win.area, kChartW, kChartH, 0);
    if (g_win.chart) draw_chart(g_win.chart, 0, 0);
    tl_signal_connect(g_win.area, "expose_event", TL_SIGNAL_FUNC(exposed), nullptr);
    HWND drawing = tl_box_new(BOXVERT, 4);
    tl_box_pack_start(drawing, g_win.area, kChartW, kChartH, 0, 0, 4);
    add_page(book, "Drawing", "Drawn into a pixmap; File > Print prints it.", drawing);

    HWND about = tl_box_new(BOXVERT, 4);
    for (const char* line : {"Each tab is a notebook page with a box of its own.",
                             "The status line below shows what the widgets report.",
                             "The icon in the desktop's tray answers clicks."})
        tl_box_pack_start(about, tl_text_new(line, 0), 0, 20, 1, 0, 2);
    tl_box_pack_start(about, tl_box_new(BOXVERT, 0), 0, 0, 1, 1, 0);
    add_page(book, "Pages", "Pages come in the order they were made.", about);

    g_win.status = tl_status_text_new("Ready.", 0);
    tl_box_pack_start(outer, g_win.status, 0, 24, 1, 0, 0);

    g_win.tray_target = tl_box_new(BOXVERT, 0);
    tl_signal_connect(g_win.tray_target, "button_press_event", TL_SIGNAL_FUNC(tray_pressed), nullptr);
    if (!tl_tray_icon_add(g_win.tray_target, tl_icon_load(0, 2000))) say("The desktop has no tray.");
    tl_signal_connect(frame, "delete_event", TL_SIGNAL_FUNC(closed), nullptr);

    tl_window_set_pos_size(frame, 40, 40, 500, 440);
    tl_window_show(frame);
    return frame;
}

void close_toolkit_window() {
    if (!g_win.frame) return;
    tl_tray_icon_remove();
    HWND frame = g_win.frame, target = g_win.tray_target;
    HPIXMAP chart = g_win.chart;
    bool quit = g_win.quit_on_close;
    g_win = ToolkitWindow{};
    tl_window_destroy(frame);
    tl_window_destroy(target);
    tl_pixmap_destroy(chart);
    if (quit) tl_exit(0);
}

}  // namespace gallery
