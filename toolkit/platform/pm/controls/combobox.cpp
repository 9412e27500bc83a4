// WC_COMBOBOX "#2": an entry field (CBID_EDIT) with a list (CBID_LIST) that drops down
// below it inside the combo box's own window, or stays open (CBS_SIMPLE). The combo box
// answers the list box messages by handing them to its list, and tells its owner of
// typing (CBN_EFCHANGE) and of list choices (CBN_LBSELECT).
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>

namespace ctl {
namespace {

// State of one combo box: made in WM_CREATE, released in WM_DESTROY, and looked up by combo_proc
// for the messages between. Choices flow from the list to the entry: the list reports LN_SELECT,
// take_list_choice copies the item's text, and the owner is told last. Opening and closing run
// through show_list, which sets the flag that layout and paint read.
struct Combo {
    HWND entry = 0;
    HWND list = 0;
    // Changed in show_list alone, and left false for CBS_SIMPLE, whose list does not drop.
    bool dropped = false;
    bool focus = false;
};
Instances<Combo> g_combos;

ULONG kind(HWND hwnd) { return style_of(hwnd) & (CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST); }

// Line height plus 8 pixels; without a presentation space a line counts as 16, giving 24. Layout,
// painting and hit testing share this value, so they must keep using it together.
LONG entry_height(HWND hwnd) {
    look::Measure m(hwnd);
    return (m.hps() ? look::line_height(m.hps()) : 16) + 8;
}

LONG button_width(HWND hwnd) { return kind(hwnd) == CBS_SIMPLE ? 0 : WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL); }

// The origin is at the bottom left, so the entry sits at the top end of the window. In a 200 by
// 150 window with an entry height of 24 and a button width of 16, the entry gets 184 by 24 at y
// 126, and the list gets 200 by 126 at y 0. A window lower than the entry leaves the list no
// height.
void layout(HWND hwnd, Combo& c) {
    RECTL r = look::window_rect(hwnd);
    LONG eh = std::min<LONG>(entry_height(hwnd), r.yTop);
    WinSetWindowPos(c.entry, 0, 0, r.yTop - eh, std::max<LONG>(0, r.xRight - button_width(hwnd)), eh, SWP_MOVE | SWP_SIZE);
    LONG lh = std::max<LONG>(0, r.yTop - eh);
    bool show = kind(hwnd) == CBS_SIMPLE || c.dropped;
    WinSetWindowPos(c.list, HWND_TOP, 0, r.yTop - eh - lh, r.xRight, lh, SWP_MOVE | SWP_SIZE | SWP_ZORDER | (show ? SWP_SHOW : SWP_HIDE));
}

// Does nothing when the state already matches, so CBN_SHOWLIST goes out only when a closed list
// opens. The flag must be set before layout, which decides from it whether to show or hide the
// list.
void show_list(HWND hwnd, Combo& c, bool show) {
    if (kind(hwnd) == CBS_SIMPLE || c.dropped == show) return;
    c.dropped = show;
    layout(hwnd, c);
    WinInvalidateRect(hwnd, nullptr, FALSE);
    if (show) {
        // The list shows with the entry's text chosen.
        char text[512] = {};
        WinQueryWindowText(c.entry, sizeof text, text);
        LONG i = long_of(WinSendMsg(c.list, LM_SEARCHSTRING, MPFROM2SHORT(0, static_cast<USHORT>(LIT_FIRST)), MPFROMP(text)));
        // Scrolls the match to the top without selecting it, so opening the list does not rewrite
        // the entry. A negative index means no match, and the list stays where it was.
        if (i >= 0) WinSendMsg(c.list, LM_SETTOPINDEX, MPFROMSHORT(static_cast<USHORT>(i)), 0);
        notify_owner(hwnd, CBN_SHOWLIST, MPFROMHWND(hwnd));
    }
}

// The list's chosen item becomes the entry's text.
void take_list_choice(HWND hwnd, Combo& c) {
    LONG i = long_of(WinSendMsg(c.list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), 0));
    if (i < 0) return;
    char text[512] = {};
    WinSendMsg(c.list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), sizeof text), MPFROMP(text));
    WinSetWindowText(c.entry, text);
    // Selects the whole text, so that typing replaces the choice.
    WinSendMsg(c.entry, EM_SETSEL, MPFROM2SHORT(0, 0xFFFF), 0);
}

// With five items and item 3 chosen, a step of 8 is clamped to item 4. Without a selection, either
// direction starts at item 0. The entry is not touched here: its text follows when the list
// reports LN_SELECT.
void move_selection(HWND hwnd, Combo& c, int step) {
    LONG n = long_of(WinSendMsg(c.list, LM_QUERYITEMCOUNT, 0, 0));
    if (n <= 0) return;
    LONG i = long_of(WinSendMsg(c.list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), 0));
    LONG next = std::clamp<LONG>(i < 0 ? 0 : i + step, 0, n - 1);
    WinSendMsg(c.list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(next)), MPFROMLONG(TRUE));
    WinSendMsg(c.list, LM_SETTOPINDEX, MPFROMSHORT(static_cast<USHORT>(next)), 0);
}

// Declared ahead because paint compares the window's current procedure with it.
MRESULT combo_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

void paint(HWND hwnd, Combo& c) {
    look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps || kind(hwnd) == CBS_SIMPLE) return;
    RECTL r = look::window_rect(hwnd);
    LONG eh = std::min<LONG>(entry_height(hwnd), r.yTop);
    // Below a closed list the combo box shows the default background, unless a subclass
    // has taken that part over (it paints it before this procedure runs).
    bool subclassed = reinterpret_cast<PFNWP>(WinQueryWindowPtr(hwnd, QWP_PFNWP)) != combo_proc;
    if (!c.dropped && !subclassed) look::fill(hps, look::rect(0, 0, r.xRight, r.yTop - eh), look::kFace);
    RECTL b = look::rect(r.xRight - button_width(hwnd), r.yTop - eh, r.xRight, r.yTop);
    look::fill(hps, b, look::kFace);
    if (c.dropped) look::sunken(hps, b, 2); else look::raised(hps, b, 2);
    look::arrow(hps, b, look::Arrow::Down, WinIsWindowEnabled(hwnd) ? look::kDark : look::kShadow);
}

// Must match the button rectangle drawn in paint. For CBS_SIMPLE the button width is 0, so no
// point inside the window hits it.
bool in_button(HWND hwnd, POINTL p) {
    RECTL r = look::window_rect(hwnd);
    LONG eh = std::min<LONG>(entry_height(hwnd), r.yTop);
    return p.x >= r.xRight - button_width(hwnd) && p.y >= r.yTop - eh;
}

// A range test: it relies on the list box messages being numbered without foreign ones between
// these two.
bool is_list_message(ULONG msg) { return msg >= LM_QUERYITEMCOUNT && msg <= LM_DELETEALL; }

MRESULT combo_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Combo* c = g_combos.get(hwnd);
    // Before WM_CREATE and after WM_DESTROY there is no state, and the default procedure answers.
    if (!c && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (c && is_list_message(msg)) return WinSendMsg(c->list, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE: {
        c = g_combos.create(hwnd);
        ULONG style = creation_style(mp2);
        // The entry first: it is the bottom child, the list drops down above it.
        ENTRYFDATA ef{sizeof(ENTRYFDATA), 260, 0, 0};
        // Both children start without a size; layout places them on WM_SIZE. The 260 above is the
        // entry's text limit, and CBS_DROPDOWNLIST makes the entry read-only, so its text comes
        // from the list.
        c->entry = WinCreateWindow(hwnd, WC_ENTRYFIELD, creation_text(mp2).c_str(),
                                   WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL | ((style & CBS_DROPDOWNLIST) ? ES_READONLY : 0),
                                   0, 0, 0, 0, hwnd, HWND_TOP, CBID_EDIT, &ef, nullptr);
        c->list = WinCreateWindow(hwnd, WC_LISTBOX, "", LS_NOADJUSTPOS | ((style & CBS_SIMPLE) ? ULONG{WS_VISIBLE} : 0u),
                                  0, 0, 0, 0, hwnd, HWND_TOP, CBID_LIST, nullptr, nullptr);
        return 0;
    }
    case WM_DESTROY:
        g_combos.release(hwnd);
        return 0;
    case WM_SIZE:
        layout(hwnd, *c);
        break;
    case WM_PAINT:
        paint(hwnd, *c);
        return 0;
    case WM_HITTEST: {
        // Below the entry, where a closed list would be, the combo box is not there.
        POINTL p = mouse_point(mp1);
        RECTL r = look::window_rect(hwnd);
        if (kind(hwnd) != CBS_SIMPLE && !c->dropped && p.y < r.yTop - entry_height(hwnd)) return HT_TRANSPARENT;
        break;
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
        if (!WinIsWindowEnabled(hwnd)) return TRUE;
        WinSetFocus(HWND_DESKTOP, c->entry);
        if (in_button(hwnd, mouse_point(mp1))) show_list(hwnd, *c, !c->dropped);
        return TRUE;
    case WM_CONTROL: {
        HWND from = HWNDFROMMP(mp2);
        USHORT code = SHORT2FROMMP(mp1);
        // A child is recognised by its handle or by its id.
        if (from == c->entry || SHORT1FROMMP(mp1) == CBID_EDIT) {
            if (code == EN_CHANGE) notify_owner(hwnd, CBN_EFCHANGE, MPFROMHWND(hwnd));
            else if (code == EN_SCROLL) notify_owner(hwnd, CBN_EFSCROLL, MPFROMHWND(hwnd));
            else if (code == EN_SETFOCUS || code == EN_KILLFOCUS) {
                c->focus = code == EN_SETFOCUS;
                // The list stays open when the focus only moved from the entry to the list. The
                // LN_KILLFOCUS case below mirrors this for the other direction.
                if (!c->focus && WinQueryFocus(HWND_DESKTOP) != c->list) show_list(hwnd, *c, false);
            }
            return 0;
        }
        if (from == c->list || SHORT1FROMMP(mp1) == CBID_LIST) {
            if (code == LN_SELECT) {
                // The text is taken over before the owner hears of it, so an owner that reads the
                // combo box on CBN_LBSELECT gets the new choice.
                take_list_choice(hwnd, *c);
                notify_owner(hwnd, CBN_LBSELECT, MPFROMHWND(hwnd));
            } else if (code == LN_MOUSECHOICE) {
                // The button came up on the dropped list: that was a choice, the list closes.
                if (c->dropped) {
                    show_list(hwnd, *c, false);
                    WinSetFocus(HWND_DESKTOP, c->entry);
                }
            } else if (code == LN_ENTER) {
                show_list(hwnd, *c, false);
                WinSetFocus(HWND_DESKTOP, c->entry);
                notify_owner(hwnd, CBN_ENTER, MPFROMHWND(hwnd));
            } else if (code == LN_SCROLL) {
                notify_owner(hwnd, CBN_LBSCROLL, MPFROMHWND(hwnd));
            } else if (code == LN_KILLFOCUS && WinQueryFocus(HWND_DESKTOP) != c->entry) {
                show_list(hwnd, *c, false);
            }
            return 0;
        }
        break;
    }
    case WM_CHAR: {
        // Keys the entry field left alone come up to us.
        USHORT fs = SHORT1FROMMP(mp1), vk = SHORT2FROMMP(mp2);
        if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY)) break;
        // Alt with an arrow toggles the list, and has to be tested before the plain arrows, which
        // move the selection.
        if ((vk == VK_DOWN || vk == VK_UP) && (fs & KC_ALT)) {
            show_list(hwnd, *c, !c->dropped);
            return TRUE;
        }
        if (vk == VK_DOWN || vk == VK_UP) {
            move_selection(hwnd, *c, vk == VK_DOWN ? 1 : -1);
            return TRUE;
        }
        if (vk == VK_PAGEDOWN || vk == VK_PAGEUP) {
            move_selection(hwnd, *c, vk == VK_PAGEDOWN ? 8 : -8);
            return TRUE;
        }
        // Escape, like Enter below, is used up only while the list is open; otherwise it goes on
        // to the default procedure.
        if (vk == VK_ESC && c->dropped) {
            show_list(hwnd, *c, false);
            return TRUE;
        }
        if ((vk == VK_NEWLINE || vk == VK_ENTER) && c->dropped) {
            show_list(hwnd, *c, false);
            notify_owner(hwnd, CBN_ENTER, MPFROMHWND(hwnd));
            return TRUE;
        }
        break;
    }
    case WM_SETFOCUS:
        if (SHORT1FROMMP(mp2)) WinSetFocus(HWND_DESKTOP, c->entry);
        break;
    case WM_ENABLE:
        WinEnableWindow(c->entry, SHORT1FROMMP(mp1));
        WinEnableWindow(c->list, SHORT1FROMMP(mp1));
        // The arrow's colour depends on the enabled state, so the button is drawn again.
        WinInvalidateRect(hwnd, nullptr, FALSE);
        break;
    case WM_PRESPARAMCHANGED:
        // A new font changes the entry height, and with it the place of both children.
        layout(hwnd, *c);
        break;
    case CBM_SHOWLIST:
        show_list(hwnd, *c, SHORT1FROMMP(mp1) != 0);
        return TRUE;
    case CBM_ISLISTSHOWING: return kind(hwnd) == CBS_SIMPLE || c->dropped;
    case CBM_HILITE: return TRUE;
    // These entry field messages go to the entry unchanged, and its answer is returned as the
    // combo box's own.
    case EM_QUERYCHANGED:
    case EM_QUERYSEL:
    case EM_SETSEL:
    case EM_SETTEXTLIMIT:
    case EM_CUT:
    case EM_COPY:
    case EM_CLEAR:
    case EM_PASTE:
    case EM_QUERYFIRSTCHAR:
    case EM_SETFIRSTCHAR:
    case EM_QUERYREADONLY:
    case EM_SETREADONLY:
    case EM_SETINSERTMODE:
        return WinSendMsg(c->entry, msg, mp1, mp2);
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
        // The combo box's text is its entry field's.
        return WinSendMsg(c->entry, msg, mp1, mp2);
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// CS_CLIPCHILDREN keeps the combo box's own painting off its entry and list.
void register_combobox(HAB hab) { WinRegisterClass(hab, WC_COMBOBOX, combo_proc, CS_PUBLIC | CS_SIZEREDRAW | CS_CLIPCHILDREN, 4); }

}  // namespace ctl
