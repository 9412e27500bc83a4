// The destination directory chooser that inst_setdircontainer sets up.
#pragma once
#include "toolkit/platform/types.h"

// Runs the container, entry field and drive list (0: none) as the chooser. Called on a
// script's thread; the chooser's work is done on the main thread.
void setup_directory_chooser(HWND container, HWND entry, HWND drive_list);

// Lists the subdirectories of chooser_dir in the container, sorted without regard to case;
// the first fill of the process starts where the install log says the application was
// installed before. Main thread only.
void fill_directory_container(HWND container);

// The longest directory the chooser browses and the longest destination it proposes.
constexpr unsigned long CHOOSER_PATH_MAX = 259;
