// The destination directory chooser that inst_setdircontainer sets up.
#pragma once
#include "toolkit/platform/types.h"

// Runs the container, entry field and drive list (0: none) as the chooser. Called on a
// script's thread; the chooser's work is done on the main thread.
void setup_directory_chooser(HWND container, HWND entry, HWND drive_list);
