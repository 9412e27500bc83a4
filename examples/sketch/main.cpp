// A small drawing program: the picture is kept in a pixmap, the drawing area shows it on
// every expose, and dragging with the left button draws lines in the chosen colour.
// Run it with --screenshot FILE to save a picture of it and end.
#include <cstring>
#include "toolkit/platform/platform.h"
#include "toolkit/platform/display/screen.h"
#include "toolkit/trellis.h"

namespace {

// The handlers share one Sketch that lives in main and reaches them as the signal data pointer.
// Presses and releases change only the stroke state; motion and clearing draw into the pixmap and
// then copy it to the area, so strokes survive an expose. main fills the pixmap before it connects
// the handlers, because they use it without testing for null.
constexpr int kWidth = 360, kHeight = 240;

struct Sketch {
    HWND area = 0;
    HPIXMAP picture = nullptr;
    ULONG colour = TL_RGB(20, 60, 160);
    bool drawing = false;
    // Where the next line segment starts; it has meaning only while drawing is true.
    int x = 0, y = 0;
};

void show(Sketch* s) { tl_pixmap_bitblt(s->area, nullptr, 0, 0, kWidth, kHeight, 0, s->picture, 0, 0); }

void start_picture(Sketch* s) {
    // The white fill must come first: it covers the whole pixmap and so wipes earlier strokes when
    // the picture is cleared.
    tl_color_foreground_set(TL_RGB(255, 255, 255));
    tl_draw_rect(0, s->picture, 1, 0, 0, kWidth, kHeight);
    tl_color_foreground_set(TL_RGB(230, 200, 60));
    tl_draw_arc(0, s->picture, 3, 300, 50, 0, 0, 60, 60);
    tl_color_foreground_set(TL_RGB(40, 140, 60));
    // The outline runs over peaks at (90, 150) and (270, 140), then closes through the bottom
    // corners; the count of 7 below must match both arrays.
    const int xs[] = {0, 90, 180, 270, 360, 360, 0}, ys[] = {200, 150, 185, 140, 190, 240, 240};
    tl_draw_polygon(0, s->picture, 1, 7, xs, ys);
    tl_color_foreground_set(TL_RGB(0, 0, 0));
    tl_color_background_set(16);
    tl_draw_text(0, s->picture, 10, 10, "Drag to draw");
}

int exposed(HWND, TL_EXPOSE*, void* data) {
    show(static_cast<Sketch*>(data));
    return 1;
}

int pressed(HWND, int x, int y, int button, void* data) {
    auto* s = static_cast<Sketch*>(data);
    if (button != 1) return 0;
    s->drawing = true;
    s->x = x;
    s->y = y;
    return 1;
}

int moved(HWND, int x, int y, int, void* data) {
    auto* s = static_cast<Sketch*>(data);
    if (!s->drawing) return 0;
    tl_color_foreground_set(s->colour);
    // Joins the last point to the new one: a press at (10, 10) and moves to (14, 12) and (20, 15)
    // give two connected segments.
    tl_draw_line(0, s->picture, s->x, s->y, x, y);
    s->x = x;
    s->y = y;
    show(s);
    return 1;
}

int released(HWND, int, int, int, void* data) {
    // x and y can stay as they are, since the next left press sets both.
    static_cast<Sketch*>(data)->drawing = false;
    return 1;
}

int pick_colour(HWND, void* data) {
    auto* s = static_cast<Sketch*>(data);
    // Lines already in the pixmap keep their colour; only later segments use the new one.
    s->colour = tl_color_choose(s->colour);
    return 1;
}

int clear(HWND, void* data) {
    auto* s = static_cast<Sketch*>(data);
    start_picture(s);
    show(s);
    return 1;
}

int quit(HWND, void*) { tl_exit(0); }

}  // namespace

int main(int argc, char* argv[]) {
    const char* shot = nullptr;
    // Stopping one short of the end keeps argv[i + 1] a real argument, so a final --screenshot
    // without a file name is ignored.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--screenshot") == 0) shot = argv[i + 1];
    tl_init(1, argc, argv);
    Sketch s;
    HWND window = tl_window_new(HWND_DESKTOP, "Sketch", TL_FCF_TITLEBAR | TL_FCF_SYSMENU | TL_FCF_SHELLPOSITION);
    HWND box = tl_box_new(BOXVERT, 4);
    tl_box_pack_start(window, box, 0, 0, 1, 1, 0);
    s.area = tl_render_new(100);
    tl_box_pack_start(box, s.area, kWidth, kHeight, 1, 1, 0);
    HWND row = tl_box_new(BOXHORZ, 0);
    tl_box_pack_start(box, row, 0, 0, 1, 0, 0);
    HWND colour = tl_button_new("Colour...", 0), wipe = tl_button_new("Clear", 0);
    tl_box_pack_start(row, colour, 90, 28, 0, 0, 2);
    tl_box_pack_start(row, wipe, 90, 28, 0, 0, 2);

    s.picture = tl_pixmap_new(s.area, kWidth, kHeight, 0);
    if (!s.picture) return 1;
    start_picture(&s);
    tl_signal_connect(s.area, "expose_event", TL_SIGNAL_FUNC(exposed), &s);
    tl_signal_connect(s.area, "button_press_event", TL_SIGNAL_FUNC(pressed), &s);
    tl_signal_connect(s.area, "motion_notify_event", TL_SIGNAL_FUNC(moved), &s);
    tl_signal_connect(s.area, "button_release_event", TL_SIGNAL_FUNC(released), &s);
    tl_signal_connect(colour, "clicked", TL_SIGNAL_FUNC(pick_colour), &s);
    tl_signal_connect(wipe, "clicked", TL_SIGNAL_FUNC(clear), &s);
    tl_signal_connect(window, "delete_event", TL_SIGNAL_FUNC(quit), nullptr);
    tl_window_set_size(window, kWidth + 30, kHeight + 80);
    tl_window_show(window);
    int rc = 0;
    if (shot) {
        // The wait gives the window time to appear before the screen is captured.
        tl_main_sleep(300);
        rc = screen_save_png(shot) ? 0 : 1;
    } else {
        tl_main();
    }
    tl_pixmap_destroy(s.picture);
    return rc;
}
