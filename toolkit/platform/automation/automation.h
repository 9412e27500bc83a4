// Automation for tests and scripts: find windows, press buttons and keys with real input,
// wait for windows, texts and idle queues, take screenshots and dump the window tree.
// Input goes in through the window manager's input entry points, as a person's would.
#pragma once
#include <string>
#include <vector>

#include "toolkit/platform/types.h"

namespace automation {

// What a window must have to match. Empty strings and id -1 match anything. `title` and
// `text` compare the window text exactly, `contains` as a part of it; `title` only matches
// frame windows. Only visible windows match unless `include_hidden` is set.
struct Query {
    std::string title;
    std::string text;
    std::string contains;
    std::string cls;  // class name, e.g. "#3" for buttons
    long id = -1;
    bool include_hidden = false;
};

// Windows in z-order, top first, depth first from the desktop's children.
std::vector<HWND> find_windows(const Query& q);
HWND find_window(const Query& q);  // the first, or 0
HWND wait_for_window(const Query& q, ULONG timeout_ms);
// A visible window whose text contains `text`.
bool wait_for_text(const std::string& text, ULONG timeout_ms);
// Every queue empty and nothing waiting to be painted.
bool wait_idle(ULONG timeout_ms);

std::string window_text(HWND hwnd);
std::string class_name(HWND hwnd);
RECTL rect_on_screen(HWND hwnd);  // desktop coordinates, right/top exclusive

// Button 1 is the left button, 2 the right, 3 the middle. The point is in the window's
// coordinates; the centre when `at` is null. False when the window or input is missing.
bool click(HWND hwnd, int button = 1, const POINTL* at = nullptr);
bool double_click(HWND hwnd, const POINTL* at = nullptr);
bool right_click(HWND hwnd, const POINTL* at = nullptr);
// Characters as WM_CHAR key presses (down and up) to the focus window.
bool type_text(const std::string& text);
// A key by name with optional modifiers: "Enter", "Tab", "Shift+Tab", "Esc", "Backspace",
// "Delete", "Left", "Right", "Up", "Down", "Home", "End", "PageUp", "PageDown", "Space",
// "F1".."F12", "Alt+F4", "Ctrl+C", or a single character. False for unknown names.
bool press_key(const std::string& key);
// The close button of the frontmost frame.
bool close_frontmost();

// A PNG of the desktop, or of one window's rectangle on the screen.
bool screenshot(const std::string& path, HWND hwnd = 0);
// The window tree as JSON: handle, class, id, text, rect (desktop x, y, cx, cy), visible,
// enabled, focus and children, from `root` (the desktop when 0) down.
std::string window_tree_json(HWND root = 0);

}  // namespace automation
