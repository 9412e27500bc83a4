// WC_BUTTON "#3": push buttons with default emphasis, check boxes (with the third state),
// radio buttons and their group, bitmap buttons ("#id" names the bitmap resource). A click
// by mouse, space or Enter reaches the owner as PM sends it: push buttons post WM_COMMAND,
// the others send WM_CONTROL with BN_CLICKED.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ctl {
namespace {

// One below WM_USER keeps it clear of the messages that applications number from WM_USER upwards.
enum : ULONG { kAutoSize = WM_USER - 1 };  // private: size to the content after creation

// Made at WM_CREATE and released at WM_DESTROY. The window's style is not kept here: each use asks
// style_of for it.
struct Button {
    std::string text;
    // 0 is off, 1 is on and 2 is the third state, which BM_SETCHECK lets through only for the
    // three-state styles.
    USHORT check = 0;
    bool hilite = false;
    // What BS_DEFAULT or BM_SETDEFAULT said. Whether the emphasis is drawn is decided by
    // shows_default, which also looks at the focus.
    bool is_default = false;
    bool tracking = false;     // button 1 went down on us and we hold the capture
    // A release of the space bar clicks only when its press was seen here, so a space pressed
    // elsewhere before the focus arrived does nothing.
    bool space_down = false;
    bool focus = false;
    HBITMAP bitmap = 0;
};
Instances<Button> g_buttons;

// The primary style is a number within the masked bits, not a set of flags, so it has to be masked
// out and compared as a whole.
ULONG kind(ULONG style) { return style & BS_PRIMARYSTYLES; }
bool is_push(ULONG style) { return kind(style) == BS_PUSHBUTTON || kind(style) == BS_USERBUTTON; }
bool is_radio(ULONG style) { return kind(style) == BS_RADIOBUTTON || kind(style) == BS_AUTORADIOBUTTON; }

// "#12" loads bitmap 12. Digits are read up to the first other character, and an id of 0 counts as
// no number. If loading fails, the bitmap field keeps the value it had.
void load_bitmap(HWND hwnd, Button& b) {
    if (!(style_of(hwnd) & BS_BITMAP) || b.text.size() < 2 || b.text[0] != '#') return;
    ULONG id = std::strtoul(b.text.c_str() + 1, nullptr, 10);
    if (!id) return;
    look::Measure m(hwnd);
    HBITMAP hbm = GpiLoadBitmap(m.hps(), 0, id, 0, 0);
    if (hbm && hbm != HBM_ERROR) b.bitmap = hbm;
}

SIZEL content_size(HWND hwnd, const Button& b) {
    BITMAPINFOHEADER h{};
    if (b.bitmap && GpiQueryBitmapParameters(b.bitmap, &h)) return SIZEL{h.cx + 8, h.cy + 8};
    look::Measure m(hwnd);
    LONG w = look::text_width(m.hps(), b.text), lh = look::line_height(m.hps());
    if (is_push(style_of(hwnd))) return SIZEL{w + 16, lh + 10};
    // The text starts at x = 19 (1 margin, 13 box, 5 gap), so 22 leaves 3 pixels after it, enough
    // for the focus frame that reaches 2 past the text.
    return SIZEL{w + 22, lh + 4};
}

// Climbs the parents and stops below the desktop or the object window. A window that is already at
// the top is returned itself.
HWND frame_of(HWND hwnd) {
    for (HWND p; (p = WinQueryWindow(hwnd, QW_PARENT)) != 0 && p != HWND_DESKTOP && p != HWND_OBJECT;) hwnd = p;
    return hwnd;
}

bool is_push_button(HWND hwnd) {
    // The zeroed buffer makes a failed query compare as an empty name, which is not a button's.
    char cls[8] = {};
    WinQueryClassName(hwnd, sizeof cls, cls);
    return std::string(cls) == WC_BUTTON && is_push(style_of(hwnd));
}

// Every push button inside `top`, in creation order.
void push_buttons_in(HWND top, std::vector<HWND>& out) {
    // The children are gathered and the enumeration closed before any recursion, so nested calls
    // do not hold enumerations open. Push buttons are not searched for children of their own.
    std::vector<HWND> children;
    HENUM e = WinBeginEnumWindows(top);
    for (HWND w; (w = WinGetNextWindow(e)) != 0;) children.push_back(w);
    WinEndEnumWindows(e);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (is_push_button(*it)) out.push_back(*it);
        else push_buttons_in(*it, out);
    }
}

// The emphasis marks the button Enter presses: a focused push button presses itself, so it
// takes the emphasis from the frame's default button while it has the focus.
bool shows_default(HWND hwnd, const Button& b) {
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    // With the focus on an entry field, a check box or in another frame, this test fails and the
    // button marked as default shows the emphasis.
    if (focus && is_push_button(focus) && frame_of(focus) == frame_of(hwnd)) return focus == hwnd;
    return b.is_default;
}

// The focus came to or left a push button: the frame's default buttons show it or not.
void redraw_defaults(HWND hwnd) {
    // Only buttons marked as default can change their look when the focus moves between others.
    // The button that gained or lost the focus is left out because WM_SETFOCUS redraws it already.
    std::vector<HWND> buttons;
    push_buttons_in(frame_of(hwnd), buttons);
    for (HWND w : buttons)
        if (w != hwnd && WinSendMsg(w, BM_QUERYDEFAULT, 0, 0)) WinInvalidateRect(w, nullptr, FALSE);
}

// Works from the outside in: background, emphasis, bevel, content, focus frame. The face shrinks
// by 2 when the emphasis is drawn, so the bevel lies inside it.
void paint_push(HWND hwnd, HPS hps, const Button& b, ULONG style, bool enabled, const look::Colors& c) {
    RECTL r = look::window_rect(hwnd);
    look::fill(hps, r, c.back);
    RECTL face = r;
    if (shows_default(hwnd, b)) {
        // Two pixels: the emphasis must read at a glance, beside the bevel's own dark edge.
        look::outline(hps, face, look::kDark);
        look::outline(hps, look::inset(face, 1), look::kDark);
        face = look::inset(face, 2);
    }
    // A button without a border still gets the sunken bevel while pressed, as otherwise the press
    // would show only as a shift of its content.
    bool border = !(style & BS_NOBORDER) || b.hilite;
    if (border) {
        if (b.hilite) look::sunken(hps, face, 2); else look::raised(hps, face, 2);
    }
    // The y axis points up, so the content of a pressed button moves by +1 in x and -1 in y, to
    // the right and down.
    LONG shift = b.hilite ? 1 : 0;
    RECTL inner = look::inset(face, 3);
    BITMAPINFOHEADER h{};
    if (b.bitmap && GpiQueryBitmapParameters(b.bitmap, &h)) {
        // Centred on the whole window, not the face, so the emphasis does not move the picture. A
        // bitmap 32 wide in a window 100 wide starts at 34, or at 35 while pressed.
        POINTL at{(r.xRight - h.cx) / 2 + shift, (r.yTop - h.cy) / 2 - shift};
        WinDrawBitmap(hps, b.bitmap, nullptr, &at, 0, 0, enabled ? DBM_NORMAL : DBM_HALFTONE);
    } else if (!(style & BS_BITMAP)) {
        // A BS_BITMAP button without a usable bitmap does not get here, so it stays blank instead
        // of showing its "#id" as a label.
        RECTL t = look::rect(inner.xLeft + shift, inner.yBottom - shift, inner.xRight + shift, inner.yTop - shift);
        look::text(hps, t, b.text, enabled ? c.fore : c.disabled_fore,
                   DT_CENTER | DT_VCENTER | DT_MNEMONIC | (enabled ? 0 : DT_HALFTONE));
    }
    if (b.focus && !(style & BS_NOCURSORSELECT)) look::focus_frame(hps, look::inset(face, 3));
}

// A radio button's circle, set pixel by pixel from distances to its centre so that it
// comes out round and the same on every side: a sunken rim (shadow at the top left, light
// at the bottom right, and a dark inner ring at the top left), the inside, and the dot in
// `dot` (-1 for none).
void radio_mark(HPS hps, const RECTL& box, LONG inside, LONG dot) {
    const LONG n = std::min(box.xRight - box.xLeft, box.yTop - box.yBottom);
    // For a box of 13 the centre is 6 and the radius 6.5. Squared distances above 42.25 lie
    // outside, those above 30.25 form the rim, those above 20.25 the inner ring, and those up to
    // 6.25 the dot, which is 5 pixels across its middle row.
    const double c = (n - 1) / 2.0, rim = n / 2.0;
    for (LONG row = 0; row < n; ++row) {
        for (LONG col = 0; col < n; ++col) {
            double dx = col - c, dy = row - c;  // rows count upwards, like y
            double d2 = dx * dx + dy * dy;
            // The corners are left alone, so they keep the background that paint_mark filled in
            // first.
            if (d2 > rim * rim) continue;
            // The diagonal from bottom left to top right parts light from shadow. The top left
            // pixel has dx = -6 and dy = 6, which gives 12 and so falls on the shadow side.
            bool upper_left = dy - dx >= 0;
            LONG rgb;
            if (d2 > (rim - 1) * (rim - 1)) rgb = upper_left ? look::kShadow : look::kLight;
            else if (d2 > (rim - 2) * (rim - 2)) rgb = upper_left ? look::kDark : look::kFace;
            else if (dot >= 0 && d2 <= (rim - 4) * (rim - 4)) rgb = dot;
            else rgb = inside;
            LONG x = box.xLeft + col, y = box.yBottom + row;
            look::fill(hps, look::rect(x, y, x + 1, y + 1), rgb);
        }
    }
}

void paint_mark(HWND hwnd, HPS hps, const Button& b, ULONG style, bool enabled, const look::Colors& c) {
    RECTL r = look::window_rect(hwnd);
    look::fill(hps, r, c.back);
    LONG box = 13;
    // In a window 20 high the box runs from y = 3 to 16.
    LONG y0 = (r.yTop - box) / 2;
    RECTL mark = look::rect(r.xLeft + 1, y0, r.xLeft + 1 + box, y0 + box);
    LONG inside = b.hilite ? look::kFace : look::kWindow;
    if (is_radio(style)) {
        radio_mark(hps, mark, inside, b.check ? (enabled ? look::kDark : look::kShadow) : -1);
    } else {
        // The third state has a face-coloured inside and a shadow-coloured mark, enabled or not,
        // which sets it apart from a plain check.
        look::fill(hps, mark, b.check == 2 ? look::kFace : inside);
        look::sunken(hps, mark, 1);
        if (b.check == 1) look::check_mark(hps, look::inset(mark, 2), enabled ? look::kDark : look::kShadow);
        if (b.check == 2) look::check_mark(hps, look::inset(mark, 2), look::kShadow);
    }
    LONG x = mark.xRight + 5;
    RECTL t = look::rect(x, r.yBottom, r.xRight, r.yTop);
    look::text(hps, t, b.text, enabled ? c.fore : c.disabled_fore, DT_LEFT | DT_VCENTER | DT_MNEMONIC | (enabled ? 0 : DT_HALFTONE));
    if (b.focus && !b.text.empty()) {
        // The frame surrounds the text alone, so a button without text shows no focus. Text 50
        // wide starting at x = 19 is framed from 17 to 71, cut off at the window's right edge.
        LONG w = look::text_width(hps, b.text), lh = look::line_height(hps);
        LONG cy = (r.yTop + r.yBottom) / 2;
        look::focus_frame(hps, look::rect(x - 2, cy - lh / 2 - 1, std::min(r.xRight, x + w + 2), cy + lh / 2 + 1));
    }
}

void paint(HWND hwnd, const Button& b) {
    look::Paint p(hwnd);
    if (!p.hps()) return;
    ULONG style = style_of(hwnd);
    bool enabled = WinIsWindowEnabled(hwnd);
    look::Colors c = look::colors_of(hwnd, look::kText, look::kFace);
    if (is_push(style)) paint_push(hwnd, p.hps(), b, style, enabled, c);
    else paint_mark(hwnd, p.hps(), b, style, enabled, c);
}

void redraw(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

// Radio buttons of the same group: the siblings from the nearest WS_GROUP at or above this
// one down to the next WS_GROUP.
std::vector<HWND> radio_group(HWND hwnd) {
    std::vector<HWND> siblings;
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    HENUM e = WinBeginEnumWindows(parent);
    for (HWND w; (w = WinGetNextWindow(e)) != 0;) siblings.push_back(w);
    WinEndEnumWindows(e);
    // Enumeration runs top of the z-order first; creation order is the reverse.
    std::reverse(siblings.begin(), siblings.end());
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    // A window missing from its parent's list counts as a group of its own.
    if (at == siblings.end()) return {hwnd};
    // Walks back to the sibling that opens the group, or to the very first one if none has
    // WS_GROUP.
    auto first = at;
    while (first != siblings.begin() && !(style_of(*first) & WS_GROUP)) --first;
    std::vector<HWND> group;
    for (auto it = first; it != siblings.end(); ++it) {
        // The opening sibling carries WS_GROUP itself and must not end the group. With A and D
        // marked among A B C D, both A and C give A B C, while D starts the next group.
        if (it != first && (style_of(*it) & WS_GROUP)) break;
        char cls[8] = {};
        WinQueryClassName(*it, sizeof cls, cls);
        // Other controls are left out of the result, though a WS_GROUP on one of them still bounds
        // the group. Asked for a window that is not a radio button, the result may be empty or
        // lack that window.
        if (std::string(cls) == WC_BUTTON && is_radio(style_of(*it))) group.push_back(*it);
    }
    return group;
}

// The owner is not told, so a check set by BM_SETCHECK is silent. Notification belongs to clicked.
void set_check(HWND hwnd, Button& b, USHORT state) {
    if (b.check == state) return;
    b.check = state;
    redraw(hwnd);
}

// What a completed click does, by style.
void clicked(HWND hwnd, bool by_pointer) {
    Button* b = g_buttons.get(hwnd);
    // This covers BM_CLICK too: a disabled button can't be clicked by message either.
    if (!b || !WinIsWindowEnabled(hwnd)) return;
    ULONG style = style_of(hwnd);
    USHORT id = id_of(hwnd);
    switch (kind(style)) {
    case BS_AUTOCHECKBOX: set_check(hwnd, *b, b->check ? 0 : 1); break;
    // Goes 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: set_check(hwnd, *b, static_cast<USHORT>((b->check + 1) % 3)); break;
    case BS_AUTORADIOBUTTON:
        for (HWND other : radio_group(hwnd)) {
            if (other == hwnd) continue;
            // Each button's state lives in its own window's data, so the others are cleared by
            // message. This button is set last, after its neighbours are off.
            WinSendMsg(other, BM_SETCHECK, 0, 0);
        }
        set_check(hwnd, *b, 1);
        break;
    // The styles without "AUTO" leave the mark unchanged. The owner learns of the click and sets
    // the mark with BM_SETCHECK if it wants to.
    default: break;
    }
    // The check has changed by now, so an owner that asks for it while handling BN_CLICKED gets
    // the new state.
    HWND owner = owner_of(hwnd);
    if (!owner) return;
    if (is_push(style)) {
        // BS_SYSCOMMAND wins when BS_HELP is set as well.
        ULONG msg = (style & BS_SYSCOMMAND) ? WM_SYSCOMMAND : (style & BS_HELP) ? WM_HELP : WM_COMMAND;
        WinPostMsg(owner, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, by_pointer ? 1 : 0));
    } else {
        // The owner handles this before the call returns and may destroy the button meanwhile. The
        // cases in button_proc that call clicked therefore return straight after it without using
        // b again.
        WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, BN_CLICKED), MPFROMHWND(hwnd));
    }
}

void set_hilite(HWND hwnd, Button& b, bool on) {
    // Mouse moves that stay on the same side of the edge end here and cause no repaint.
    if (b.hilite == on) return;
    b.hilite = on;
    redraw(hwnd);
}

MRESULT button_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Button* b = g_buttons.get(hwnd);
    // Messages that arrive before WM_CREATE or after WM_DESTROY have no state to work on. Past
    // this test, every case but WM_CREATE can rely on b.
    if (!b && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE: {
        b = g_buttons.create(hwnd);
        b->text = creation_text(mp2);
        b->is_default = (creation_style(mp2) & BS_DEFAULT) != 0;
        load_bitmap(hwnd, *b);
        auto* cs = static_cast<CREATESTRUCT*>(PVOIDFROMMP(mp2));
        // Posted, not done here, so the resize comes after creation has finished. A single -1 is
        // enough, and both dimensions are then replaced.
        if ((creation_style(mp2) & BS_AUTOSIZE) && cs && (cs->cx == -1 || cs->cy == -1)) WinPostMsg(hwnd, kAutoSize, 0, 0);
        return 0;
    }
    case kAutoSize: {
        SIZEL s = content_size(hwnd, *b);
        WinSetWindowPos(hwnd, 0, 0, 0, s.cx, s.cy, SWP_SIZE);
        return 0;
    }
    case WM_DESTROY:
        if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
        g_buttons.release(hwnd);
        return 0;
    case WM_PAINT:
        paint(hwnd, *b);
        return 0;
    case WM_BUTTON1DOWN:
    // PM reports the second press of a quick pair as a double click. Treating it as a press lets
    // fast clicking give one click for each press.
    case WM_BUTTON1DBLCLK:
        if (!WinIsWindowEnabled(hwnd)) return TRUE;
        if (!(style_of(hwnd) & BS_NOPOINTERFOCUS)) WinSetFocus(HWND_DESKTOP, hwnd);
        WinSetCapture(HWND_DESKTOP, hwnd);
        b->tracking = true;
        set_hilite(hwnd, *b, true);
        return TRUE;
    case WM_MOUSEMOVE:
        if (b->tracking) {
            // Leaving the window lifts the button and coming back presses it again. The capture
            // keeps the moves coming while the pointer is outside.
            set_hilite(hwnd, *b, look::contains(look::window_rect(hwnd), mouse_point(mp1)));
            return TRUE;
        }
        break;
    case WM_BUTTON1UP:
        if (b->tracking) {
            // Tracking, capture and highlight are all undone before the click is reported, so an
            // owner that opens a dialog in response does not find the mouse still captured.
            b->tracking = false;
            if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
            bool inside = look::contains(look::window_rect(hwnd), mouse_point(mp1));
            set_hilite(hwnd, *b, false);
            if (inside) clicked(hwnd, true);
            return TRUE;
        }
        break;
    case WM_CHAR: {
        USHORT fs = SHORT1FROMMP(mp1);
        USHORT ch = SHORT1FROMMP(mp2), vk = SHORT2FROMMP(mp2);
        bool up = (fs & KC_KEYUP) != 0;
        // The space may be reported as a character or as a virtual key, and either will do.
        bool space = ((fs & KC_CHAR) && ch == ' ') || ((fs & KC_VIRTUALKEY) && vk == VK_SPACE);
        bool enter = ((fs & KC_VIRTUALKEY) && (vk == VK_NEWLINE || vk == VK_ENTER)) || ((fs & KC_CHAR) && ch == '\r');
        if (space) {
            if (!WinIsWindowEnabled(hwnd)) return TRUE;
            if (!up) {
                // Key repeat only sets the same state again, and the click waits for the release.
                b->space_down = true;
                set_hilite(hwnd, *b, true);
            } else if (b->space_down) {
                b->space_down = false;
                set_hilite(hwnd, *b, false);
                clicked(hwnd, false);
            }
            return TRUE;
        }
        if (enter && is_push(style_of(hwnd))) {
            // Unlike space, Enter clicks on the press, and its release is swallowed. For check
            // boxes and radio buttons Enter goes on to the default procedure.
            if (!up) clicked(hwnd, false);
            return TRUE;
        }
        if (!up && (fs & KC_VIRTUALKEY) && is_radio(style_of(hwnd)) &&
            (vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT)) {
            auto group = radio_group(hwnd);
            auto it = std::find(group.begin(), group.end(), hwnd);
            if (group.size() > 1 && it != group.end()) {
                size_t i = static_cast<size_t>(it - group.begin());
                // Wraps at both ends. Adding the size before subtracting 1 keeps the unsigned
                // index from going below zero: Up from 0 in a group of 3 gives 2.
                size_t next = (vk == VK_UP || vk == VK_LEFT) ? (i + group.size() - 1) % group.size() : (i + 1) % group.size();
                WinSetFocus(HWND_DESKTOP, group[next]);
                // A full click, not just a check, so an automatic radio button clears its
                // neighbours and the owner gets BN_CLICKED.
                WinSendMsg(group[next], BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        break;
    }
    case WM_SETFOCUS:
        b->focus = SHORT1FROMMP(mp2) != 0;
        // Losing the focus while space is held cancels the press without a click, since the
        // release will go to another window.
        if (!b->focus && b->space_down) {
            b->space_down = false;
            set_hilite(hwnd, *b, false);
        }
        redraw(hwnd);
        if (is_push(style_of(hwnd))) redraw_defaults(hwnd);
        break;
    case WM_ENABLE:
    case WM_PRESPARAMCHANGED:
        redraw(hwnd);
        break;
    case BM_CLICK:
        clicked(hwnd, false);
        return 0;
    case BM_QUERYCHECKINDEX: {
        auto group = radio_group(hwnd);
        for (size_t i = 0; i < group.size(); ++i)
            if (LONGFROMMR(WinSendMsg(group[i], BM_QUERYCHECK, 0, 0))) return static_cast<MRESULT>(i);
        // No button of the group is checked. Otherwise the answer is the position in creation
        // order, counted from 0.
        return mr_long(-1);
    }
    case BM_QUERYHILITE: return b->hilite;
    case BM_SETHILITE: {
        bool old = b->hilite;
        set_hilite(hwnd, *b, SHORT1FROMMP(mp1) != 0);
        return old;
    }
    case BM_QUERYCHECK: return b->check;
    case BM_SETCHECK: {
        USHORT old = b->check;
        USHORT state = SHORT1FROMMP(mp1);
        ULONG k = kind(style_of(hwnd));
        // Values a style can't show become 1: 3 turns into 1 for every style, and 2 does so unless
        // the button has three states.
        if (state > 2 || (state == 2 && k != BS_3STATE && k != BS_AUTO3STATE)) state = state ? 1 : 0;
        if (is_push(style_of(hwnd))) return 0;
        // Only this button changes, even in a radio group. Clearing the others is left to clicked,
        // which uses this same message for it.
        set_check(hwnd, *b, state);
        return old;
    }
    case BM_SETDEFAULT:
        if (b->is_default != (SHORT1FROMMP(mp1) != 0)) {
            b->is_default = !b->is_default;
            redraw(hwnd);
        }
        return TRUE;
    case BM_QUERYDEFAULT: return b->is_default;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS: {
        bool changed = false;
        MRESULT r = 0;
        window_text_params(msg, mp1, b->text, &changed, &r);
        if (changed) {
            // New text may be a "#id" that names another bitmap.
            load_bitmap(hwnd, *b);
            redraw(hwnd);
        }
        return r;
    }
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// CS_SIZEREDRAW repaints the whole window on a resize, which is needed because the content is
// centred.
void register_button(HAB hab) { WinRegisterClass(hab, WC_BUTTON, button_proc, CS_PUBLIC | CS_SIZEREDRAW, 4); }

}  // namespace ctl

HWND pm_default_button(HWND frame) {
    // Goes by the default mark, not by the emphasis a focused button borrows. The first match in
    // creation order wins, and hidden or disabled buttons are passed over.
    std::vector<HWND> buttons;
    ctl::push_buttons_in(frame, buttons);
    for (HWND w : buttons)
        if (WinIsWindowVisible(w) && WinIsWindowEnabled(w) && WinSendMsg(w, BM_QUERYDEFAULT, 0, 0)) return w;
    return 0;
}
