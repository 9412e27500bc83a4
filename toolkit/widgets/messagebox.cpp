// Message boxes: PM's own, always moveable, with the answer folded to 0, 1 or 2.
#include <cstdarg>
#include <cstdio>
#include "toolkit/core/internal.h"

int tl_messagebox(const char* title, int flags, const char* format, ...) {
    char text[1024];
    text[0] = 0;
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    ULONG answer = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, title ? title : "", 0, (ULONG)flags | MB_MOVEABLE);
    switch (answer) {
    case MBID_YES: return 1;
    case MBID_CANCEL: return 2;
    default: return 0;
    }
}
