// Resizing a window with the mouse never changes what its entry fields hold or show: a field
// squeezed to nothing and grown back looks as it did before.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include "tests/toolkit/fixture.h"
#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/pm/wm.h"

using namespace tltest;

namespace {

bool tracking() {
    pm::State& s = pm::wm();
    pm::Lock lk(s.mu);
    return s.track_queue != nullptr;
}

// Handles this thread's messages (keys, sizes, paints) until none is left.
void settle() {
    for (int quiet = 0, round = 0; quiet < 3 && round < 1000; ++round) {
        QMSG q;
        quiet = WinPeekMsg(0, &q, 0, 0, 0, PM_NOREMOVE) ? 0 : quiet + 1;
        tl_main_sleep(2);
    }
}

std::vector<std::uint32_t> pixels_of(HWND hwnd) {
    settle();
    display_flush();
    LONG w = 0, h = 0;
    return screen_read(automation::rect_on_screen(hwnd), &w, &h);
}

class ToolkitResize : public Toolkit {
protected:
    // Presses button 1 at (x, y), moves there in steps to (tx, ty) and lets go, as a hand does
    // on a frame's border; the frame tracks inside the press's processing on this thread.
    void drag(LONG x, LONG y, LONG tx, LONG ty) {
        pm_input_mouse_move(x, y);
        pm_input_mouse_button(1, true, x, y);
        std::atomic<bool> released{false};
        std::thread hand([&] {
            for (int i = 0; i < 5000 && !tracking(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (int k = 1; k <= 8; ++k) {
                pm_input_mouse_move(x + (tx - x) * k / 8, y + (ty - y) * k / 8);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            pm_input_mouse_button(1, false, tx, ty);
            released = true;
        });
        EXPECT_TRUE(pump_until([&] { return released.load() && !tracking(); }));
        hand.join();
    }
};

struct ResizeCase {
    const char* what;
    const char* text;
    bool password;
    const char* keys;   // typed into the field before the resize ("" for none)
    LONG keep_width;    // of the frame while squeezed; 0 for as small as it goes
};

TEST_F(ToolkitResize, EntryFieldsShowTheirTextAgainAfterBeingSqueezed) {
    const ResizeCase cases[] = {
        {"untouched, cursor at the start", "Ada", false, "", 0},
        {"typed at the end", "Ada", false, "x", 0},
        {"typed at the end, squeezed narrow but not shut", "London", false, "!", 110},
        {"longer than the field, cursor at its end", "A text much longer than the entry field can show at once", false, "z", 0},
        {"password", "secret", true, "1", 0},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        HWND w = tl_window_new(HWND_DESKTOP, "Resize", TL_FCF_TITLEBAR | TL_FCF_SYSMENU | TL_FCF_SIZEBORDER | TL_FCF_MINMAX);
        HWND outer = tl_box_new(BOXVERT, 4);
        tl_box_pack_start(w, outer, 0, 0, 1, 1, 0);
        HWND row = tl_box_new(BOXHORZ, 2);
        tl_box_pack_start(outer, row, 0, 0, 1, 0, 0);
        tl_box_pack_start(row, tl_text_new("Name:", 0), 60, 24, 0, 0, 2);
        HWND e = c.password ? tl_entryfield_password_new(c.text, 0) : tl_entryfield_new(c.text, 0);
        tl_box_pack_start(row, e, 150, 30, 1, 0, 0);
        tl_window_default(w, e);
        tl_window_set_pos_size(w, 100, 80, 360, 200);
        tl_window_show(w);
        settle();
        ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), e);
        if (*c.keys) {
            press("End");
            ASSERT_TRUE(automation::type_text(c.keys));
            settle();
        }
        const std::string text = text_of(e);
        const std::vector<std::uint32_t> before = pixels_of(e);
        const LONG first = LONGFROMMR(WinSendMsg(e, EM_QUERYFIRSTCHAR, 0, 0));

        const RECTL r = automation::rect_on_screen(w);
        const LONG squeezed_x = c.keep_width ? r.xLeft + c.keep_width : r.xLeft + 1;
        drag(r.xRight - 1, r.yBottom, squeezed_x, r.yBottom);
        const RECTL small = automation::rect_on_screen(w);
        EXPECT_LT(small.xRight - small.xLeft, r.xRight - r.xLeft) << "the drag did not size the frame";
        drag(small.xRight - 1, small.yBottom, r.xRight - 1, r.yBottom);
        ASSERT_EQ(automation::rect_on_screen(w).xRight, r.xRight);

        EXPECT_EQ(text_of(e), text);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(e, EM_QUERYFIRSTCHAR, 0, 0)), first) << "scrolled";
        EXPECT_TRUE(pixels_of(e) == before) << "the field does not look as it did before the resize";
        tl_window_destroy(w);
    }
}

}  // namespace
