// Where real input enters the window manager: the display back end and the automation
// call these from any thread; each becomes the PM messages a person's action would cause,
// posted to the queue of the window that receives it.
#pragma once
#include <string>

#include "toolkit/platform/types.h"

// The pointer moved to (x, y) in desktop coordinates, origin bottom left. WM_MOUSEMOVE to the
// capture or the window under the pointer, WM_MOUSELEAVE / WM_MOUSEENTER when that changes.
void pm_input_mouse_move(LONG x, LONG y);

// Button 1..3 went down or up at (x, y). A second press within the double-click time and
// distance becomes WM_BUTTONnDBLCLK; releasing button 2 also sends WM_CONTEXTMENU. A press
// activates the top-level window it lands in.
void pm_input_mouse_button(int button, bool down, LONG x, LONG y);

// Wheel clicks at (x, y): +up / -down, one WM_VSCROLL (SB_LINEUP / SB_LINEDOWN) per click to
// the window under the pointer, or to the focus window when none is there.
void pm_input_wheel(LONG x, LONG y, int clicks);

// One key event as WM_CHAR to the focus window (or the active window when nothing has focus).
// kc_flags are the KC_* flags; ch the character (with KC_CHAR), vk the VK_* code (with
// KC_VIRTUALKEY). The shift states of WinGetKeyState follow KC_SHIFT, KC_CTRL and KC_ALT.
void pm_input_char(ULONG kc_flags, UCHAR repeat, UCHAR scancode, USHORT ch, USHORT vk);

// The host window's close button: WM_SYSCOMMAND SC_CLOSE to the topmost visible frame.
void pm_input_close_frontmost();

// The title of the topmost visible frame, for the host window to show; empty when no frame
// is shown. Reads the window manager's record only, so any thread may ask at any time.
std::string pm_frontmost_title();

// Waits until every message queue is empty, no window waits to be painted and no thread is
// inside the processing of a message it took from its queue. TRUE when that happened within
// ms milliseconds.
bool pm_wait_idle(ULONG ms);

// Ends every queue and forgets every window, class, timer and switch entry, so that a test
// can start from a fresh window manager. Only for tests, with no other thread using PM.
void pm_reset_for_tests();


// For benchmarks: with `on`, the window manager measures the longest time its lock is held
// in one stretch, starting afresh; the longest so far in nanoseconds, of wall time or of the
// holding thread's processor time (which leaves out the holder waiting to be scheduled).
void pm_lock_hold_measure(bool on);
long long pm_lock_hold_longest_ns(bool processor_time = false);

// For tests: the next window handle to hand out (it wraps back to the first one).
void pm_set_next_window_handle_for_tests(HWND next);
