/*
 * Each function opens its own connection to the named display, makes its request on a window that
 * belongs to another program, and closes the connection before returning; false also covers a
 * display that cannot be opened.
 */
#include "tests/e2e/desktop/host_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace host_x11 {

bool window_pixels(const std::string& display, unsigned long window, std::vector<std::uint32_t>* pixels, int* width,
                   int* height) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    XWindowAttributes a{};
    XImage* img = nullptr;
    if (XGetWindowAttributes(d, window, &a))
        img = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (img) {
        *width = a.width;
        *height = a.height;
        pixels->assign(static_cast<size_t>(a.width) * a.height, 0);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                (*pixels)[static_cast<size_t>(y) * a.width + x] = static_cast<std::uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF);
        XDestroyImage(img);
    }
    XCloseDisplay(d);
    // The image is already freed, and its pointer serves only to tell whether it was read; on
    // failure the outputs are left untouched.
    return img != nullptr;
}

bool send_delete_window(const std::string& display, unsigned long window) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    // Format 32 makes the event carry its data as longs, which is why the atom goes into data.l.
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    bool ok = XSendEvent(d, window, False, NoEventMask, &ev) != 0;
    XFlush(d);
    XCloseDisplay(d);
    return ok;
}

}  // namespace host_x11
