// Helpers shared by the widget files.
#pragma once
#include "toolkit/core/internal.h"

namespace tl {

HWND create_control(PCSZ cls, PCSZ text, ULONG style, ULONG id, PVOID ctldata);
HWND subclassed(HWND hwnd, PFNWP proc);
void font_and_colours(HWND hwnd, ULONG fore, ULONG back);
HWND make_button(PCSZ text, ULONG id, ULONG style, const char* bubble);
// Sets the colours in the window's presentation parameters without recording them.
void apply_colours(HWND hwnd, ULONG fore, ULONG back);
int reference_height(HWND hwnd);

}  // namespace tl
