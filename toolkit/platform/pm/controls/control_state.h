// What every control class shares: its per-window state kept outside the window words
// (word 0 belongs to the application), the owner notifications, and the window text
// that reaches a control through the window-parameter messages.
#pragma once
#include "toolkit/platform/pm/controls/controls.h"
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ctl {

template <class T>
class Instances {
public:
    T* create(HWND hwnd) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& slot = map_[hwnd];
        slot = std::make_unique<T>();
        return slot.get();
    }
    T* get(HWND hwnd) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = map_.find(hwnd);
        return it == map_.end() ? nullptr : it->second.get();
    }
    // Hands the state back so that it dies after the caller's last use of it.
    std::unique_ptr<T> release(HWND hwnd) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = map_.find(hwnd);
        if (it == map_.end()) return nullptr;
        auto owned = std::move(it->second);
        map_.erase(it);
        return owned;
    }

private:
    std::mutex mutex_;
    std::unordered_map<HWND, std::unique_ptr<T>> map_;
};

// Private notification of a list box to the combo box that owns it: a choice made with the
// pointer is complete (the button came up).
constexpr USHORT LN_MOUSECHOICE = 0x7F01;

inline USHORT id_of(HWND hwnd) { return WinQueryWindowUShort(hwnd, QWS_ID); }
inline ULONG style_of(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }
inline HWND owner_of(HWND hwnd) { return WinQueryWindow(hwnd, QW_OWNER); }

// WM_CONTROL to the owner: the window's id and the code in mp1.
inline MRESULT notify_owner(HWND hwnd, USHORT code, MPARAM mp2) {
    HWND owner = owner_of(hwnd);
    if (!owner) return 0;
    return WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id_of(hwnd), code), mp2);
}

// The creation text of a window (CREATESTRUCT in WM_CREATE's mp2).
inline std::string creation_text(MPARAM mp2) {
    auto* cs = static_cast<CREATESTRUCT*>(PVOIDFROMMP(mp2));
    return (cs && cs->pszText) ? std::string(cs->pszText) : std::string();
}
inline ULONG creation_style(MPARAM mp2) {
    auto* cs = static_cast<CREATESTRUCT*>(PVOIDFROMMP(mp2));
    return cs ? cs->flStyle : 0;
}

// Answers WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS for a control that keeps its text in
// `text`. Returns true when the message was one of them; `changed` tells a new text.
bool window_text_params(ULONG msg, MPARAM mp1, std::string& text, bool* changed, MRESULT* result);

// A 16-bit index of a message parameter, sign-extended (LIT_* values are negative).
inline LONG short_index(MPARAM mp) { return static_cast<SHORT>(SHORT1FROMMP(mp)); }
inline MRESULT mr_long(LONG v) { return static_cast<MRESULT>(static_cast<std::intptr_t>(v)); }
inline LONG long_of(MRESULT m) { return static_cast<LONG>(static_cast<ULONG>(m)); }

// Mouse position in a mouse message's mp1 (signed 16-bit halves).
inline POINTL mouse_point(MPARAM mp1) {
    return POINTL{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT2FROMMP(mp1))};
}

// Clipboard text (CF_TEXT) in and out; empty when there is none.
std::string clipboard_text(HWND hwnd);
void set_clipboard_text(HWND hwnd, const std::string& text);

}  // namespace ctl
