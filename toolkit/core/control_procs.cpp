// Procedures of boxes and subclassed controls: they feed the dispatcher, move the focus on
// Tab, press default buttons on Enter, offer the edit menu and keep slider arms in place.
#include <cstring>
#include <set>
#include "toolkit/core/internal.h"

namespace tl {

long box_scroll_step(HWND scrollbar, MPARAM mp2);

namespace {

// The edit menus this thread popped up; each is released once its owner hears it has ended.
constexpr ULONG WM_TL_EDITMENU_DONE = 0x1008;
// Swallowed by the control procedures, whichever key yields it.
constexpr USHORT kSwallowedChar = 0x11B;
// The edit menu's commands; ids above 60000 keep their number only with checkable -1.
constexpr USHORT kEditCut = 60901;
constexpr USHORT kEditCopy = 60902;
constexpr USHORT kEditPaste = 60903;
constexpr USHORT kEditUndo = 60904;
constexpr USHORT kEditSelectAll = 60905;
// Kept per thread, so no lock is needed. A menu is in here from show_edit_menu until edit_menu_end
// releases it.
thread_local std::set<HWND> edit_menus;

bool is_key_up(MPARAM mp1) { return (SHORT1FROMMP(mp1) & KC_KEYUP) != 0; }

bool is_button_press(ULONG msg) { return msg == WM_BUTTON1DOWN || msg == WM_BUTTON2DOWN || msg == WM_BUTTON3DOWN; }
bool is_button_dblclk(ULONG msg) { return msg == WM_BUTTON1DBLCLK || msg == WM_BUTTON2DBLCLK || msg == WM_BUTTON3DBLCLK; }

// While a widget whose Enter presses a button has the focus, that button shows the default
// emphasis.
void mark_click_default(HWND hwnd, MPARAM mp2) {
    // The button is named in the record of the widget that has the focus; without such a record or
    // button there is nothing to mark.
    WindowRecord* rec = plain_of(hwnd);
    if (rec && rec->clickdefault && class_is(rec->clickdefault, WC_BUTTON))
        WinSendMsg(rec->clickdefault, BM_SETDEFAULT, MPFROMSHORT(SHORT1FROMMP(mp2) ? TRUE : FALSE), 0);
}

void tab(HWND hwnd, MPARAM mp1) {
    if (SHORT1FROMMP(mp1) & KC_SHIFT)
        focus_previous(hwnd);
    else
        focus_next(hwnd);
}

// Builds the menu to suit the control. Undo appears only for an editable MLE, matching
// edit_command, which knows Undo for that class alone. A read-only MLE or a disabled field is left
// with Copy and Select All.
void show_edit_menu(HWND hwnd, const std::string& cls) {
    bool mle = cls == WC_MLE;
    bool readonly = mle && WinSendMsg(hwnd, MLM_QUERYREADONLY, 0, 0);
    HWND menu = tl_menu_new(0);
    if (mle && !readonly) {
        tl_menu_append_item(menu, "Undo", kEditUndo, 0, 1, -1, 0);
        tl_menu_append_item(menu, "", 0, 0, 1, -1, 0);
    }
    tl_menu_append_item(menu, "Copy", kEditCopy, 0, 1, -1, 0);
    if ((!mle && !tl_window_get_data(hwnd, "_tl_disabled")) || (mle && !readonly)) {
        tl_menu_append_item(menu, "Cut", kEditCut, 0, 1, -1, 0);
        tl_menu_append_item(menu, "Paste", kEditPaste, 0, 1, -1, 0);
    }
    tl_menu_append_item(menu, "", 0, 0, 1, -1, 0);
    tl_menu_append_item(menu, "Select All", kEditSelectAll, 0, 1, -1, 0);
    WinSetFocus(HWND_DESKTOP, hwnd);
    LONG x = 0, y = 0;
    tl_pointer_query_pos(&x, &y);
    // Registered before the popup, so that the menu is already known when its WM_MENUEND arrives.
    edit_menus.insert(menu);
    tl_menu_popup(&menu, hwnd, x, y);
}

// Edit commands; returns true with the result when the command was one of them.
bool edit_command(HWND hwnd, const std::string& cls, MPARAM mp1, MRESULT& result) {
    USHORT cmd = SHORT1FROMMP(mp1);
    if (cls == WC_MLE) {
        switch (cmd) {
        case kEditCut: result = WinSendMsg(hwnd, MLM_CUT, 0, 0); return true;
        case kEditCopy: result = WinSendMsg(hwnd, MLM_COPY, 0, 0); return true;
        case kEditPaste: result = WinSendMsg(hwnd, MLM_PASTE, 0, 0); return true;
        case kEditUndo: result = WinSendMsg(hwnd, MLM_UNDO, 0, 0); return true;
        case kEditSelectAll: {
            // Selecting from 0 to the text length covers the whole text.
            MRESULT len = WinSendMsg(hwnd, MLM_QUERYTEXTLENGTH, 0, 0);
            result = WinSendMsg(hwnd, MLM_SETSEL, 0, (MPARAM)len);
            return true;
        }
        default: return false;
        }
    }
    HWND target = hwnd;
    // A combo box keeps its text in a child entry field, which is the window that cuts, copies and
    // pastes.
    if (cls == WC_COMBOBOX) target = WinWindowFromID(hwnd, CBID_EDIT);
    // Without the child the command is left to normal processing.
    if (!target) return false;
    switch (cmd) {
    case kEditCut: result = WinSendMsg(target, EM_CUT, 0, 0); return true;
    case kEditCopy: result = WinSendMsg(target, EM_COPY, 0, 0); return true;
    case kEditPaste: result = WinSendMsg(target, EM_PASTE, 0, 0); return true;
    case kEditSelectAll: {
        USHORT len = (USHORT)WinQueryWindowTextLength(hwnd);
        result = WinSendMsg(hwnd, EM_SETSEL, MPFROM2SHORT(0, len), 0);
        return true;
    }
    default: return false;
    }
}

// Releases a popped-up edit menu in two steps. WM_MENUEND arrives while the menu is still closing,
// so it only posts WM_TL_EDITMENU_DONE with the same handle; the menu is destroyed when that comes
// back. Menus that are not in the set are left to the caller.
bool edit_menu_end(HWND hwnd, ULONG msg, MPARAM mp2) {
    if (msg == WM_MENUEND && edit_menus.count(HWNDFROMMP(mp2))) {
        WinPostMsg(hwnd, WM_TL_EDITMENU_DONE, 0, mp2);
        return true;
    }
    if (msg == WM_TL_EDITMENU_DONE) {
        HWND menu = HWNDFROMMP(mp2);
        // Erasing first makes a repeated message harmless: the second one finds nothing and
        // destroys nothing.
        if (edit_menus.erase(menu)) {
            clear_source_emphasis();
            menu_cleanup(menu);
            WinDestroyWindow(menu);
        }
        return true;
    }
    return false;
}

// The entry field inside a combo box or a spin button. The outer control is the packed
// widget that boxes and handlers know, so the edit menu is its, and the keys that move on
// from it go to it.
struct InnerEntry {
    // The parent's class is compared with this before outer_proc is called on it directly.
    const char* outer_class;
    PFNWP outer_proc;
    bool reports_focus;    // dispatches WM_SETFOCUS itself
    bool swallows_char;    // swallows kSwallowedChar as the control procedure does
    // Tells which characters go to the outer control instead of the entry field.
    bool (*goes_outward)(USHORT ch);
};

// Shared by combo_child_proc and spin_entry_proc, which differ only in the InnerEntry they pass. A
// key goes to the handlers first, then perhaps to the outer control's procedure, and only then to
// the entry field itself.
MRESULT inner_entry_proc(const InnerEntry& kind, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_MOUSEMOVE:
        if (mouse_move_handling(hwnd, mp1, mp2)) return 0;
        break;
    case WM_CONTEXTMENU:
    case WM_COMMAND:
    case WM_MENUEND:
    // Has to travel with WM_MENUEND: edit_menu_end posts it to the same window that received that
    // message.
    case WM_TL_EDITMENU_DONE:
        return control_proc(hwnd, msg, mp1, mp2);
    case WM_SETFOCUS:
        if (kind.reports_focus) dispatch(hwnd, msg, mp1, mp2);
        // The click-default button is recorded with the outer control, so the parent is passed,
        // not the entry field.
        mark_click_default(WinQueryWindow(hwnd, QW_PARENT), mp2);
        break;
    case WM_CHAR: {
        // A handler that returns 1 takes the key, even Tab or Enter.
        if (dispatch(hwnd, msg, mp1, mp2) == 1) return 1;
        USHORT ch = SHORT1FROMMP(mp2);
        if (kind.swallows_char && ch == kSwallowedChar) return 1;
        HWND outer = WinQueryWindow(hwnd, QW_PARENT);
        // Calls the procedure directly and returns its result, so a key that goes outward never
        // reaches the entry field's own procedure.
        if (kind.goes_outward(ch) && class_is(outer, kind.outer_class)) return kind.outer_proc(outer, msg, mp1, mp2);
        break;
    }
    default:
        break;
    }
    return pass_on(hwnd, msg, mp1, mp2);
}

// "_tl_fore" holds the colour number plus one, which leaves 0 for none. A stored 5 maps colour 4;
// 0 or anything above 16 gives pale grey.
ULONG colour_of_box(HWND box) {
    long fore = data_int(box, "_tl_fore");
    if (fore > 0 && fore - 1 < 16) return (ULONG)map_colour((ULONG)(fore - 1));
    return CLR_PALEGRAY;
}

}  // namespace

MRESULT box_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_MOUSEMOVE:
        if (mouse_move_handling(hwnd, mp1, mp2)) return 0;
        break;
    case WM_VSCROLL:
    case WM_HSCROLL:
        // A handler that returns 0 keeps the bar where it is; any other result lets it step.
        if (dispatch(hwnd, msg, mp1, mp2) != 0) {
            // The low word of mp1 is the scroll bar's id among the box's children.
            HWND bar = WinWindowFromID(hwnd, SHORT1FROMMP(mp1));
            if (bar) box_scroll_step(bar, mp2);
        }
        break;
    case WM_CONTROL: {
        USHORT code = SHORT2FROMMP(mp1);
        HWND dlg = (HWND)(uintptr_t)tl_window_get_data(hwnd, "_tl_window");
        // Only boxes tied to a colour dialog carry "_tl_window". While "_tl_updating" is set the
        // spin buttons are being filled from the wheel, and sending their values back would start
        // a loop.
        if (dlg && (code == SPBN_CHANGE || code == SPBN_ENDSPIN) && !tl_window_get_data(dlg, "_tl_updating")) {
            LONG rgb[3] = {0, 0, 0};
            const char* spins[3] = {"_tl_red_spin", "_tl_green_spin", "_tl_blue_spin"};
            for (int i = 0; i < 3; ++i) {
                HWND spin = (HWND)(uintptr_t)tl_window_get_data(dlg, spins[i]);
                // A channel whose query fails without writing a value stays at 0 from the
                // initialisation.
                WinSendMsg(spin, SPBM_QUERYVALUE, MPFROMP(&rgb[i]), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
            }
            // Packs red, green and blue into one number, red highest: 255, 128 and 0 give
            // 0xFF8000.
            ULONG pm = ((ULONG)(rgb[0] & 0xFF) << 16) | ((ULONG)(rgb[1] & 0xFF) << 8) | (ULONG)(rgb[2] & 0xFF);
            HWND wheel = (HWND)(uintptr_t)tl_window_get_data(dlg, "_tl_col");
            WinSendMsg(wheel, 0x0602, MPFROMLONG(pm), 0);
            if (!warp4_or_later()) WinSendMsg(wheel, 0x1384, MPFROMLONG(pm), 0);
        }
        // Handlers get the notification after the wheel has been brought up to date, and their
        // result is ignored.
        dispatch(hwnd, msg, mp1, mp2);
        break;
    }
    case 0x0601:
    case 0x130C: {
        HWND dlg = (HWND)(uintptr_t)tl_window_get_data(hwnd, "_tl_window");
        if (dlg) {
            ULONG c = LONGFROMMP(mp1);
            // The other direction, from wheel to spin buttons. The sends below are synchronous, so
            // change notifications raised during them find the flag set and are not sent back to
            // the wheel; the flag is cleared only after the last one.
            set_data_int(dlg, "_tl_updating", 1);
            WinSendMsg((HWND)(uintptr_t)tl_window_get_data(dlg, "_tl_red_spin"), SPBM_SETCURRENTVALUE, MPFROMLONG((c >> 16) & 0xFF), 0);
            WinSendMsg((HWND)(uintptr_t)tl_window_get_data(dlg, "_tl_green_spin"), SPBM_SETCURRENTVALUE, MPFROMLONG((c >> 8) & 0xFF), 0);
            WinSendMsg((HWND)(uintptr_t)tl_window_get_data(dlg, "_tl_blue_spin"), SPBM_SETCURRENTVALUE, MPFROMLONG(c & 0xFF), 0);
            tl_window_set_data(dlg, "_tl_updating", nullptr);
        }
        break;
    }
    default:
        break;
    }
    return pass_on(hwnd, msg, mp1, mp2);
}

// Edit-menu messages are sorted out first, then the text controls' menu and commands, then the
// rest. Whatever is not answered with a return ends in the replaced procedure.
MRESULT control_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::string cls = class_name(hwnd);
    if (edit_menu_end(hwnd, msg, mp2)) return pass_on(hwnd, msg, mp1, mp2);
    if (cls == WC_COMBOBOX || cls == WC_ENTRYFIELD || cls == WC_MLE || cls == WC_SPINBUTTON) {
        if (msg == WM_CONTEXTMENU) {
            show_edit_menu(hwnd, cls);
        } else if (msg == WM_COMMAND) {
            MRESULT r = 0;
            // A command that is not one of the edit menu's falls through to the replaced
            // procedure.
            if (edit_command(hwnd, cls, mp1, r)) return r;
        }
    }
    if (is_button_press(msg) && cls == WC_SPINBUTTON) {
        // Reported as a focus gain (mp2 is 1), because spin_entry_proc does not dispatch
        // WM_SETFOCUS for the entry field inside.
        dispatch(hwnd, WM_SETFOCUS, 0, 1);
        return pass_on(hwnd, msg, mp1, mp2);
    }
    switch (msg) {
    case WM_CONTROL:
        if (cls == WC_SLIDER) dispatch(hwnd, msg, mp1, mp2);
        break;
    case WM_SETFOCUS:
        dispatch(hwnd, msg, mp1, mp2);
        mark_click_default(hwnd, mp2);
        break;
    case WM_CHAR: {
        // Handlers come before the toolkit's own keys, so a result of 1 also suppresses Tab and
        // the click-default button.
        if (dispatch(hwnd, msg, mp1, mp2) == 1) return 1;
        USHORT ch = SHORT1FROMMP(mp2);
        if (ch == '\t') {
            if (!is_key_up(mp1)) tab(hwnd, mp1);
            return 0;
        }
        if (ch == '\r' && !is_key_up(mp1)) {
            WindowRecord* rec = plain_of(hwnd);
            // Only the press of Enter acts, and the key still goes on to the control afterwards.
            if (rec && rec->clickdefault) press_click_default(rec->clickdefault);
            break;
        }
        if (ch == kSwallowedChar) return 1;
        break;
    }
    case WM_SIZE:
        // Posted, so that the slider has taken its new size before the arm is placed again.
        if (cls == WC_SLIDER) WinPostMsg(hwnd, WM_TL_REAPPLY, 0, 0);
        break;
    case WM_TL_REAPPLY:
        // The value is kept in increments, not pixels, so the arm returns to the same step
        // whatever the new length.
        if (cls == WC_SLIDER)
            WinSendMsg(hwnd, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                       MPFROMLONG((ULONG)data_int(hwnd, "_tl_slider_value")));
        break;
    case WM_MOUSEMOVE:
        if (mouse_move_handling(hwnd, mp1, mp2)) return 0;
        break;
    default:
        break;
    }
    return pass_on(hwnd, msg, mp1, mp2);
}

MRESULT combo_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_MOUSEMOVE) {
        if (mouse_move_handling(hwnd, mp1, mp2)) return 0;
    } else if (msg == WM_CHAR) {
        // Not dispatched here: a key typed in the entry field has already been through the
        // handlers in inner_entry_proc, and doing it again would report it twice.
        USHORT ch = SHORT1FROMMP(mp2);
        if (ch == '\t') {
            if (!is_key_up(mp1)) tab(hwnd, mp1);
            return 0;
        }
        if (ch == '\r' && !is_key_up(mp1)) {
            WindowRecord* rec = plain_of(hwnd);
            if (rec && rec->clickdefault) press_click_default(rec->clickdefault);
        }
    } else if (is_button_dblclk(msg)) {
        // Swallowed, so that a disabled combo box does not react to a double click.
        if (tl_window_get_data(hwnd, "_tl_disabled")) return 1;
    } else if (is_button_press(msg)) {
        // A handler that returns 1 keeps the press from the combo box, and then no focus gain is
        // reported either.
        if (dispatch(hwnd, msg, mp1, mp2) == 1) return 1;
        dispatch(hwnd, WM_SETFOCUS, 0, 1);
    } else if (msg == WM_SETFOCUS) {
        dispatch(hwnd, msg, mp1, mp2);
    } else if (msg == WM_PAINT) {
        // The combo box reaches 100 pixels below its slot for its list; paint that part in
        // the surrounding box's colour rather than the default background.
        HWND entry = (HWND)(uintptr_t)tl_window_get_data(hwnd, "_tl_comboentry");
        // Without a known entry field the height of a scroll arrow stands in for it.
        int eh = entry ? window_height(entry) : (int)WinQuerySysValue(HWND_DESKTOP, SV_CYVSCROLLARROW);
        eh += 6;
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        if (swp.cy > eh) {
            HWND wrapper = (HWND)(uintptr_t)tl_window_get_data(hwnd, "_tl_combo_box");
            // The combo box sits in a wrapper of its own; the colour wanted is that of the box
            // around the wrapper.
            HWND outer = wrapper ? WinQueryWindow(wrapper, QW_PARENT) : 0;
            HPS hps = WinGetPS(hwnd);
            GpiSetColor(hps, (LONG)colour_of_box(outer));
            // Fills from the bottom up to the entry part. An entry field 20 high makes eh 26, so
            // in a combo box 126 high the lower 100 pixels are filled. The replaced procedure then
            // paints over this.
            POINTL p0{0, 0}, p1{swp.cx, swp.cy - eh};
            GpiMove(hps, &p0);
            GpiBox(hps, DRO_FILL, &p1, 0, 0);
            WinReleasePS(hps);
        }
    }
    return pass_on(hwnd, msg, mp1, mp2);
}

MRESULT combo_child_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Both Tab and Enter go out to combo_proc, which moves the focus or presses the click-default
    // button.
    static constexpr InnerEntry combo_entry{WC_COMBOBOX, combo_proc, true, true,
                                            [](USHORT ch) { return ch == '\t' || ch == '\r'; }};
    return inner_entry_proc(combo_entry, hwnd, msg, mp1, mp2);
}

MRESULT mle_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // While the thumb is dragged, a final position is sent first so that the text follows it. The
    // nested call carries SB_SLIDERPOSITION, fails this test and so does not recurse.
    if (msg == WM_VSCROLL && SHORT2FROMMP(mp2) == SB_SLIDERTRACK)
        WinSendMsg(hwnd, WM_VSCROLL, mp1, MPFROM2SHORT(SHORT1FROMMP(mp2), SB_SLIDERPOSITION));
    return control_proc(hwnd, msg, mp1, mp2);
}

MRESULT spin_entry_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Keys reach handlers here too, so that a disabled spin button takes no typing.
    static constexpr InnerEntry spin_entry{WC_SPINBUTTON, control_proc, false, false,
                                           [](USHORT ch) { return ch == '\t'; }};
    return inner_entry_proc(spin_entry, hwnd, msg, mp1, mp2);
}

MRESULT text_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_MOUSEMOVE && mouse_move_handling(hwnd, mp1, mp2)) return 0;
    return pass_on(hwnd, msg, mp1, mp2);
}

MRESULT percent_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_MOUSEMOVE:
        if (mouse_move_handling(hwnd, mp1, mp2)) return 0;
        break;
    case WM_SIZE:
        // Posted for the same reason as in control_proc: the shaft must have its new length before
        // it is measured.
        WinPostMsg(hwnd, WM_TL_REAPPLY, 0, 0);
        break;
    case WM_TL_REAPPLY: {
        float value = (float)data_int(hwnd, "_tl_percent_value");
        ULONG shaft = slider_pixel_range(hwnd);
        // The stored value counts thousandths of the shaft: 250 on a shaft of 200 pixels puts the
        // arm at 50.
        int pixels = (int)(value / 1000.0f * (float)shaft);
        WinSendMsg(hwnd, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), MPFROMLONG((ULONG)pixels));
        break;
    }
    default:
        break;
    }
    return pass_on(hwnd, msg, mp1, mp2);
}

// Offers each message to the handlers before anything else, and ends in the default window
// procedure rather than a replaced one.
MRESULT render_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    int d = dispatch(hwnd, msg, mp1, mp2);
    if (msg == WM_MOUSEMOVE) {
        // Looks up the pointer itself, the window's own first and then its frame's, because
        // mouse_move_handling would dispatch the move a second time.
        HPOINTER ptr = (HPOINTER)(uintptr_t)tl_window_get_data(hwnd, "_tl_pointer");
        if (!ptr) ptr = (HPOINTER)(uintptr_t)tl_window_get_data(toplevel_frame(hwnd), "_tl_pointer");
        if (ptr) {
            WinSetPointer(HWND_DESKTOP, ptr);
            return 0;
        }
    }
    if (is_button_press(msg)) {
        // A press that gets -1, the value client_proc also takes as no answer, gives the window
        // the focus. A 0 goes on to default handling, and any other result ends the press here.
        if (d == -1)
            WinSetFocus(HWND_DESKTOP, hwnd);
        else if (d != 0)
            return 1;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT container_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_TL_CALL:
        // Container operations from other threads run here, on the control's own thread.
        if (mp1) reinterpret_cast<TL_CALL_FUNC>(mp1)(PVOIDFROMMP(mp2));
        return 0;
    case WM_MOUSEMOVE:
        if (mouse_move_handling(hwnd, mp1, mp2)) return 0;
        break;
    case WM_PAINT: {
        // The container paints first and the outline goes over it. The case then returns, or the
        // call at the end would pass the same paint on twice.
        pass_on(hwnd, msg, mp1, mp2);
        RECTL rc{};
        WinQueryWindowRect(hwnd, &rc);
        HPS hps = WinGetPS(hwnd);
        GpiSetColor(hps, CLR_BLACK);
        // One pixel inside the window, whose right and top edges are exclusive: at 100 by 80 the
        // outline runs from (1, 1) to (98, 78).
        POINTL p0{rc.xLeft + 1, rc.yBottom + 1}, p1{rc.xRight - 1 - 1, rc.yTop - 1 - 1};
        GpiMove(hps, &p0);
        GpiBox(hps, DRO_OUTLINE, &p1, 0, 0);
        WinReleasePS(hps);
        return 0;
    }
    case WM_CHAR:
        if (SHORT1FROMMP(mp2) == '\t') {
            if (!is_key_up(mp1)) tab(hwnd, mp1);
            return 0;
        }
        // The result is ignored, so a handler sees the key but cannot keep it from the container;
        // the default case works the same way.
        dispatch(hwnd, msg, mp1, mp2);
        break;
    default:
        dispatch(hwnd, msg, mp1, mp2);
        break;
    }
    return pass_on(hwnd, msg, mp1, mp2);
}

}  // namespace tl
