// Operations every window accepts: show, hide, destroy, place and size in top-left
// coordinates, text, font, colours, style, icon, enable and disable, pointer, lookups.
#include <cstdlib>
#include <cstring>
#include "toolkit/widgets/widgets.h"

namespace tl {

namespace {

// Carries out show, place, colour, text and enable requests after working out which window a
// handle stands for. Font and text calls go to the window stored under "_tl_buddy" when there is
// one, and enable, disable and style calls also accept menu items. State that must last between
// calls lives in window data: tl_window_set_color records the colours, tl_window_disable sets
// "_tl_disabled" and connects swallowing handlers, and tl_window_enable reads the first and undoes
// the second. Positions pass through reference_height, which turns the toolkit's top-left origin
// into the system's bottom-left one and back.
HWND hwnd_data(HWND hwnd, const char* key) { return (HWND)(uintptr_t)tl_window_get_data(hwnd, key); }

HWND buddy_or_self(HWND hwnd) {
    HWND b = hwnd_data(hwnd, "_tl_buddy");
    return b ? b : hwnd;
}

void set_switch_visibility(HWND hwnd, ULONG visibility) {
    HSWITCH hsw = WinQuerySwitchHandle(hwnd, 0);
    if (!hsw) return;
    // The entry is read, changed and written back whole, so its other fields stay as they are.
    SWCNTRL ctl{};
    if (WinQuerySwitchEntry(hsw, &ctl) != 0) return;
    ctl.uchVisibility = visibility;
    WinChangeSwitchEntry(hsw, &ctl);
}

// Buttons send their notifications to the nearest enclosing toolkit client window.
void own_buttons(HWND hwnd, HWND owner) {
    for (HWND c : children_of(hwnd)) {
        std::string cls = class_name(c);
        if (cls == WC_BUTTON && owner) WinSetOwner(c, owner);
        // A client window becomes the owner for everything below it; other windows pass the
        // current owner down. While owner is 0 no button is touched, so buttons outside a client
        // keep the owner they have.
        own_buttons(c, cls.rfind(WC_TL_CLIENT, 0) == 0 ? c : owner);
    }
}

bool is_toplevel(HWND hwnd) {
    // A frame that holds a toolkit client also counts, even inside another window, so
    // tl_window_destroy does not try to unpack it from a box.
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    if (parent == HWND_DESKTOP) return true;
    HWND client = WinWindowFromID(hwnd, FID_CLIENT);
    return client && class_is(client, WC_TL_CLIENT);
}

int swallow_key(HWND, char, int, int, void*) { return 1; }
int swallow_button(HWND, int, int, int, void*) { return 1; }
// Tags the handlers that tl_window_disable connects, so that tl_window_enable can find and remove
// them by this value. It is not a real address and must not be dereferenced.
void* const disabled_data = (void*)(uintptr_t)100;

}  // namespace

LONG map_colour(ULONG colour) {
    static const LONG table[16] = {CLR_BLACK, CLR_DARKRED, CLR_DARKGREEN, CLR_BROWN, CLR_DARKBLUE, CLR_DARKPINK,
                                   CLR_DARKCYAN, CLR_PALEGRAY, CLR_DARKGRAY, CLR_RED, CLR_GREEN, CLR_YELLOW,
                                   CLR_BLUE, CLR_PINK, CLR_CYAN, CLR_WHITE};
    // Values below 16 are positions in the table, so 9 gives CLR_RED; larger ones pass through
    // unchanged.
    return colour < 16 ? table[colour] : (LONG)colour;
}

void apply_colours(HWND hwnd, ULONG fore, ULONG back) {
    const ULONG values[2] = {fore, back};
    const ULONG rgb_ids[2] = {PP_FOREGROUNDCOLOR, PP_BACKGROUNDCOLOR};
    const ULONG index_ids[2] = {PP_FOREGROUNDCOLORINDEX, PP_BACKGROUNDCOLORINDEX};
    for (int i = 0; i < 2; ++i) {
        ULONG c = values[i];
        // The default leaves that one colour as it is, so a caller can set the other alone.
        if (c == TL_CLR_DEFAULT) continue;
        // A top byte of 0xF0 marks an RGB value with red in the low byte. The system wants blue
        // there, so the outer bytes swap: 0xF0FF8040 becomes 0x004080FF.
        if ((c >> 24) == 0xF0) {
            ULONG rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
            WinSetPresParam(hwnd, rgb_ids[i], sizeof rgb, &rgb);
        } else {
            ULONG idx = (ULONG)map_colour(c);
            WinSetPresParam(hwnd, index_ids[i], sizeof idx, &idx);
        }
    }
}

int reference_height(HWND hwnd) {
    // Climbs from the window itself to the nearest one that has a client, and measures that
    // frame's parent. A frame on the desktop, or no frame at all, falls back to the screen height.
    for (HWND w = hwnd; is_handle(w); w = WinQueryWindow(w, QW_PARENT)) {
        if (WinWindowFromID(w, FID_CLIENT)) {
            HWND parent = WinQueryWindow(w, QW_PARENT);
            if (parent == HWND_DESKTOP || !is_handle(parent)) break;
            return window_height(parent);
        }
    }
    return tl_screen_height();
}

}  // namespace tl

using namespace tl;

int tl_window_show(HWND handle) {
    if (!is_handle(handle)) return 0;
    int r = WinSetWindowPos(handle, 0, 0, 0, 0, 0, SWP_SHOW);
    HWND top = toplevel_frame(handle);
    // Repeated on each show, so buttons added since the last one get their owner too.
    own_buttons(top, class_name(top).rfind(WC_TL_CLIENT, 0) == 0 ? top : 0);
    WinSetFocus(HWND_DESKTOP, handle);
    initial_focus(handle);
    set_switch_visibility(handle, SWL_VISIBLE);
    WindowRecord* rec = plain_of(handle);
    // Happens on a frame's first show only, as WR_PLACED records; later shows leave its position
    // alone.
    if (rec && class_is(handle, WC_FRAME) && WinWindowFromID(handle, FID_CLIENT) && !(rec->flags & WR_PLACED)) {
        rec->flags |= WR_PLACED;
        SWP swp{};
        WinQueryWindowPos(handle, &swp);
        LONG sw = tl_screen_width(), sh = tl_screen_height();
        LONG x = swp.x, y = swp.y;
        // Since y counts from the bottom, the tests catch frames that run past the right or top
        // edge. On a screen 1024 wide, a frame 400 wide at x 700 would end at 1100, so x becomes
        // (1024 - 400) >> 1 = 312.
        if (x + swp.cx > sw) x = (sw - swp.cx) >> 1;
        if (y + swp.cy > sh) y = (sh - swp.cy) >> 1;
        if (x != swp.x || y != swp.y) WinSetWindowPos(handle, 0, x, y, 0, 0, SWP_MOVE);
    }
    return r;
}

int tl_window_hide(HWND handle) {
    if (!is_handle(handle)) return 0;
    set_switch_visibility(handle, SWL_INVISIBLE);
    return WinShowWindow(handle, FALSE);
}

int tl_window_destroy(HWND handle) {
    if (!handle) return -1;
    if (!is_handle(handle)) return 0;
    HWND target = handle;
    // The wrapper is what gets destroyed, though unpack below is still given the handle the
    // program knows.
    if (HWND wrapper = (HWND)(uintptr_t)tl_window_get_data(handle, "_tl_combo_box")) target = wrapper;
    if (HWND menu = WinWindowFromID(handle, FID_MENU)) menu_cleanup(menu);
    if (!is_toplevel(target)) {
        HWND box = WinQueryWindow(target, QW_PARENT);
        // A packed window has to leave its box before it goes; if unpack refuses, the window is
        // not destroyed.
        if (!unpack(box, handle)) return 0;
        window_cleanup(target);
    }
    return WinDestroyWindow(target);
}

int tl_window_set_font(HWND handle, const char* fontname) {
    if (!is_handle(handle) || !fontname) return 0;
    return WinSetPresParam(buddy_or_self(handle), PP_FONTNAMESIZE, (ULONG)std::strlen(fontname) + 1, (PVOID)fontname);
}

char* tl_window_get_font(HWND handle) {
    if (!is_handle(handle)) return nullptr;
    char buf[51] = {0};
    ULONG id = 0;
    // Only 50 of the 51 zeroed bytes are offered, so the text stays terminated. QPF_NOINHERIT
    // limits the answer to a font set on this window itself, and without one the result is null.
    // The caller frees the returned copy.
    if (!WinQueryPresParam(buddy_or_self(handle), PP_FONTNAMESIZE, 0, &id, 50, buf, QPF_NOINHERIT)) return nullptr;
    return strdup(buf);
}

int tl_window_set_color(HWND handle, ULONG fore, ULONG back) {
    if (!is_handle(handle)) return 0;
    // Stored plus one, so that 0 can mean that no colour was recorded: colour 0 is kept as 1, and
    // tl_window_enable subtracts the one again.
    set_data_int(handle, "_tl_fore", (long)fore + 1);
    set_data_int(handle, "_tl_back", (long)back + 1);
    apply_colours(handle, fore, back);
    return 0;
}

int tl_window_set_pos(HWND handle, LONG x, LONG y) {
    if (!is_handle(handle)) return 0;
    SWP swp{};
    WinQueryWindowPos(handle, &swp);
    // The system places a window by its lower edge. With a reference height of 768, a window 100
    // high and y 50, the result is 768 - 100 - 50 = 618; tl_window_get_pos_size turns it back with
    // 768 - 618 - 100 = 50.
    return WinSetWindowPos(handle, 0, x, reference_height(handle) - swp.cy - y, 0, 0, SWP_MOVE);
}

int tl_window_set_size(HWND handle, ULONG width, ULONG height) {
    if (!is_handle(handle)) return 0;
    return WinSetWindowPos(handle, 0, 0, 0, (LONG)width, (LONG)height, SWP_SIZE | SWP_SHOW);
}

int tl_window_set_pos_size(HWND handle, LONG x, LONG y, ULONG width, ULONG height) {
    if (!is_handle(handle)) return 0;
    return WinSetWindowPos(handle, 0, x, reference_height(handle) - y - (LONG)height, (LONG)width, (LONG)height,
                           SWP_MOVE | SWP_SIZE | SWP_SHOW);
}

void tl_window_get_pos_size(HWND handle, LONG* x, LONG* y, ULONG* width, ULONG* height) {
    // Stays zero when the handle is no window, so the caller's outputs are then set to 0.
    SWP swp{};
    if (is_handle(handle)) WinQueryWindowPos(handle, &swp);
    if (x) *x = swp.x;
    if (y) *y = is_handle(handle) ? reference_height(handle) - swp.y - swp.cy : 0;
    if (width) *width = (ULONG)swp.cx;
    if (height) *height = (ULONG)swp.cy;
}

int tl_window_set_style(HWND handle, ULONG style, ULONG mask) {
    if (is_handle(handle)) return WinSetWindowBits(handle, QWL_STYLE, style, mask);
    HWND menu = menu_of_item(handle);
    if (!menu || !WinIsWindow(g.hab, menu)) return 0;
    tl_menu_item_set_state(menu, handle, style & mask);
    return 1;
}

int tl_window_set_icon(HWND handle, ULONG icon) {
    if (!is_handle(handle)) return 0;
    // Numbers below 0x10000 are resource ids to load; larger ones are taken as icon handles.
    HPOINTER ptr = icon < 0x10000 ? WinLoadPointer(HWND_DESKTOP, 0, icon) : icon;
    return (int)LONGFROMMR(WinSendMsg(handle, WM_SETICON, MPFROMLONG(ptr), 0));
}

int tl_window_set_text(HWND handle, const char* text) {
    if (!is_handle(handle)) return 0;
    return WinSetWindowText(buddy_or_self(handle), text ? text : "");
}

char* tl_window_get_text(HWND handle) {
    if (!is_handle(handle) || !WinIsWindow(g.hab, handle)) return nullptr;
    HWND w = buddy_or_self(handle);
    LONG len = WinQueryWindowTextLength(w);
    if (len < 0) len = 0;
    // Zeroed and one byte longer than the text and its terminator need, so the result is a valid
    // string even if the query copies nothing. The caller frees it.
    auto* buf = static_cast<char*>(std::calloc((size_t)len + 2, 1));
    if (buf) WinQueryWindowText(w, len + 1, buf);
    return buf;
}

int tl_window_disable(HWND handle) {
    if (!handle) return 0;
    if (!is_handle(handle)) {
        HWND menu = menu_of_item(handle);
        if (!menu || !WinIsWindow(g.hab, menu)) return 0;
        tl_menu_item_set_state(menu, handle, TL_MIS_DISABLED);
        return 1;
    }
    if (!WinIsWindow(g.hab, handle)) return 0;
    // A repeated call stops here and returns the stored 1; otherwise the swallowing handlers would
    // be connected twice.
    if (void* v = tl_window_get_data(handle, "_tl_disabled")) return (int)(intptr_t)v;
    tl_window_set_data(handle, "_tl_disabled", (void*)1);
    std::string cls = class_name(handle);
    // These controls are not disabled in the system: they are greyed and their keys swallowed.
    // Where an entry field sits inside, it gets the colours, the key handler and a mark of its
    // own.
    if (cls == WC_COMBOBOX || cls == WC_ENTRYFIELD || cls == WC_LISTBOX || cls == WC_MLE || cls == WC_SPINBUTTON) {
        HWND child = first_entryfield_child(handle);
        HWND target = child ? child : handle;
        apply_colours(target, TL_CLR_BLACK, TL_CLR_PALEGRAY);
        tl_signal_connect(target, "key_press_event", TL_SIGNAL_FUNC(swallow_key), disabled_data);
        if (cls == WC_COMBOBOX) tl_signal_connect(handle, "button_press_event", TL_SIGNAL_FUNC(swallow_button), disabled_data);
        if (child) tl_window_set_data(child, "_tl_disabled", (void*)1);
    } else if (cls == WC_BUTTON) {
        bool bitmap = tl_window_get_data(handle, "_tl_bitmapbutton") != nullptr;
        // A bitmap button without "_tl_hpixmap" is disabled by the system, one that also has
        // "_tl_hpixmap_disabled" is only repainted, and the remaining buttons are greyed. All of
        // them then get the handlers that swallow keys and clicks.
        if (bitmap && !tl_window_get_data(handle, "_tl_hpixmap"))
            WinEnableWindow(handle, FALSE);
        else if (bitmap && tl_window_get_data(handle, "_tl_hpixmap_disabled"))
            WinInvalidateRect(handle, nullptr, FALSE);
        else
            apply_colours(handle, TL_CLR_DARKGRAY, TL_CLR_PALEGRAY);
        tl_signal_connect(handle, "key_press_event", TL_SIGNAL_FUNC(swallow_key), disabled_data);
        tl_signal_connect(handle, "button_press_event", TL_SIGNAL_FUNC(swallow_button), disabled_data);
    } else {
        WinEnableWindow(handle, FALSE);
    }
    return 1;
}

int tl_window_enable(HWND handle) {
    if (!handle) return 0;
    if (!is_handle(handle)) {
        HWND menu = menu_of_item(handle);
        if (!menu || !WinIsWindow(g.hab, menu)) return 0;
        tl_menu_item_set_state(menu, handle, TL_MIS_ENABLED);
        return 1;
    }
    if (!WinIsWindow(g.hab, handle)) return 0;
    // Has to find the same child that tl_window_disable found, since the grey colours and the key
    // handler were put there.
    HWND child = first_entryfield_child(handle);
    tl_window_set_data(handle, "_tl_disabled", nullptr);
    if (child) tl_window_set_data(child, "_tl_disabled", nullptr);
    // Disabling greys through apply_colours, which records nothing, so the program's own colours
    // are still stored here. They are put back only if both were recorded.
    long fore = data_int(handle, "_tl_fore"), back = data_int(handle, "_tl_back");
    if (fore && back) apply_colours(child ? child : handle, (ULONG)(fore - 1), (ULONG)(back - 1));
    if (child) tl_signal_disconnect_by_data(child, disabled_data);
    tl_signal_disconnect_by_data(handle, disabled_data);
    int r = WinEnableWindow(handle, TRUE);
    if (tl_window_get_data(handle, "_tl_bitmapbutton") && tl_window_get_data(handle, "_tl_hpixmap_disabled"))
        WinInvalidateRect(handle, nullptr, FALSE);
    return r;
}

HWND tl_window_from_id(HWND handle, ULONG id) {
    if (!is_handle(handle) || !id) return 0;
    for (HWND c : children_of(handle)) {
        // The inside of a frame is searched before the frame's own id is compared, so a match
        // within wins. Children that are not frames are not entered.
        if (class_is(c, WC_FRAME))
            if (HWND found = tl_window_from_id(c, id)) return found;
        ULONG cid = WinQueryWindowUShort(c, QWS_ID);
        if (cid && cid == id) return c;
    }
    return 0;
}

int tl_window_set_pointer(HWND handle, ULONG pointer) {
    if (!pointer) {
        tl_window_set_data(handle, "_tl_pointer", nullptr);
        return 0;
    }
    // Up to 0xFFFE the value is the number of a system pointer; above that it is a pointer handle.
    HPOINTER ptr = pointer > 0xFFFE ? pointer : WinQuerySysPointer(HWND_DESKTOP, (LONG)pointer, FALSE);
    int r = WinSetPointer(HWND_DESKTOP, ptr);
    if (handle != HWND_DESKTOP) tl_window_set_data(handle, "_tl_pointer", (void*)(uintptr_t)ptr);
    return r;
}

int tl_checkbox_get(HWND handle) { return (int)SHORT1FROMMR(WinSendMsg(handle, BM_QUERYCHECK, 0, 0)); }

int tl_checkbox_set(HWND handle, int value) {
    return (int)LONGFROMMR(WinSendMsg(handle, BM_SETCHECK, MPFROMSHORT((USHORT)value), 0));
}

int tl_screen_width(void) { return (int)WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN); }
int tl_screen_height(void) { return (int)WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN); }

ULONG tl_color_depth(void) {
    HDC hdc = WinOpenWindowDC(HWND_DESKTOP);
    LONG bits = 0;
    DevQueryCaps(hdc, CAPS_COLOR_BITCOUNT, 1, &bits);
    DevCloseDC(hdc);
    return (ULONG)bits;
}

void tl_pointer_query_pos(LONG* x, LONG* y) {
    POINTL pt{};
    WinQueryPointerPos(HWND_DESKTOP, &pt);
    if (x) *x = pt.x;
    // A point has no height, so a single subtraction flips it. On a screen 768 high, 668 from the
    // bottom becomes 100 from the top, and tl_pointer_set_pos turns 100 back into 668.
    if (y) *y = tl_screen_height() - pt.y;
}

void tl_pointer_set_pos(LONG x, LONG y) { WinSetPointerPos(HWND_DESKTOP, x, tl_screen_height() - y); }
