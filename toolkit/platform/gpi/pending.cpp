// Calls whose bodies land in the next commits; each fails cleanly until then.
#include "automation/driver.h"
#include "display/screen.h"
#include "gpi/gpi.h"

LONG GpiCreateLogFont(HPS, const char*, LONG, const FATTRS*) { return GPI_ERROR; }
BOOL GpiDeleteSetId(HPS, LONG) { return FALSE; }
BOOL GpiSetCharSet(HPS, LONG) { return FALSE; }
LONG GpiQueryCharSet(HPS) { return GPI_ALTERROR; }
BOOL GpiSetCharBox(HPS, const SIZEF*) { return FALSE; }
BOOL GpiQueryCharBox(HPS, SIZEF*) { return FALSE; }
BOOL GpiQueryFontMetrics(HPS, LONG, FONTMETRICS*) { return FALSE; }
LONG GpiCharStringAt(HPS, const POINTL*, LONG, PCSZ) { return GPI_ERROR; }
LONG GpiCharString(HPS, LONG, PCSZ) { return GPI_ERROR; }
BOOL GpiQueryTextBox(HPS, LONG, PCSZ, LONG, POINTL*) { return FALSE; }
LONG WinDrawText(HPS, LONG, PCSZ, RECTL*, LONG, LONG, ULONG) { return 0; }
HPOINTER WinLoadPointer(HWND, HMODULE, ULONG) { return 0; }
HPOINTER WinQuerySysPointer(HWND, LONG, BOOL) { return 0; }
BOOL WinSetPointer(HWND, HPOINTER) { return FALSE; }
HPOINTER WinQueryPointer(HWND) { return 0; }
BOOL WinDestroyPointer(HPOINTER) { return FALSE; }
HPOINTER WinLoadFileIcon(PCSZ, BOOL) { return 0; }
BOOL WinFreeFileIcon(HPOINTER) { return FALSE; }
BOOL WinQueryPointerInfo(HPOINTER, POINTERINFO*) { return FALSE; }
BOOL WinDrawPointer(HPS, LONG, LONG, HPOINTER, ULONG) { return FALSE; }
BOOL WinStretchPointer(HPS, LONG, LONG, LONG, LONG, HPOINTER, ULONG) { return FALSE; }
bool screen_save_png(const std::string&, const RECTL*) { return false; }
void display_start() {}
DisplayKind display_kind() { return DisplayKind::headless; }
void display_stop() {}
void display_flush() {}
void automation_start_driver_if_requested() {}
