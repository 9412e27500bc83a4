// A modal dialog window of the system's own (message box, file dialog): a frame with a
// title bar and a dialog client that forwards its messages to a handler, and the message
// loop that runs on the calling thread until the dialog is dismissed.
#pragma once
#include "toolkit/platform/pm/controls/controls.h"
#include <functional>

namespace ctl {

struct ModalDialog {
    HWND frame = 0;
    HWND client = 0;
    HWND owner = 0;
    ULONG result = 0;
    bool done = false;
    bool moveable = true;
    HWND initial_focus = 0;   // gets the focus once the dialog shows
    // Gets the client's messages first; true when it handled one (result in *r).
    std::function<bool(ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* r)> handler;
};

// Creates the (hidden) frame and client, client size cx x cy, centred on the owner or the
// screen. False when the window manager refused.
bool create_modal_dialog(ModalDialog& d, HWND owner, const char* title, LONG cx, LONG cy);
// Shows the dialog, keeps the owner disabled and dispatches this thread's messages until
// dismiss() (or WM_QUIT); destroys the dialog and returns the result.
ULONG run_modal_dialog(ModalDialog& d);
inline void dismiss(ModalDialog& d, ULONG result) {
    d.result = result;
    d.done = true;
}
// Moves the focus among the dialog's push buttons (Tab, arrows) in creation order.
void move_button_focus(HWND client, int step);

}  // namespace ctl
