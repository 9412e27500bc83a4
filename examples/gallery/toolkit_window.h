// The gallery's window of toolkit widgets (split window, scroll box, calendar, notebook
// pages, drawing, status line, tray icon, printing).
#pragma once
#include "toolkit/platform/platform.h"

namespace gallery {

// Opens it, or brings it back when it is open. `fixed_date` shows 24 December 2026 instead
// of today, for pictures that stay the same; with `quit_on_close` closing it ends the program.
HWND open_toolkit_window(bool fixed_date, bool quit_on_close);
void close_toolkit_window();

}  // namespace gallery
