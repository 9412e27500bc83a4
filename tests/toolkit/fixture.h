// A started toolkit on the test's thread, and helpers to look at real windows.
#pragma once
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <ostream>
#include "toolkit/core/internal.h"
#include "toolkit/platform/pm/input.h"

namespace tltest {

// Toolkit coordinates of a window relative to an ancestor's top-left corner.
struct Rect {
    LONG x, y, w, h;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "{" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "}";
}

Rect rect_in(HWND hwnd, HWND ancestor);
// The window's text through tl_window_get_text, freed again.
std::string text_of(HWND hwnd);

class Toolkit : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A visible top-level window whose client is sized to width x height.
    HWND window(int width = 400, int height = 300, ULONG flags = TL_FCF_TITLEBAR);
    // Sizes the client of `frame` so that its layout runs for that size.
    void size_client(HWND frame, int width, int height);
    // Processes messages until `done` holds or `ms` milliseconds have passed.
    bool pump_until(const std::function<bool()>& done, int ms = 5000);
    void pump(int ms = 20) { tl_main_sleep(ms); }
    static HWND client(HWND frame) { return WinWindowFromID(frame, FID_CLIENT); }
};

// The first visible window of class `cls` inside `frame` whose text is `text` (any text
// when empty), or 0.
HWND child_window(HWND frame, const char* cls, const std::string& text = "");

// Watches what layouts ask of the window manager: every window at and below `root` (as it
// is now) counts the WM_ADJUSTWINDOWPOS it gets with a negative width or height.
class NegativeSizes {
public:
    explicit NegativeSizes(HWND root);
    int count() const;
};

// Real input through the automation: a click at a window's centre, a named key.
void click(HWND hwnd, int button = 1);
void press(const char* key);

}  // namespace tltest
