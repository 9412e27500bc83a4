// The window that inst_viewfile opens on a text file of archive 0: the file in a read-only
// MLE and an "Ok" button that closes it. Not modal; several can be open at once.
#pragma once

// Builds and shows the viewer; runs on the main thread, which owns every window.
void open_file_viewer(const char* name);
