// WC_STATIC "#5": texts with DT_* alignment and word break, group boxes with their title in
// the frame line, bitmaps and icons set with SM_SETHANDLE, and filled or framed rectangles.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ctl {
namespace {

struct Static {
    std::string text;
    LHANDLE image = 0;   // HBITMAP for SS_BITMAP, HPOINTER for SS_ICON
};
Instances<Static> g_statics;

ULONG kind(HWND hwnd) { return style_of(hwnd) & SS_TYPEMASK; }

bool is_entry_field(HWND hwnd) {
    char cls[16] = {};
    return WinQueryClassName(hwnd, sizeof cls, cls) > 0 && std::strcmp(cls, WC_ENTRYFIELD) == 0;
}

// How much lower a one-line text set at the top draws its line so that it reads on the base
// line of an entry field beside it (a label in a row): the entry centres its line, the text
// would stand at its top. Only as far as the text's own window allows: the window keeps the
// place its layout gave it.
LONG drop_to_entry_line(HWND hwnd, HPS hps, ULONG style) {
    if (style & (DT_VCENTER | DT_BOTTOM | DT_WORDBREAK)) return 0;
    SWP l{};
    FONTMETRICS lf{};
    if (!WinQueryWindowPos(hwnd, &l) || !GpiQueryFontMetrics(hps, sizeof lf, &lf)) return 0;
    LONG room = l.cy - lf.lMaxBaselineExt;
    if (room <= 0) return 0;
    for (HWND w = WinQueryWindow(WinQueryWindow(hwnd, QW_PARENT), QW_TOP); w; w = WinQueryWindow(w, QW_NEXT)) {
        if (w == hwnd || !is_entry_field(w) || !(style_of(w) & WS_VISIBLE)) continue;
        SWP e{};
        if (!WinQueryWindowPos(w, &e) || e.cy <= 0 || e.y >= l.y + l.cy || e.y + e.cy <= l.y) continue;
        look::Measure m(w);
        FONTMETRICS ef{};
        if (!m.hps() || !GpiQueryFontMetrics(m.hps(), sizeof ef, &ef)) continue;
        LONG inset = (style_of(w) & ES_MARGIN) ? 3 : 1;
        if (e.cy > 2 * (ef.lMaxBaselineExt + inset)) continue;  // stretched tall: no line to read along
        LONG entry_base = e.y + inset + (e.cy - 2 * inset - ef.lMaxBaselineExt) / 2 + ef.lMaxDescender;
        return std::clamp<LONG>(l.y + l.cy - lf.lMaxAscender - entry_base, 0, room);
    }
    return 0;
}

void paint(HWND hwnd, Static& s) {
    look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps) return;
    RECTL r = look::window_rect(hwnd);
    ULONG style = style_of(hwnd);
    bool enabled = WinIsWindowEnabled(hwnd);
    look::Colors c = look::colors_of(hwnd, look::kText, look::kFace);
    LONG fore = enabled ? c.fore : c.disabled_fore;
    switch (style & SS_TYPEMASK) {
    case SS_TEXT: {
        look::fill(hps, r, c.back);
        ULONG flags = style & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_WORDBREAK | DT_MNEMONIC | DT_UNDERSCORE | DT_STRIKEOUT);
        if (!enabled || (style & DT_HALFTONE)) flags |= DT_HALFTONE;
        RECTL line = r;
        line.yTop -= drop_to_entry_line(hwnd, hps, style);
        look::text(hps, line, s.text, fore, flags);
        break;
    }
    case SS_GROUPBOX: {
        // The controls of the group lie above it and are not painted over.
        look::fill(hps, r, c.back);
        LONG lh = look::line_height(hps);
        LONG frame_top = r.yTop - lh / 2;
        RECTL frame = look::rect(r.xLeft, r.yBottom, r.xRight, frame_top);
        look::bevel(hps, frame, look::kShadow, look::kLight, 1);
        look::bevel(hps, look::inset(frame, 1), look::kLight, look::kShadow, 1);
        if (!s.text.empty()) {
            LONG w = look::text_width(hps, s.text);
            RECTL title = look::rect(r.xLeft + 6, r.yTop - lh, std::min(r.xRight - 2, r.xLeft + 10 + w), r.yTop);
            look::fill(hps, title, c.back);
            look::text_at(hps, title.xLeft + 2, title.yBottom + look::descender(hps), s.text, fore, title.xRight);
        }
        break;
    }
    case SS_BITMAP: {
        look::fill(hps, r, c.back);
        BITMAPINFOHEADER h{};
        if (s.image && GpiQueryBitmapParameters(s.image, &h)) {
            POINTL at{(r.xRight - h.cx) / 2, (r.yTop - h.cy) / 2};
            WinDrawBitmap(hps, s.image, nullptr, &at, 0, 0, enabled ? DBM_NORMAL : DBM_HALFTONE);
        }
        break;
    }
    case SS_ICON:
    case SS_SYSICON: {
        look::fill(hps, r, c.back);
        if (s.image) {
            LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXICON), cy = WinQuerySysValue(HWND_DESKTOP, SV_CYICON);
            WinDrawPointer(hps, (r.xRight - cx) / 2, (r.yTop - cy) / 2, s.image, enabled ? DP_NORMAL : DP_HALFTONED);
        }
        break;
    }
    case SS_FGNDRECT: look::fill(hps, r, c.fore); break;
    case SS_HALFTONERECT: look::fill(hps, r, look::kShadow); break;
    case SS_BKGNDRECT: look::fill(hps, r, c.back); break;
    case SS_FGNDFRAME: look::outline(hps, r, c.fore); break;
    case SS_HALFTONEFRAME: look::outline(hps, r, look::kShadow); break;
    case SS_BKGNDFRAME: look::outline(hps, r, c.back); break;
    default: look::fill(hps, r, c.back); break;
    }
}

// Resource pictures named "#id" in the text, as PM loads them for SS_BITMAP and SS_ICON.
void load_named_image(HWND hwnd, Static& s) {
    if (s.text.size() < 2 || s.text[0] != '#') return;
    ULONG id = std::strtoul(s.text.c_str() + 1, nullptr, 10);
    if (!id) return;
    if (kind(hwnd) == SS_BITMAP) {
        look::Measure m(hwnd);
        HBITMAP hbm = GpiLoadBitmap(m.hps(), 0, id, 0, 0);
        if (hbm && hbm != HBM_ERROR) s.image = hbm;
    } else if (kind(hwnd) == SS_ICON) {
        s.image = WinLoadPointer(HWND_DESKTOP, 0, id);
    }
}

MRESULT static_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Static* s = g_statics.get(hwnd);
    switch (msg) {
    case WM_CREATE:
        s = g_statics.create(hwnd);
        s->text = creation_text(mp2);
        load_named_image(hwnd, *s);
        return 0;
    case WM_DESTROY:
        g_statics.release(hwnd);
        return 0;
    case WM_PAINT:
        if (s) paint(hwnd, *s);
        return 0;
    case WM_HITTEST:
        // A group box lets clicks through to the controls inside it.
        if (kind(hwnd) == SS_GROUPBOX) return HT_TRANSPARENT;
        break;
    case WM_ENABLE:
    case WM_PRESPARAMCHANGED:
        WinInvalidateRect(hwnd, nullptr, FALSE);
        break;
    case SM_SETHANDLE:
        if (!s) return FALSE;
        s->image = static_cast<LHANDLE>(mp1);
        WinInvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case SM_QUERYHANDLE:
        return s ? s->image : 0;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS: {
        if (!s) break;
        bool changed = false;
        MRESULT r = 0;
        window_text_params(msg, mp1, s->text, &changed, &r);
        if (changed) WinInvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void register_static(HAB hab) { WinRegisterClass(hab, WC_STATIC, static_proc, CS_PUBLIC | CS_SIZEREDRAW, 4); }

}  // namespace ctl
