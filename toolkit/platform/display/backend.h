// The seam to the host: one back end shows the desktop somewhere (or nowhere). display.cpp
// picks one when the screen comes up and drives it; nothing else knows which it is.
#pragma once
#include <string>

#include "toolkit/platform/display/region.h"
#include "toolkit/platform/display/screen.h"

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual DisplayKind kind() const = 0;
    // False when the desktop is only kept in memory: then nothing below is ever called and no
    // thread runs for it.
    virtual bool shows_window() const = 0;

    // The calls below run on the display's own thread, wake() excepted.

    // Opens the host window for a desktop of `size` pixels, each shown as scale x scale host
    // pixels (0: the back end's choice from the host). False, with the reason on standard
    // error, when the host cannot show one.
    virtual bool create(SIZEL size, int scale) = 0;
    // Shows the damaged part of the desktop.
    virtual void present(const Region& damage) = 0;
    // Sleeps until host input arrives, wake() is called or timeout_ms pass (-1: no limit), and
    // hands what came in to the window manager as input.
    virtual void wait_events(int timeout_ms) = 0;
    // From any thread, while the window exists: ends the current or next wait_events at once.
    virtual void wake() = 0;
    // The host clipboard's text; false when it holds none.
    virtual bool clipboard_text(std::string* text) = 0;
    virtual void set_clipboard_text(const std::string& text) = 0;
    virtual void set_title(const std::string& title) = 0;
    // Closes the host window; the process may end straight after.
    virtual void destroy() = 0;
};

DisplayBackend& headless_backend();
DisplayBackend& sdl_backend();
