// The desktop: one framebuffer that every window of every thread paints into through its
// visible region, and that a back end (headless or SDL) presents.
//
// Pixels are 32 bits, 0x00RRGGBB (the window system's RGB layout, also SDL's RGB888).
// Rows are stored top first: desktop point (x, y), y counted upwards from the bottom as
// everywhere in the window system, is the pixel at row (height - 1 - y), column x, i.e.
// pixels()[(height - 1 - y) * width + x]. This is the order of PNG files and of SDL textures.
//
// Locking: painting threads take screen_lock() around each drawing primitive (the GPI does
// this for them), the SDL thread takes it while it copies damaged pixels out. The lock is
// never held while a window procedure runs and is never taken together with the window
// manager's lock in the other order: take the window manager's lock first, if at all.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "toolkit/platform/display/region.h"
#include "toolkit/platform/types.h"

struct ScreenBuffer {
    LONG width = 0;
    LONG height = 0;
    std::vector<std::uint32_t> pixels;  // width * height, rows top first

    std::uint32_t* row_for_y(LONG y) { return pixels.data() + static_cast<size_t>(height - 1 - y) * width; }
    const std::uint32_t* row_for_y(LONG y) const {
        return pixels.data() + static_cast<size_t>(height - 1 - y) * width;
    }
};

// The desktop's size from TRELLIS_SCREEN ("WIDTHxHEIGHT", default 1024x768); fixed for the
// life of the process once the screen exists.
SIZEL screen_size();

// The desktop's one colour (0x00RRGGBB): the screen starts in it, and the window manager
// paints it wherever a change uncovers the desktop.
constexpr std::uint32_t kDesktopColour = 0x008080;

// The framebuffer; create on first use. Hold screen_lock() while reading or writing pixels.
ScreenBuffer& screen_buffer();
std::mutex& screen_lock();

// Marks desktop pixels as changed so that the back end presents them. Cheap; may be called
// with or without screen_lock() held.
void screen_damage(const RECTL& r);
// Takes (and clears) the pending damage; for back ends.
Region screen_take_damage();
// Counts the pixels painted since the last reset, for tests and benchmarks that check
// that small changes stay small.
long long screen_painted_pixels();
void screen_reset_painted_pixels();
void screen_count_painted(long long pixels);

// Copies a desktop rectangle (clipped to the screen) out, rows top first; out_w/out_h give
// the size actually copied.
std::vector<std::uint32_t> screen_read(const RECTL& r, LONG* out_w, LONG* out_h);
// Reads one desktop pixel (0 outside the screen).
std::uint32_t screen_pixel(LONG x, LONG y);

// Saves a desktop rectangle (the whole desktop when r is null) as a PNG file. True on success.
bool screen_save_png(const std::string& path, const RECTL* r = nullptr);

// The back end (display/backend.h). display_start() chooses TRELLIS_DISPLAY once: "sdl" shows
// the desktop in an SDL2 window; "headless" keeps it in memory. Unset means sdl when a display
// is available ($DISPLAY or $WAYLAND_DISPLAY), else headless; sdl without a usable display
// falls back to headless and says so. Safe to call more than once; the first window
// presentation space calls it.
enum class DisplayKind { headless, sdl };
void display_start();
DisplayKind display_kind();
// Closes the host window and stops the display thread (at process end; also safe when none runs).
void display_stop();
// Asks the back end to present now (and waits until it has, for a host window).
void display_flush();
// Something the host window shows changed (the screen's damage, the pointer): the display
// thread wakes to show it. Cheap; any thread, any lock.
void display_wake();
// The host's clipboard text, when the desktop is shown in a host window; false when there is
// none (headless, or the host holds no text). Texts are Latin-1 here and UTF-8 at the host.
bool display_clipboard_text(std::string* text);
void display_set_clipboard_text(const std::string& text);
// TRELLIS_SCALE: host pixels per desktop pixel, a whole number 1 to 8; 0 when unset (the back
// end then takes it from the host's DPI). Other values stop the program with a message.
int display_scale_setting();
