/*
 * Starts the toolkit for each test, builds windows with an exact client size, and clears away
 * whatever a test leaves behind. Waiting is done by running the message loop in short sleeps, so
 * handlers run on the test's own thread. The size watcher subclasses a window tree and shares one
 * counter and one table of previous procedures.
 */
#include "tests/toolkit/fixture.h"

#include <map>
#include "toolkit/platform/automation/automation.h"
#include <cstdlib>

namespace tltest {

Rect rect_in(HWND hwnd, HWND ancestor) {
    SWP swp{};
    WinQueryWindowPos(hwnd, &swp);
    // PM measures from the bottom left, so the window's top edge is at its height; subtracting the
    // mapped point from the ancestor's height gives the distance from the top.
    POINTL p{0, swp.cy};
    WinMapWindowPoints(hwnd, ancestor, &p, 1);
    return Rect{p.x, tl::window_height(ancestor) - p.y, swp.cx, swp.cy};
}

std::string text_of(HWND hwnd) {
    char* t = tl_window_get_text(hwnd);
    std::string s = t ? t : "";
    std::free(t);
    return s;
}

HWND child_window(HWND frame, const char* cls, const std::string& text) {
    automation::Query q;
    q.cls = cls;
    q.text = text;
    for (HWND w : automation::find_windows(q))
        if (WinIsChild(w, frame)) return w;
    return 0;
}

void Toolkit::SetUp() {
    ASSERT_NE(tl_init(1, 0, nullptr), 0);
    tl::g.mainthread = tl_thread_id();
}

// Everything the test left is destroyed through the toolkit, so that records and named data
// are released and the sanitizers see no leaks.
void Toolkit::TearDown() {
    pump(0);
    for (HWND parent : {HWND_DESKTOP, HWND_OBJECT})
        for (HWND w : tl::children_of(parent))
            if (WinIsWindow(0, w)) tl_window_destroy(w);
    tl::g.hidden = 0;
    pump(0);
}

HWND Toolkit::window(int width, int height, ULONG flags) {
    HWND frame = tl_window_new(HWND_DESKTOP, "Test", flags);
    EXPECT_NE(frame, 0u);
    tl_window_set_pos_size(frame, 10, 10, (ULONG)width + 40, (ULONG)height + 60);
    size_client(frame, width, height);
    return frame;
}

void Toolkit::size_client(HWND frame, int width, int height) {
    // With SWP_SIZE alone, the zero position and order are ignored.
    WinSetWindowPos(client(frame), 0, 0, 0, width, height, SWP_SIZE);
}

bool Toolkit::pump_until(const std::function<bool()>& done, int ms) {
    for (int waited = 0; waited <= ms; waited += 5) {
        if (done()) return true;
        tl_main_sleep(5);
    }
    // One last look, as the final sleep may have fulfilled the condition.
    return done();
}

void click(HWND hwnd, int button) { EXPECT_TRUE(automation::click(hwnd, button)); }

void press(const char* key) { EXPECT_TRUE(automation::press_key(key)) << key; }

namespace {
std::map<HWND, PFNWP>& watched() {
    static std::map<HWND, PFNWP> m;
    return m;
}
int g_negative_sizes = 0;

MRESULT size_watch_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_ADJUSTWINDOWPOS) {
        const auto* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1));
        if (swp && (swp->fl & SWP_SIZE) && (swp->cx < 0 || swp->cy < 0)) ++g_negative_sizes;
    }
    auto it = watched().find(hwnd);
    return it != watched().end() && it->second ? it->second(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void watch_tree(HWND hwnd) {
    // A window watched twice would record size_watch_proc as its own predecessor and recurse
    // without end.
    if (!watched().count(hwnd)) watched()[hwnd] = WinSubclassWindow(hwnd, size_watch_proc);
    for (HWND c : tl::children_of(hwnd)) watch_tree(c);
}
}  // namespace

NegativeSizes::NegativeSizes(HWND root) {
    // The counter is shared, so a new watcher also resets an earlier one's count.
    g_negative_sizes = 0;
    watch_tree(root);
}

int NegativeSizes::count() const { return g_negative_sizes; }

}  // namespace tltest
