// What the desktop's tray shows: the pixels of a desktop rectangle that are neither the
// tray's pale grey face nor its white and dark grey bevel, which are those of its icons.
#pragma once
#include <cstdint>
#include "toolkit/platform/display/screen.h"

namespace trellis_test {

inline int tray_icon_pixels(const RECTL& r) {
    int n = 0;
    for (LONG y = r.yBottom; y < r.yTop; ++y)
        for (LONG x = r.xLeft; x < r.xRight; ++x) {
            std::uint32_t p = screen_pixel(x, y) & 0xFFFFFF;
            if (p != 0xCCCCCC && p != 0xFFFFFF && p != 0x808080) ++n;
        }
    return n;
}

}  // namespace trellis_test
