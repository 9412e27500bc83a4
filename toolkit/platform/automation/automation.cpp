// The automation calls, over the window manager's public calls and input entry points.
#include "toolkit/platform/automation/automation.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "toolkit/platform/pm/input.h"
#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/pm/pm.h"

namespace automation {

namespace {

using clock = std::chrono::steady_clock;

// Appends the direct children of `parent` in the order the enumeration gives them. The handles are
// copied out and the enumeration ended before the callers go deeper, so a recursive walk holds
// none open.
void children(HWND parent, std::vector<HWND>& out) {
    HENUM e = WinBeginEnumWindows(parent);
    // `out` stays as it was, so a window that cannot be enumerated looks like one without
    // children.
    if (!e) return;
    while (HWND h = WinGetNextWindow(e)) out.push_back(h);
    WinEndEnumWindows(e);
}

// The conditions are joined by "and", and each unset one is skipped, so a default Query matches
// every visible window.
bool matches(HWND h, const Query& q) {
    if (!q.include_hidden && !WinIsWindowVisible(h)) return false;
    if (!q.cls.empty() && class_name(h) != q.cls) return false;
    // Any negative id leaves this unchecked, while 0 is a real id that can be looked for.
    if (q.id >= 0 && WinQueryWindowUShort(h, QWS_ID) != static_cast<USHORT>(q.id)) return false;
    // The class test keeps a button or a label that happens to carry the same words from passing
    // for the frame.
    if (!q.title.empty() && (class_name(h) != WC_FRAME || window_text(h) != q.title)) return false;
    if (!q.text.empty() && window_text(h) != q.text) return false;
    if (!q.contains.empty() && window_text(h).find(q.contains) == std::string::npos) return false;
    return true;
}

// Walks in pre-order: a window comes before its descendants, and those before its next sibling.
// With A (child a1) and B on the desktop the order is A, a1, B, which find_window relies on when
// it takes the first.
void collect(HWND parent, const Query& q, std::vector<HWND>& out) {
    std::vector<HWND> kids;
    children(parent, kids);
    for (HWND h : kids) {
        if (matches(h, q)) out.push_back(h);
        // Going down depends on visibility and not on the match, so a button is found inside a
        // frame that does not match. A hidden window takes its whole subtree out of the search
        // unless hidden ones are wanted.
        if (q.include_hidden || WinIsWindowVisible(h)) collect(h, q, out);
    }
}

// Tests before it looks at the clock, so a timeout of 0 still gets one try. The wait can overrun
// by about one sleep: with 20 ms the tries come at roughly 0, 15 and 30 ms, and the last one ends
// it.
template <typename F>
bool poll_until(ULONG timeout_ms, F ready) {
    auto end = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (ready()) return true;
        if (clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}

// Sends the press and then the release with the same character and key code. Modifiers travel as
// flags on both; no presses of Shift or Ctrl themselves are sent.
bool key_event(ULONG flags, USHORT ch, USHORT vk) {
    pm_input_char(flags, 1, 0, ch, vk);
    pm_input_char(flags | KC_KEYUP, 1, 0, ch, vk);
    return true;
}

// Appends `s` with its quotes. Bytes are read unsigned, as a negative char would land in the
// branch for control characters.
void json_string(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04x", c);
                    out += b;
                } else if (c >= 0x80) {
                    // The code page's upper half as Latin-1, written as UTF-8.
                    out += static_cast<char>(0xC0 | (c >> 6));
                    // The low six bits: 0xE9 becomes 0xC3 above and 0xA9 here. Two bytes are
                    // enough for any value up to 0xFF.
                    out += static_cast<char>(0x80 | (c & 0x3F));
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// Appends one object and, through recursion, its subtree, hidden windows included. It writes no
// separator after itself; the caller puts commas and line breaks between siblings. `focus` is
// passed down so that the whole dump is judged against a single query.
void json_window(std::string& out, HWND h, HWND focus, int depth) {
    std::string pad(static_cast<size_t>(depth) * 2, ' ');
    RECTL r = rect_on_screen(h);
    char head[160];
    std::snprintf(head, sizeof head, "%s{\"handle\": %u, \"class\": ", pad.c_str(), h);
    out += head;
    json_string(out, class_name(h));
    out += ", \"id\": " + std::to_string(WinQueryWindowUShort(h, QWS_ID)) + ", \"text\": ";
    json_string(out, window_text(h));
    // Takes only numbers and fixed words; class and text, whose length is open, go to `out`
    // through json_string.
    char tail[200];
    // Screen y grows upwards here, so "y" is the lower edge: yBottom 50 and yTop 74 give y 50 and
    // cy 24.
    std::snprintf(tail, sizeof tail,
                  ", \"rect\": {\"x\": %d, \"y\": %d, \"cx\": %d, \"cy\": %d}, \"visible\": %s, \"enabled\": %s, "
                  "\"focus\": %s, \"children\": [",
                  r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom, WinIsWindowVisible(h) ? "true" : "false",
                  WinIsWindowEnabled(h) ? "true" : "false", h == focus ? "true" : "false");
    out += tail;
    std::vector<HWND> kids;
    children(h, kids);
    for (size_t i = 0; i < kids.size(); ++i) {
        out += i ? ",\n" : "\n";
        json_window(out, kids[i], focus, depth + 1);
    }
    out += kids.empty() ? "]}" : "\n" + pad + "]}";
}

}  // namespace

std::vector<HWND> find_windows(const Query& q) {
    std::vector<HWND> out;
    collect(HWND_DESKTOP, q, out);
    return out;
}

HWND find_window(const Query& q) {
    std::vector<HWND> all = find_windows(q);
    return all.empty() ? 0 : all.front();
}

HWND wait_for_window(const Query& q, ULONG timeout_ms) {
    HWND found = 0;
    // The handle that ended the wait is kept in `found`, so no second search can return another
    // window; after a timeout it is still 0.
    poll_until(timeout_ms, [&] { return (found = find_window(q)) != 0; });
    return found;
}

bool wait_for_text(const std::string& text, ULONG timeout_ms) {
    Query q;
    q.contains = text;
    return wait_for_window(q, timeout_ms) != 0;
}

bool wait_idle(ULONG timeout_ms) {
    return pm_wait_idle(timeout_ms);
}

std::string window_text(HWND h) {
    LONG n = WinQueryWindowTextLength(h);
    if (n <= 0) return {};
    // One more than the length, for the terminating zero the call writes.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    LONG got = WinQueryWindowText(h, n + 1, s.data());
    // The text may change between the two calls, so the count actually copied decides the final
    // length.
    s.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return s;
}

std::string class_name(HWND h) {
    char buf[128] = {};
    LONG n = WinQueryClassName(h, sizeof buf, buf);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// A window that cannot be queried gives an all-zero rectangle, which click and screenshot turn
// into a failure.
RECTL rect_on_screen(HWND h) {
    RECTL r{0, 0, 0, 0};
    if (!WinQueryWindowRect(h, &r)) return RECTL{0, 0, 0, 0};
    // Lower left and upper right corner, mapped together in one call.
    POINTL p[2] = {{r.xLeft, r.yBottom}, {r.xRight, r.yTop}};
    WinMapWindowPoints(h, HWND_DESKTOP, p, 2);
    return RECTL{p[0].x, p[0].y, p[1].x, p[1].y};
}

// `at` counts from the lower left corner. For a window spanning x 100 to 180 and y 50 to 74, the
// point 5,3 lands on 105,53 and a null `at` on the centre, 140,62.
bool click(HWND hwnd, int button, const POINTL* at) {
    RECTL r = rect_on_screen(hwnd);
    if (rect_empty(r) || button < 1 || button > 3) return false;
    POINTL p = at ? POINTL{r.xLeft + at->x, r.yBottom + at->y}
                  : POINTL{r.xLeft + (r.xRight - r.xLeft) / 2, r.yBottom + (r.yTop - r.yBottom) / 2};
    // The pointer has to be over the target before the press; press and release then share that
    // point.
    pm_input_mouse_move(p.x, p.y);
    pm_input_mouse_button(button, true, p.x, p.y);
    pm_input_mouse_button(button, false, p.x, p.y);
    return true;
}

// The second click is left out when the first is refused, and it reads the window's rectangle
// afresh.
bool double_click(HWND hwnd, const POINTL* at) { return click(hwnd, 1, at) && click(hwnd, 1, at); }
bool right_click(HWND hwnd, const POINTL* at) { return click(hwnd, 2, at); }

bool type_text(const std::string& text) {
    for (unsigned char c : text) {
        bool ok;
        // Line feed and tab go in as keys with a virtual key code beside the character; other
        // bytes are sent as plain characters.
        if (c == '\n') ok = key_event(KC_CHAR | KC_VIRTUALKEY, 13, VK_NEWLINE);
        else if (c == '\t') ok = key_event(KC_CHAR | KC_VIRTUALKEY, 9, VK_TAB);
        else ok = key_event(KC_CHAR, c, 0);
        if (!ok) return false;
    }
    return true;
}

// Strips modifiers from the left, then tries the named keys, Alt alone, the function keys and at
// last a single character. Names are case-sensitive, and nothing is sent until the whole name is
// understood.
bool press_key(const std::string& key_name) {
    ULONG mods = 0;
    std::string key = key_name;
    for (;;) {
        size_t plus = key.find('+');
        // A plus at the very end is the key itself: "Ctrl++" loses "Ctrl+" and leaves "+", which
        // goes out as a character.
        if (plus == std::string::npos || plus + 1 >= key.size()) break;
        std::string m = key.substr(0, plus);
        if (m == "Shift") mods |= KC_SHIFT;
        else if (m == "Ctrl") mods |= KC_CTRL;
        else if (m == "Alt") mods |= KC_ALT;
        else return false;
        key = key.substr(plus + 1);
    }
    struct Named { const char* name; USHORT vk; USHORT ch; };
    static const Named named[] = {
        {"Enter", VK_NEWLINE, 13}, {"Tab", VK_TAB, 9}, {"Esc", VK_ESC, 27}, {"Backspace", VK_BACKSPACE, 8},
        {"Delete", VK_DELETE, 0}, {"Insert", VK_INSERT, 0}, {"Left", VK_LEFT, 0}, {"Right", VK_RIGHT, 0},
        {"Up", VK_UP, 0}, {"Down", VK_DOWN, 0}, {"Home", VK_HOME, 0}, {"End", VK_END, 0},
        {"PageUp", VK_PAGEUP, 0}, {"PageDown", VK_PAGEDOWN, 0}, {"Space", VK_SPACE, ' '},
    };
    for (const Named& n : named)
        if (key == n.name) {
            USHORT vk = n.vk;
            // Shift+Tab has a virtual key of its own; the Shift flag stays set beside it.
            if (vk == VK_TAB && (mods & KC_SHIFT)) vk = VK_BACKTAB;
            return key_event(mods | KC_VIRTUALKEY | (n.ch ? KC_CHAR : 0), n.ch, vk);
        }
    // A modifier on its own, pressed and released with nothing between (Alt alone selects
    // the action bar).
    if (key == "Alt") return key_event(mods | KC_VIRTUALKEY | KC_ALT, 0, VK_ALT);
    // "F5" gives VK_F1 + 4. "F" alone is left to the single character case, while "F13" matches
    // nothing further down and is refused.
    if (key.size() >= 2 && key[0] == 'F') {
        int f = std::atoi(key.c_str() + 1);
        if (f >= 1 && f <= 12) return key_event(mods | KC_VIRTUALKEY, 0, static_cast<USHORT>(VK_F1 + f - 1));
    }
    if (key.size() == 1) return key_event(mods | KC_CHAR, static_cast<unsigned char>(key[0]), 0);
    return false;
}

bool close_frontmost() {
    pm_input_close_frontmost();
    return true;
}

bool screenshot(const std::string& path, HWND hwnd) {
    // Gives the display thread up to two seconds to take in what has been painted; without a host
    // window it returns at once.
    display_flush();
    if (!hwnd) return screen_save_png(path);
    RECTL r = rect_on_screen(hwnd);
    if (rect_empty(r)) return false;
    return screen_save_png(path, &r);
}

std::string window_tree_json(HWND root) {
    std::string out;
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    // A given root is written at depth 0 like any other window; the desktop gets a shorter object
    // below, with its children at depth 1.
    if (root) {
        json_window(out, root, focus, 0);
        return out + "\n";
    }
    SIZEL s = screen_size();
    char head[160];
    std::snprintf(head, sizeof head, "{\"handle\": 1, \"class\": \"desktop\", \"rect\": {\"x\": 0, \"y\": 0, \"cx\": %d, \"cy\": %d}, \"children\": [",
                  s.cx, s.cy);
    out = head;
    std::vector<HWND> kids;
    children(HWND_DESKTOP, kids);
    for (size_t i = 0; i < kids.size(); ++i) {
        out += i ? ",\n" : "\n";
        json_window(out, kids[i], focus, 1);
    }
    out += "\n]}\n";
    return out;
}

}  // namespace automation
