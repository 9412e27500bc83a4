// Presentation parameters: colours and fonts kept per window, inherited from the parent
// unless asked not to, with WM_PRESPARAMCHANGED to every window whose value changes.
#include <algorithm>
#include <cstring>

#include "toolkit/platform/gpi/gpi.h"
#include "toolkit/platform/pm/wm.h"

using namespace pm;

namespace {

bool is_index_attr(ULONG id) {
    // These attributes hold a palette index instead of an RGB value; WinQueryPresParam converts
    // only them.
    switch (id) {
    case PP_FOREGROUNDCOLORINDEX: case PP_BACKGROUNDCOLORINDEX: case PP_HILITEFOREGROUNDCOLORINDEX:
    case PP_HILITEBACKGROUNDCOLORINDEX: case PP_DISABLEDFOREGROUNDCOLORINDEX:
    case PP_DISABLEDBACKGROUNDCOLORINDEX: case PP_BORDERCOLORINDEX: case PP_ACTIVECOLORINDEX:
    case PP_INACTIVECOLORINDEX: case PP_ACTIVETEXTFGNDCOLORINDEX: case PP_ACTIVETEXTBGNDCOLORINDEX:
    case PP_INACTIVETEXTFGNDCOLORINDEX: case PP_INACTIVETEXTBGNDCOLORINDEX:
        return true;
    default: return false;
    }
}

// The window itself and every descendant that inherits the value from it.
void collect_affected(Window* w, ULONG id, std::vector<HWND>& out) {
    out.push_back(w->h);
    // A child with its own value shields its whole subtree, since its descendants inherit from it
    // and see no change.
    for (Window* c = w->first; c; c = c->next)
        if (!c->presparams.count(id)) collect_affected(c, id, out);
}

BOOL change(HWND hwnd, ULONG id, const void* data, ULONG cb, bool remove) {
    State& s = wm();
    std::vector<HWND> notify;
    {
        Lock lk(s.mu);
        Window* w = find_window(hwnd);
        if (!w) return FALSE;
        if (remove) {
            // Removing a value the window does not hold itself fails without a message, even if it
            // inherits one.
            if (!w->presparams.erase(id)) return FALSE;
        } else {
            const BYTE* p = static_cast<const BYTE*>(data);
            // An empty value still counts as present, so it stops inheritance.
            w->presparams[id].assign(p, p + cb);
        }
        collect_affected(w, id, notify);
    }
    // Sent without the lock, as the procedures may call back in. Handles were collected instead of
    // pointers, so a window destroyed by an earlier handler is simply not found.
    for (HWND h : notify) WinSendMsg(h, WM_PRESPARAMCHANGED, MPFROMLONG(id), 0);
    return TRUE;
}

}  // namespace

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cb, PVOID pb) {
    if (!pb && cb) return FALSE;
    return change(hwnd, id, pb, cb, false);
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) { return change(hwnd, id, nullptr, 0, true); }

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf, ULONG fs) {
    State& s = wm();
    std::vector<BYTE> value;
    ULONG found = 0;
    {
        Lock lk(s.mu);
        Window* w = find_window(hwnd);
        if (!w) return 0;
        // The nearest window wins before the order of the ids counts: id2 on the window itself
        // beats id1 on its parent. The walk ends before a window without a parent, so the roots
        // are not consulted.
        for (Window* a = w; a && a->parent && !found; a = a->parent) {
            for (ULONG id : {id1, id2}) {
                if (!id) continue;
                auto it = a->presparams.find(id);
                if (it != a->presparams.end()) {
                    value = it->second;
                    found = id;
                    break;
                }
            }
            if (fs & QPF_NOINHERIT) break;
        }
    }
    // The caller's pulId is left untouched here.
    if (!found) return 0;
    // An index asked for as a colour is handed back as its RGB value.
    bool as_rgb = (found == id1 && (fs & QPF_ID1COLORINDEX)) || (found == id2 && (fs & QPF_ID2COLORINDEX));
    if (as_rgb && is_index_attr(found) && value.size() >= sizeof(LONG)) {
        LONG index;
        std::memcpy(&index, value.data(), sizeof index);
        LONG rgb = gpi_default_palette_rgb(index);
        // A negative answer means no colour for this index, and the stored value is returned as it
        // is.
        if (rgb >= 0) {
            value.resize(sizeof(LONG));
            std::memcpy(value.data(), &rgb, sizeof rgb);
        }
    }
    if (pulId) *pulId = found;
    // Longer values are cut without notice: 12 bytes into a buffer of 8 copies 8 and returns 8.
    // Without a buffer the result is 0 even when a value was found, and only pulId tells.
    ULONG n = std::min<ULONG>(cbBuf, static_cast<ULONG>(value.size()));
    if (pbBuf && n) std::memcpy(pbBuf, value.data(), n);
    return pbBuf ? n : 0;
}
