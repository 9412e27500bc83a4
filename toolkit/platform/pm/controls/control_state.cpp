// The window-parameter and clipboard helpers shared by the control classes.
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/dos/dos.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ctl {

// Serves the two window-parameter messages from a control's own string, and moves text between the
// clipboard and strings. The return value says only whether the message was one of the two, while
// success goes to *result, so a null parameter block is still handled but answers FALSE.
bool window_text_params(ULONG msg, MPARAM mp1, std::string& text, bool* changed, MRESULT* result) {
    auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
    if (msg == WM_SETWINDOWPARAMS) {
        if (changed) *changed = false;
        *result = FALSE;
        if (!wp) return true;
        if (wp->fsStatus & WPM_TEXT) {
            // Reads at most cchText characters and stops early at a NUL; a null pszText clears the
            // text.
            std::string next = wp->pszText ? std::string(wp->pszText, strnlen(wp->pszText, wp->cchText)) : std::string();
            // Compared before the move below overwrites the old text.
            if (changed) *changed = next != text;
            text = std::move(next);
        }
        *result = TRUE;
        return true;
    }
    if (msg == WM_QUERYWINDOWPARAMS) {
        *result = FALSE;
        if (!wp) return true;
        if (wp->fsStatus & WPM_TEXT) {
            // cchText comes in as the buffer size and goes out as the characters copied.
            size_t n = 0;
            if (wp->pszText && wp->cchText > 0) {
                // One byte is kept for the terminator: 8 characters into a 5-byte buffer copy 4.
                // The check above keeps the subtraction from wrapping at zero.
                n = std::min<size_t>(text.size(), wp->cchText - 1);
                std::memcpy(wp->pszText, text.data(), n);
                wp->pszText[n] = '\0';
            }
            wp->cchText = static_cast<ULONG>(n);
        } else if (wp->fsStatus & WPM_CCHTEXT) {
            wp->cchText = static_cast<ULONG>(text.size());
        }
        if (wp->fsStatus & WPM_CBCTLDATA) wp->cbCtlData = 0;
        if (wp->fsStatus & WPM_CBPRESPARAMS) wp->cbPresParams = 0;
        *result = TRUE;
        return true;
    }
    return false;
}

std::string clipboard_text(HWND hwnd) {
    HAB hab = WinQueryAnchorBlock(hwnd);
    std::string out;
    if (!WinOpenClipbrd(hab)) return out;
    ULONG_PTR data = WinQueryClipbrdData(hab, CF_TEXT);
    // Copied while the clipboard is still open, since the block belongs to it.
    if (data) out = reinterpret_cast<const char*>(data);
    WinCloseClipbrd(hab);
    return out;
}

void set_clipboard_text(HWND hwnd, const std::string& text) {
    HAB hab = WinQueryAnchorBlock(hwnd);
    if (!WinOpenClipbrd(hab)) return;
    WinEmptyClipbrd(hab);
    // The clipboard takes the block over and frees it with DosFreeMem.
    PVOID block = nullptr;
    if (DosAllocMem(&block, static_cast<ULONG>(text.size() + 1), PAG_COMMIT | PAG_READ | PAG_WRITE) == NO_ERROR && block) {
        std::memcpy(block, text.c_str(), text.size() + 1);
        // Ownership passes only on success, so a refused block is freed here.
        if (!WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(block), CF_TEXT, CFI_POINTER)) DosFreeMem(block);
    }
    WinCloseClipbrd(hab);
}

}  // namespace ctl
