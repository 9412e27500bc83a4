// A few X11 requests for the host-window tests, kept apart from GoogleTest, whose names
// Xlib's macros would clash with.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host_x11 {

// The window's pixels (0x00RRGGBB, rows top first) and size; false when it cannot be read.
bool window_pixels(const std::string& display, unsigned long window, std::vector<std::uint32_t>* pixels, int* width,
                   int* height);
// Asks the window to close as a window manager does when its close box is clicked.
bool send_delete_window(const std::string& display, unsigned long window);

}  // namespace host_x11
