// The window manager's input entry points, referenced weakly: a program built before the
// window manager's input is linked in (or a test of the screen alone) still links, and
// input then has nowhere to go. send_input() drops the event in that case.
#pragma once
#include "pm/input.h"

void pm_input_mouse_move(LONG x, LONG y) __attribute__((weak));
void pm_input_mouse_button(int button, bool down, LONG x, LONG y) __attribute__((weak));
void pm_input_wheel(LONG x, LONG y, int clicks) __attribute__((weak));
void pm_input_char(ULONG kc_flags, UCHAR repeat, UCHAR scancode, USHORT ch, USHORT vk) __attribute__((weak));
void pm_input_close_frontmost() __attribute__((weak));
bool pm_wait_idle(ULONG ms) __attribute__((weak));

template <typename F, typename... A>
inline bool send_input(F* f, A... a) {
    if (!f) return false;
    f(a...);
    return true;
}
