// The SDL2 back end: a window showing the desktop, fed back as window-system input.
#pragma once

// Starts the back end's thread and waits until its window exists; false when SDL cannot
// open a window (no display), in which case nothing runs.
bool sdl_backend_start();
void sdl_backend_stop();
// Presents pending changes now and waits until they are on the window.
void sdl_backend_flush();
