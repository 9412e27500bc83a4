// The window through which the dialogs have their work done on the main thread.
#pragma once
#include "installer/settings.h"
#include "toolkit/trellis.h"

// The installer's hidden window, or the toolkit's own before the installer has made one.
inline HWND main_thread_window() { return hidden_window ? hidden_window : tl_hidden_window(); }
