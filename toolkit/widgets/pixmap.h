// Off-screen images as bitmap buttons and bitmap controls use them, and the loader of OS/2
// bitmap files ("BM" and the first bitmap of a "BA" array).
#pragma once
#include <string>
#include "toolkit/core/internal.h"

namespace tl {

struct Pixmap {
    ULONG width, height;
    HDC hdc;
    HPS hps;
    HBITMAP hbm;
    HWND handle;      // the window it was made for
    HWND font;        // font carrier window, 0 when none
    ULONG transcolor; // 16: no transparent colour
};

// A loaded bitmap: memory device context and presentation space with the bitmap selected.
struct LoadedBitmap {
    HBITMAP hbm = 0;
    HDC hdc = 0;
    HPS hps = 0;
    ULONG width = 0, height = 0;
};

// Reads a whole file given by its system path; false when it cannot be read.
bool read_file(const char* name, std::string& out);
// Loads bitmap-file contents compatible with `hwnd`'s device; false when they are not a bitmap.
bool load_bitmap_data(const std::string& data, HWND hwnd, LoadedBitmap& out);
bool load_bitmap_file(const char* name, HWND hwnd, LoadedBitmap& out);

// A memory device context and presentation space matching the window's device and units.
bool memory_ps(HWND hwnd, HDC& hdc, HPS& hps);
// Deselects and deletes the bitmap, destroys the presentation space, closes the context.
void release_memory(HBITMAP hbm, HDC hdc, HPS hps);

Pixmap* pixmap_new(HWND hwnd, ULONG width, ULONG height, ULONG depth);
Pixmap* pixmap_from_loaded(HWND hwnd, const LoadedBitmap& bm);
// A pixmap of bitmap-file contents; none when they are not a bitmap.
Pixmap* pixmap_from_data(HWND hwnd, const std::string& data);
Pixmap* pixmap_greyed_copy(HWND hwnd, const Pixmap* src);
void pixmap_destroy(Pixmap* pix);
// Copies the whole pixmap onto the window with its lower left corner at (x, y), PM coordinates.
void pixmap_blit_pm(HWND hwnd, const Pixmap* pix, LONG x, LONG y);

}  // namespace tl
