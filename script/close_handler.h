// The installer's rule for the windows that pages make with tl_window_new: a user closing
// one from its frame ends the installer (exit code 0), except while an installation runs.
#pragma once
#include "toolkit/platform/types.h"

// Connects the rule to the window's "delete_event".
void connect_page_close(HWND window);
