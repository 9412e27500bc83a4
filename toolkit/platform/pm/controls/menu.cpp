// WC_MENU "#4": action bars and popup menus with text items, separators, submenus and the
// checked and disabled attributes. In menu mode the menu that started it (an action bar or
// a popup shown by WinPopupMenu) holds the pointer capture and the focus for every menu
// open below it. A chosen item is posted to the owner as WM_COMMAND; each menu that closes
// is reported with WM_MENUEND. From the keyboard: the frame hands an action bar F10 and Alt
// alone (MM_STARTMENUMODE) and Alt+mnemonic (WM_TRANSLATEACCEL); in menu mode the arrows,
// Enter, Esc and the items' mnemonic letters work the open menus.
#include "toolkit/platform/pm/controls/classes.h"
#include "toolkit/platform/pm/controls/control_state.h"
#include "toolkit/platform/pm/controls/look.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace ctl {
namespace {

struct Item {
    USHORT style = MIS_TEXT;
    USHORT attr = 0;
    USHORT id = 0;
    std::string text;
    HWND submenu = 0;
    ULONG_PTR handle = 0;
    bool separator() const { return style & MIS_SEPARATOR; }
    bool selectable() const { return !separator() && !(attr & MIA_DISABLED) && !(style & MIS_STATIC); }
};

struct Menu {
    std::vector<Item> items;
    LONG hilite = -1;
    // Menu mode, kept on the menu that started it (the root).
    bool active = false;
    bool popup = false;            // shown by WinPopupMenu: it hides when menu mode ends
    std::vector<HWND> open;        // root first, then each open submenu
    HWND command_owner = 0;
    HWND prev_focus = 0;
    HWND home_parent = 0;          // where a popup goes back to when hidden
    ULONG popup_flags = 0;
    bool pressed = false;          // a button went down inside the menus since it started
    HWND root = 0;                 // for a submenu that is open: the root of its menu mode
};
Instances<Menu> g_menus;

bool action_bar(HWND hwnd) { return (style_of(hwnd) & MS_ACTIONBAR) != 0; }

std::string display_text(const std::string& t, LONG* mnemonic) {
    std::string out;
    *mnemonic = -1;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '~' && i + 1 < t.size()) {
            *mnemonic = static_cast<LONG>(out.size());
            continue;
        }
        out += t[i];
    }
    return out;
}

LONG item_height(HPS hps, const Item& it) { return it.separator() ? 8 : look::line_height(hps) + 6; }

// Item rectangles in the menu window's coordinates, in item order.
std::vector<RECTL> item_rects(HWND hwnd, const Menu& m) {
    std::vector<RECTL> out;
    look::Measure ps(hwnd);
    HPS hps = ps.hps();
    RECTL r = look::window_rect(hwnd);
    if (action_bar(hwnd)) {
        LONG x = 2;
        for (const auto& it : m.items) {
            LONG mn;
            LONG w = it.separator() ? 8 : look::text_width(hps, display_text(it.text, &mn)) + 16;
            out.push_back(look::rect(x, r.yBottom + 1, x + w, r.yTop - 1));
            x += w;
        }
    } else {
        LONG y = r.yTop - 2;
        for (const auto& it : m.items) {
            LONG h = item_height(hps, it);
            out.push_back(look::rect(r.xLeft + 2, y - h, r.xRight - 2, y));
            y -= h;
        }
    }
    return out;
}

SIZEL popup_size(HWND hwnd, const Menu& m) {
    look::Measure ps(hwnd);
    HPS hps = ps.hps();
    LONG w = 80, h = 4;
    for (const auto& it : m.items) {
        LONG mn;
        std::string t = display_text(it.text, &mn);
        size_t tab = t.find('\t');
        LONG tw = look::text_width(hps, t.substr(0, tab));
        if (tab != std::string::npos) tw += 24 + look::text_width(hps, t.substr(tab + 1));
        w = std::max(w, tw + 48);
        h += item_height(hps, it);
    }
    return SIZEL{w, h};
}

LONG find_index(const Menu& m, USHORT id) {
    for (size_t i = 0; i < m.items.size(); ++i)
        if (m.items[i].id == id && !m.items[i].separator()) return static_cast<LONG>(i);
    for (size_t i = 0; i < m.items.size(); ++i)
        if (m.items[i].id == id) return static_cast<LONG>(i);
    return -1;
}

// The item with `id` here or, with `deep`, in a submenu below; the menu that holds it.
Item* find_item(HWND hwnd, USHORT id, bool deep, HWND* holder = nullptr, int depth = 0) {
    Menu* m = g_menus.get(hwnd);
    if (!m || depth > 16) return nullptr;
    LONG i = find_index(*m, id);
    if (i >= 0) {
        if (holder) *holder = hwnd;
        return &m->items[static_cast<size_t>(i)];
    }
    if (!deep) return nullptr;
    for (auto& it : m->items)
        if (it.submenu)
            if (Item* found = find_item(it.submenu, id, true, holder, depth + 1)) return found;
    return nullptr;
}

void redraw(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

// Drop-down and popup menus stand out: two pixels, light on the top and left and dark on the
// bottom and right, the mirror of an entry field's sunken edge (the items start inside it).
void raised_border(HPS hps, const RECTL& r) {
    look::bevel(hps, r, look::kFace, look::kDark, 1);
    look::bevel(hps, look::inset(r, 1), look::kLight, look::kShadow, 1);
}

void paint(HWND hwnd, Menu& m) {
    look::Paint p(hwnd);
    HPS hps = p.hps();
    if (!hps) return;
    RECTL r = look::window_rect(hwnd);
    look::Colors c = look::colors_of(hwnd, look::kText, look::kFace);
    look::fill(hps, r, c.back);
    if (!action_bar(hwnd)) raised_border(hps, r);
    auto rects = item_rects(hwnd, m);
    LONG desc = look::descender(hps), lh = look::line_height(hps);
    for (size_t i = 0; i < m.items.size(); ++i) {
        const Item& it = m.items[i];
        RECTL ir = rects[i];
        if (it.separator()) {
            LONG y = (ir.yBottom + ir.yTop) / 2;
            if (action_bar(hwnd)) continue;
            look::fill(hps, look::rect(ir.xLeft + 2, y, ir.xRight - 2, y + 1), look::kShadow);
            look::fill(hps, look::rect(ir.xLeft + 2, y - 1, ir.xRight - 2, y), look::kLight);
            continue;
        }
        bool hot = static_cast<LONG>(i) == m.hilite;
        bool disabled = it.attr & MIA_DISABLED;
        LONG fore = disabled ? c.disabled_fore : c.fore;
        if (hot) {
            look::fill(hps, ir, c.hilite_back);
            fore = disabled ? look::kFace : c.hilite_fore;
        }
        LONG mn;
        std::string t = display_text(it.text, &mn);
        size_t tab = t.find('\t');
        std::string left = t.substr(0, tab);
        LONG base = ir.yBottom + (ir.yTop - ir.yBottom - lh) / 2 + desc;
        LONG x = action_bar(hwnd) ? ir.xLeft + 8 : ir.xLeft + 20;
        look::text_at(hps, x, base, left, fore, ir.xRight - 2);
        if (mn >= 0 && static_cast<size_t>(mn) < left.size()) {
            LONG ux = x + look::text_width(hps, std::string_view(left).substr(0, static_cast<size_t>(mn)));
            LONG uw = look::text_width(hps, std::string_view(left).substr(static_cast<size_t>(mn), 1));
            look::fill(hps, look::rect(ux, base - 2, ux + uw, base - 1), fore);
        }
        if (tab != std::string::npos) {
            std::string accel = t.substr(tab + 1);
            LONG aw = look::text_width(hps, accel);
            look::text_at(hps, ir.xRight - 18 - aw, base, accel, fore, ir.xRight - 2);
        }
        if (it.attr & MIA_CHECKED) look::check_mark(hps, look::rect(ir.xLeft + 3, ir.yBottom + 2, ir.xLeft + 17, ir.yTop - 2), fore);
        if (it.submenu && !action_bar(hwnd)) look::arrow(hps, look::rect(ir.xRight - 16, ir.yBottom, ir.xRight - 2, ir.yTop), look::Arrow::Right, fore);
        if (it.attr & MIA_FRAMED) look::outline(hps, ir, fore);
    }
}

Menu* root_state(HWND hwnd, HWND* root_out) {
    Menu* m = g_menus.get(hwnd);
    if (!m) return nullptr;
    HWND root = m->root ? m->root : hwnd;
    if (root_out) *root_out = root;
    return g_menus.get(root);
}

HWND command_owner(HWND root, const Menu& rm) {
    if (rm.command_owner) return rm.command_owner;
    HWND owner = owner_of(root);
    return owner;
}

void show_submenu(HWND root, Menu& rm, HWND parent_menu, LONG index, bool by_keyboard = false);
LONG step_selectable(const Menu& m, LONG from, int dir);

void close_from(HWND root, Menu& rm, size_t level) {
    HWND owner = command_owner(root, rm);
    while (rm.open.size() > level) {
        HWND sub = rm.open.back();
        rm.open.pop_back();
        if (Menu* sm = g_menus.get(sub)) {
            sm->hilite = -1;
            sm->root = 0;
            if (sub != root) {
                WinShowWindow(sub, FALSE);
                if (sm->home_parent) WinSetParent(sub, sm->home_parent, FALSE);
            }
        }
        if (sub != root && owner) WinSendMsg(owner, WM_MENUEND, MPFROMSHORT(id_of(sub)), MPFROMHWND(sub));
    }
}

void end_menu_mode(HWND root, Menu& rm, USHORT chosen, bool by_pointer) {
    if (!rm.active) return;
    HWND owner = command_owner(root, rm);
    // The command goes first so that it is handled before the menu's clean-up.
    if (chosen && owner) WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(chosen), MPFROM2SHORT(CMDSRC_MENU, by_pointer ? 1 : 0));
    close_from(root, rm, 1);
    rm.active = false;
    rm.pressed = false;
    rm.hilite = -1;
    if (WinQueryCapture(HWND_DESKTOP) == root) WinSetCapture(HWND_DESKTOP, 0);
    if (rm.popup) {
        WinShowWindow(root, FALSE);
        if (rm.home_parent) WinSetParent(root, rm.home_parent, FALSE);
        rm.popup = false;
    }
    redraw(root);
    HWND prev = rm.prev_focus;
    rm.prev_focus = 0;
    rm.open.clear();
    if (prev && WinIsWindow(0, prev)) WinSetFocus(HWND_DESKTOP, prev);
    if (owner) WinSendMsg(owner, WM_MENUEND, MPFROMSHORT(id_of(root)), MPFROMHWND(root));
    rm.command_owner = 0;
}

void start_menu_mode(HWND root, Menu& rm) {
    if (rm.active) return;
    rm.active = true;
    rm.open.assign(1, root);
    HWND focus = WinQueryFocus(HWND_DESKTOP);
    rm.prev_focus = focus == root ? 0 : focus;
    WinSetCapture(HWND_DESKTOP, root);
    WinSetFocus(HWND_DESKTOP, root);
    HWND owner = command_owner(root, rm);
    if (owner) WinSendMsg(owner, WM_INITMENU, MPFROMSHORT(id_of(root)), MPFROMHWND(root));
}

// Places a menu window of size s with its top-left corner at (x, top) on the desktop,
// kept on the screen.
void place_on_desktop(HWND menu, LONG x, LONG top, SIZEL s, LONG flip_top) {
    LONG sw = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), sh = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
    LONG y = top - s.cy;
    if (y < 0) y = (flip_top >= 0 && flip_top + s.cy <= sh) ? flip_top : 0;
    if (y + s.cy > sh) y = sh - s.cy;
    if (x + s.cx > sw) x = sw - s.cx;
    if (x < 0) x = 0;
    Menu* m = g_menus.get(menu);
    HWND parent = WinQueryWindow(menu, QW_PARENT);
    if (m && parent != HWND_DESKTOP) {
        m->home_parent = parent;
        // Hidden on the way: shown on the desktop at the size it was made with (the toolkit
        // makes menus 2000 x 1000) it would cover the screen for a moment, and what it
        // covered would be painted again.
        WinShowWindow(menu, FALSE);
        WinSetParent(menu, HWND_DESKTOP, FALSE);
    }
    WinSetWindowPos(menu, HWND_TOP, x, std::max<LONG>(0, y), s.cx, s.cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
}

// Opens the submenu of an item; one opened from the keyboard has its first item selected, so
// that Enter picks it and the arrows start from it.
void show_submenu(HWND root, Menu& rm, HWND parent_menu, LONG index, bool by_keyboard) {
    Menu* pm = g_menus.get(parent_menu);
    if (!pm || index < 0 || static_cast<size_t>(index) >= pm->items.size()) return;
    const Item& it = pm->items[static_cast<size_t>(index)];
    HWND sub = it.submenu;
    Menu* sm = g_menus.get(sub);
    if (!sm || !it.selectable()) return;
    auto level = std::find(rm.open.begin(), rm.open.end(), parent_menu);
    if (level == rm.open.end()) return;
    close_from(root, rm, static_cast<size_t>(level - rm.open.begin()) + 1);
    RECTL ir = item_rects(parent_menu, *pm)[static_cast<size_t>(index)];
    POINTL corner[2] = {{ir.xLeft, ir.yBottom}, {ir.xRight, ir.yTop}};
    WinMapWindowPoints(parent_menu, HWND_DESKTOP, corner, 2);
    HWND owner = command_owner(root, rm);
    if (owner) WinSendMsg(owner, WM_INITMENU, MPFROMSHORT(id_of(sub)), MPFROMHWND(sub));
    SIZEL s = popup_size(sub, *sm);
    sm->root = root;
    sm->hilite = by_keyboard ? step_selectable(*sm, -1, 1) : -1;
    if (action_bar(parent_menu)) place_on_desktop(sub, corner[0].x, corner[0].y, s, corner[1].y);
    else place_on_desktop(sub, corner[1].x - 2, corner[1].y + 2, s, corner[0].y - 2 + s.cy);
    rm.open.push_back(sub);
}

LONG item_at(HWND menu, Menu& m, POINTL p) {
    auto rects = item_rects(menu, m);
    for (size_t i = 0; i < rects.size(); ++i)
        if (look::contains(rects[i], p)) return static_cast<LONG>(i);
    return -1;
}

// The open menu under a desktop point, deepest first; 0 when none.
HWND menu_at(const Menu& rm, POINTL desktop, POINTL* local) {
    for (auto it = rm.open.rbegin(); it != rm.open.rend(); ++it) {
        POINTL p = desktop;
        WinMapWindowPoints(HWND_DESKTOP, *it, &p, 1);
        if (look::contains(look::window_rect(*it), p)) {
            *local = p;
            return *it;
        }
    }
    return 0;
}

void set_hilite(HWND menu, Menu& m, LONG i) {
    if (m.hilite == i) return;
    m.hilite = i;
    redraw(menu);
}

void choose(HWND root, Menu& rm, HWND menu, LONG index, bool by_pointer) {
    Menu* m = g_menus.get(menu);
    if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return;
    const Item& it = m->items[static_cast<size_t>(index)];
    if (!it.selectable()) return;
    if (it.submenu) {
        show_submenu(root, rm, menu, index, !by_pointer);
        return;
    }
    end_menu_mode(root, rm, it.id, by_pointer);
}

// A press on an idle action bar starts menu mode on the title under it.
bool press_idle_bar(HWND hwnd, Menu& m, POINTL p) {
    LONG i = item_at(hwnd, m, p);
    if (i < 0 || !m.items[static_cast<size_t>(i)].selectable()) return true;
    start_menu_mode(hwnd, m);
    m.pressed = true;
    set_hilite(hwnd, m, i);
    if (m.items[static_cast<size_t>(i)].submenu) show_submenu(hwnd, m, hwnd, i);
    return true;
}

// The pointer selects what it is over and opens submenus it rests on (on the action bar
// only once a submenu is open).
void pointer_moved(HWND root, Menu& rm, HWND over, Menu& om, LONG i) {
    set_hilite(over, om, i);
    if (i < 0 || !om.items[static_cast<size_t>(i)].submenu || !om.items[static_cast<size_t>(i)].selectable()) return;
    auto level = std::find(rm.open.begin(), rm.open.end(), over);
    bool shown = level + 1 < rm.open.end() && *(level + 1) == om.items[static_cast<size_t>(i)].submenu;
    if (!shown && (!action_bar(over) || rm.open.size() > 1)) show_submenu(root, rm, over, i);
}

// A press outside every open menu ends menu mode; on a title it opens that title's submenu,
// and a second press on the open title closes it.
void pressed(HWND root, Menu& rm, HWND over, Menu* om, LONG i) {
    if (!over) {
        end_menu_mode(root, rm, 0, true);
        return;
    }
    rm.pressed = true;
    if (i < 0 || !om->items[static_cast<size_t>(i)].submenu) return;
    if (action_bar(over) && rm.open.size() > 1 && rm.open[1] == om->items[static_cast<size_t>(i)].submenu) {
        end_menu_mode(root, rm, 0, true);
        return;
    }
    show_submenu(root, rm, over, i);
}

// A release over an item chooses it, with the buttons a popup was shown for.
void released(HWND root, Menu& rm, ULONG msg, HWND over, Menu* om, LONG i) {
    int button = msg == WM_BUTTON1UP ? 1 : msg == WM_BUTTON2UP ? 2 : 3;
    if (rm.popup) {
        bool allowed = button == 1 ? (rm.popup_flags & PU_MOUSEBUTTON1) || !(rm.popup_flags & (PU_MOUSEBUTTON2 | PU_MOUSEBUTTON3))
                                   : button == 2 ? (rm.popup_flags & PU_MOUSEBUTTON2) : (rm.popup_flags & PU_MOUSEBUTTON3);
        if (!allowed) return;
    }
    if (om && i >= 0 && !om->items[static_cast<size_t>(i)].submenu) choose(root, rm, over, i, true);
}

// Mouse messages while the root holds the capture, and on an idle action bar.
bool mouse(HWND hwnd, Menu& m, ULONG msg, MPARAM mp1) {
    POINTL p = mouse_point(mp1);
    if (!m.active) return msg == WM_BUTTON1DOWN && action_bar(hwnd) && press_idle_bar(hwnd, m, p);
    POINTL desk = p;
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &desk, 1);
    POINTL local{};
    HWND over = menu_at(m, desk, &local);
    Menu* om = over ? g_menus.get(over) : nullptr;
    LONG i = om ? item_at(over, *om, local) : -1;
    switch (msg) {
    case WM_MOUSEMOVE:
        if (om) pointer_moved(hwnd, m, over, *om, i);
        return true;
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
    case WM_BUTTON3DOWN:
        pressed(hwnd, m, over, om, i);
        return true;
    case WM_BUTTON1UP:
    case WM_BUTTON2UP:
    case WM_BUTTON3UP:
        released(hwnd, m, msg, over, om, i);
        return true;
    default:
        return false;
    }
}

// The next item the keyboard can select from `from` in direction dir, round the end;
// separators, disabled and static items are passed over. -1 when there is none.
LONG step_selectable(const Menu& m, LONG from, int dir) {
    LONG n = static_cast<LONG>(m.items.size());
    if (n == 0) return -1;
    LONG i = from;
    for (LONG k = 0; k < n; ++k) {
        i = (i < 0) ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
        if (m.items[static_cast<size_t>(i)].selectable()) return i;
    }
    return -1;
}

// The selectable item whose mnemonic (the letter after "~") is ch, in any case; -1 if none.
LONG mnemonic_index(const Menu& m, USHORT ch) {
    if (ch <= ' ' || ch >= 0x100) return -1;
    int want = std::tolower(ch);
    for (size_t i = 0; i < m.items.size(); ++i) {
        if (!m.items[i].selectable()) continue;
        LONG mn;
        std::string t = display_text(m.items[i].text, &mn);
        if (mn >= 0 && std::tolower(static_cast<unsigned char>(t[static_cast<size_t>(mn)])) == want) return static_cast<LONG>(i);
    }
    return -1;
}

// Left and Right: along an action bar; in a submenu, Right opens the item's own submenu and
// otherwise both go on to the neighbouring title of the action bar it hangs from.
void move_sideways(HWND root, Menu& rm, HWND cur, Menu& cm, int dir) {
    if (action_bar(cur)) {
        set_hilite(cur, cm, step_selectable(cm, cm.hilite, dir));
        return;
    }
    if (dir > 0 && cm.hilite >= 0 && cm.items[static_cast<size_t>(cm.hilite)].submenu) {
        show_submenu(root, rm, cur, cm.hilite, true);
        return;
    }
    if (rm.open.size() < 2) return;
    HWND parent = rm.open[rm.open.size() - 2];
    Menu* pm = g_menus.get(parent);
    if (pm && action_bar(parent)) {
        close_from(root, rm, rm.open.size() - 1);
        LONG next = step_selectable(*pm, pm->hilite, dir);
        set_hilite(parent, *pm, next);
        if (next >= 0 && pm->items[static_cast<size_t>(next)].submenu) show_submenu(root, rm, parent, next, true);
    } else if (dir < 0) {
        close_from(root, rm, rm.open.size() - 1);
    }
}

// Esc closes the deepest open menu; on the action bar alone it leaves menu mode.
void close_one_level(HWND root, Menu& rm) {
    if (rm.open.size() > 1) close_from(root, rm, rm.open.size() - 1);
    else end_menu_mode(root, rm, 0, false);
}

// The virtual keys of menu mode; false for keys it does not use.
bool menu_virtual_key(HWND root, Menu& rm, HWND cur, Menu& cm, USHORT vk) {
    switch (vk) {
    case VK_ESC: close_one_level(root, rm); return true;
    case VK_UP:
    case VK_DOWN:
        if (!action_bar(cur)) set_hilite(cur, cm, step_selectable(cm, cm.hilite, vk == VK_DOWN ? 1 : -1));
        else if (vk == VK_DOWN && cm.hilite >= 0) show_submenu(root, rm, cur, cm.hilite, true);
        return true;
    case VK_LEFT:
    case VK_RIGHT: move_sideways(root, rm, cur, cm, vk == VK_RIGHT ? 1 : -1); return true;
    case VK_NEWLINE:
    case VK_ENTER:
        if (cm.hilite >= 0) choose(root, rm, cur, cm.hilite, false);
        return true;
    case VK_MENU: end_menu_mode(root, rm, 0, false); return true;
    default: return false;
    }
}

// Keys in menu mode go to the deepest open menu. Every key is taken while menu mode lasts.
bool key(HWND root, Menu& rm, USHORT fs, USHORT ch, USHORT vk) {
    if (!rm.active) return false;
    if (fs & KC_KEYUP) {
        // Alt pressed and released alone leaves menu mode as it entered it.
        if ((fs & KC_LONEKEY) && (fs & KC_VIRTUALKEY) && vk == VK_ALT) end_menu_mode(root, rm, 0, false);
        return true;
    }
    if (rm.popup && !(rm.popup_flags & PU_KEYBOARD) && rm.popup_flags) return true;
    HWND cur = rm.open.back();
    Menu* cm = g_menus.get(cur);
    if (!cm) return true;
    // F10 held down repeats: only its first press leaves.
    if ((fs & KC_PREVDOWN) && (fs & KC_VIRTUALKEY) && vk == VK_MENU) return true;
    if ((fs & KC_VIRTUALKEY) && menu_virtual_key(root, rm, cur, *cm, vk)) return true;
    if ((fs & KC_CHAR) && ch == '\r') {
        if (cm->hilite >= 0) choose(root, rm, cur, cm->hilite, false);
        return true;
    }
    LONG i = (fs & KC_CHAR) ? mnemonic_index(*cm, ch) : -1;
    if (i >= 0) {
        set_hilite(cur, *cm, i);
        choose(root, rm, cur, i, false);
    }
    return true;
}

// Alt+mnemonic offered by the frame while the action bar is idle: menu mode on that title,
// its submenu open (or its command sent). The key is used up when it matched.
BOOL translate_mnemonic(HWND hwnd, Menu& m, PQMSG q) {
    if (!q || m.active || !action_bar(hwnd) || !WinIsWindowVisible(hwnd)) return FALSE;
    USHORT fs = SHORT1FROMMP(q->mp1);
    if ((fs & (KC_KEYUP | KC_CTRL)) || !(fs & KC_ALT) || !(fs & KC_CHAR)) return FALSE;
    LONG i = mnemonic_index(m, SHORT1FROMMP(q->mp2));
    if (i < 0) return FALSE;
    start_menu_mode(hwnd, m);
    set_hilite(hwnd, m, i);
    choose(hwnd, m, hwnd, i, false);
    q->msg = WM_NULL;
    return TRUE;
}

MRESULT insert_item(HWND hwnd, Menu& m, const MENUITEM* mi, const char* text) {
    if (!mi) return mr_long(MIT_ERROR);
    Item it;
    it.style = mi->afStyle;
    it.attr = mi->afAttribute;
    it.id = mi->id;
    it.submenu = mi->hwndSubMenu;
    it.handle = mi->hItem;
    if (!(it.style & MIS_SEPARATOR)) it.text = text ? text : "";
    LONG n = static_cast<LONG>(m.items.size());
    LONG at = (mi->iPosition == MIT_END || mi->iPosition < 0 || mi->iPosition > n) ? n : mi->iPosition;
    if (mi->iPosition < MIT_END || (mi->iPosition > n)) return mr_long(MIT_ERROR);
    m.items.insert(m.items.begin() + at, it);
    redraw(hwnd);
    return static_cast<MRESULT>(at);
}

void on_destroy(HWND hwnd) {
    HWND root = 0;
    Menu* rm = root_state(hwnd, &root);
    if (rm && rm->active && root == hwnd) end_menu_mode(hwnd, *rm, 0, false);
    if (WinQueryCapture(HWND_DESKTOP) == hwnd) WinSetCapture(HWND_DESKTOP, 0);
    g_menus.release(hwnd);
}

// Pointer messages go to the root of menu mode: a submenu clicked directly hands them on in
// the root's coordinates. A double click counts as a press.
bool on_mouse(HWND hwnd, Menu& m, ULONG msg, MPARAM mp1) {
    if (msg == WM_BUTTON1DBLCLK) msg = WM_BUTTON1DOWN;
    HWND root = 0;
    Menu* rm = root_state(hwnd, &root);
    if (rm && root != hwnd) {
        POINTL p = mouse_point(mp1);
        WinMapWindowPoints(hwnd, root, &p, 1);
        return mouse(root, *rm, msg, MPFROM2SHORT(static_cast<USHORT>(p.x), static_cast<USHORT>(p.y)));
    }
    return mouse(hwnd, m, msg, mp1);
}

bool on_char(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    HWND root = 0;
    Menu* rm = root_state(hwnd, &root);
    return rm && key(root, *rm, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
}

// An action bar that loses the focus to a window outside its menus leaves menu mode.
void on_focus_change(HWND hwnd, Menu& m, MPARAM mp1, MPARAM mp2) {
    if (SHORT1FROMMP(mp2) || !m.active || m.popup) return;
    HWND to = HWNDFROMMP(mp1);
    if (std::find(m.open.begin(), m.open.end(), to) == m.open.end()) end_menu_mode(hwnd, m, 0, false);
}

// Menu mode on the first selectable item; with show_submenu its submenu opens too.
void on_start_menu_mode(HWND hwnd, Menu& m, bool show_submenu_too) {
    if (m.active) return;
    start_menu_mode(hwnd, m);
    set_hilite(hwnd, m, step_selectable(m, -1, 1));
    if (show_submenu_too && m.hilite >= 0 && m.items[static_cast<size_t>(m.hilite)].submenu) show_submenu(hwnd, m, hwnd, m.hilite, true);
}

// MM_DELETEITEM destroys the item's submenu with it, MM_REMOVEITEM leaves it. The count of
// items left.
MRESULT remove_item(HWND hwnd, Menu& m, ULONG msg, MPARAM mp1) {
    HWND holder = 0;
    USHORT id = SHORT1FROMMP(mp1);
    if (!find_item(hwnd, id, SHORT2FROMMP(mp1) != 0, &holder)) return static_cast<MRESULT>(m.items.size());
    Menu* hm = g_menus.get(holder);
    LONG i = find_index(*hm, id);
    HWND sub = hm->items[static_cast<size_t>(i)].submenu;
    hm->items.erase(hm->items.begin() + i);
    hm->hilite = -1;
    redraw(holder);
    if (msg == MM_DELETEITEM && sub) WinDestroyWindow(sub);
    return static_cast<MRESULT>(m.items.size());
}

MRESULT query_item(HWND hwnd, MPARAM mp1, MENUITEM* out) {
    HWND holder = 0;
    Item* it = find_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &holder);
    if (!it || !out) return FALSE;
    Menu* hm = g_menus.get(holder);
    out->iPosition = static_cast<SHORT>(find_index(*hm, it->id));
    out->afStyle = it->style;
    out->afAttribute = it->attr;
    out->id = it->id;
    out->hwndSubMenu = it->submenu;
    out->hItem = it->handle;
    return TRUE;
}

MRESULT set_item(HWND hwnd, MPARAM mp1, const MENUITEM* in) {
    if (!in) return FALSE;
    Item* it = find_item(hwnd, in->id, SHORT2FROMMP(mp1) != 0);
    if (!it) return FALSE;
    it->style = in->afStyle;
    it->attr = in->afAttribute;
    it->submenu = in->hwndSubMenu;
    it->handle = in->hItem;
    redraw(hwnd);
    return TRUE;
}

MRESULT set_item_attr(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    HWND holder = 0;
    Item* it = find_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &holder);
    if (!it) return FALSE;
    USHORT mask = SHORT1FROMMP(mp2), data = SHORT2FROMMP(mp2);
    it->attr = static_cast<USHORT>((it->attr & ~mask) | (data & mask));
    redraw(holder);
    return TRUE;
}

// The item's text (with its "~" and tab) into buf, cut to room - 1 characters; its length.
MRESULT query_item_text(HWND hwnd, MPARAM mp1, char* buf) {
    size_t room = SHORT2FROMMP(mp1);
    Item* it = find_item(hwnd, SHORT1FROMMP(mp1), true);
    if (!buf || !room) return 0;
    buf[0] = '\0';
    if (!it) return 0;
    size_t n = std::min(it->text.size(), room - 1);
    std::memcpy(buf, it->text.data(), n);
    buf[n] = '\0';
    return n;
}

MRESULT set_item_text(HWND hwnd, MPARAM mp1, const char* text) {
    HWND holder = 0;
    Item* it = find_item(hwnd, SHORT1FROMMP(mp1), true, &holder);
    if (!it || !text) return FALSE;
    it->text = text;
    redraw(holder);
    return TRUE;
}

MRESULT select_item(HWND hwnd, MPARAM mp1) {
    HWND holder = 0;
    if (!find_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &holder)) return FALSE;
    Menu* hm = g_menus.get(holder);
    set_hilite(holder, *hm, find_index(*hm, SHORT1FROMMP(mp1)));
    return TRUE;
}

MRESULT query_item_rect(HWND hwnd, MPARAM mp1, RECTL* out) {
    HWND holder = 0;
    Item* it = find_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &holder);
    if (!it || !out) return FALSE;
    Menu* hm = g_menus.get(holder);
    *out = item_rects(holder, *hm)[static_cast<size_t>(find_index(*hm, it->id))];
    return TRUE;
}

MRESULT item_position(HWND hwnd, MPARAM mp1) {
    HWND holder = 0;
    if (!find_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &holder)) return mr_long(MIT_NONE);
    return static_cast<MRESULT>(find_index(*g_menus.get(holder), SHORT1FROMMP(mp1)));
}

MRESULT item_id_at(const Menu& m, MPARAM mp1) {
    LONG i = short_index(mp1);
    if (i < 0 || static_cast<size_t>(i) >= m.items.size()) return mr_long(MIT_ERROR);
    return m.items[static_cast<size_t>(i)].id;
}

MRESULT menu_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Menu* m = g_menus.get(hwnd);
    // Never handed to the parent: the frame that offered it would offer it back.
    if (msg == WM_TRANSLATEACCEL) return m ? translate_mnemonic(hwnd, *m, static_cast<PQMSG>(PVOIDFROMMP(mp1))) : FALSE;
    if (!m && msg != WM_CREATE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    switch (msg) {
    case WM_CREATE:
        g_menus.create(hwnd);
        return 0;
    case WM_DESTROY:
        on_destroy(hwnd);
        return 0;
    case WM_PAINT:
        paint(hwnd, *m);
        return 0;
    case WM_MOUSEMOVE:
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
    case WM_BUTTON3DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON2UP:
    case WM_BUTTON3UP:
    case WM_BUTTON1DBLCLK:
        if (on_mouse(hwnd, *m, msg, mp1)) return TRUE;
        break;
    case WM_CHAR:
        if (on_char(hwnd, mp1, mp2)) return TRUE;
        break;
    case WM_SETFOCUS:
        on_focus_change(hwnd, *m, mp1, mp2);
        break;
    case MM_STARTMENUMODE:
        on_start_menu_mode(hwnd, *m, SHORT1FROMMP(mp1) != 0);
        return TRUE;
    case MM_ENDMENUMODE:
        end_menu_mode(hwnd, *m, 0, false);
        return TRUE;
    case MM_INSERTITEM: return insert_item(hwnd, *m, static_cast<const MENUITEM*>(PVOIDFROMMP(mp1)), static_cast<const char*>(PVOIDFROMMP(mp2)));
    case MM_DELETEITEM:
    case MM_REMOVEITEM: return remove_item(hwnd, *m, msg, mp1);
    case MM_QUERYITEM: return query_item(hwnd, mp1, static_cast<MENUITEM*>(PVOIDFROMMP(mp2)));
    case MM_SETITEM: return set_item(hwnd, mp1, static_cast<const MENUITEM*>(PVOIDFROMMP(mp2)));
    case MM_QUERYITEMCOUNT: return static_cast<MRESULT>(m->items.size());
    case MM_ITEMIDFROMPOSITION: return item_id_at(*m, mp1);
    case MM_ITEMPOSITIONFROMID: return item_position(hwnd, mp1);
    case MM_QUERYITEMATTR: {
        Item* it = find_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
        return it ? static_cast<MRESULT>(it->attr & SHORT1FROMMP(mp2)) : 0;
    }
    case MM_SETITEMATTR: return set_item_attr(hwnd, mp1, mp2);
    case MM_QUERYITEMTEXT: return query_item_text(hwnd, mp1, static_cast<char*>(PVOIDFROMMP(mp2)));
    case MM_QUERYITEMTEXTLENGTH: {
        Item* it = find_item(hwnd, SHORT1FROMMP(mp1), true);
        return it ? it->text.size() : 0;
    }
    case MM_SETITEMTEXT: return set_item_text(hwnd, mp1, static_cast<const char*>(PVOIDFROMMP(mp2)));
    case MM_SETITEMHANDLE: {
        Item* it = find_item(hwnd, SHORT1FROMMP(mp1), false);
        if (!it) return FALSE;
        it->handle = mp2;
        return TRUE;
    }
    case MM_SELECTITEM: return select_item(hwnd, mp1);
    case MM_QUERYSELITEMID:
        if (m->hilite < 0) return mr_long(MIT_NONE);
        return m->items[static_cast<size_t>(m->hilite)].id;
    case MM_ISITEMVALID: {
        Item* it = find_item(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0);
        return it && it->selectable();
    }
    case MM_QUERYITEMRECT: return query_item_rect(hwnd, mp1, static_cast<RECTL*>(PVOIDFROMMP(mp2)));
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void register_menu(HAB hab) { WinRegisterClass(hab, WC_MENU, menu_proc, CS_PUBLIC | CS_SIZEREDRAW | CS_SAVEBITS, 4); }

}  // namespace ctl

BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs) {
    using namespace ctl;
    Menu* m = g_menus.get(hwndMenu);
    if (!m) return FALSE;
    if (m->active) end_menu_mode(hwndMenu, *m, 0, false);
    POINTL at{x, y};
    if (hwndParent && hwndParent != HWND_DESKTOP) WinMapWindowPoints(hwndParent, HWND_DESKTOP, &at, 1);
    SIZEL s = popup_size(hwndMenu, *m);
    LONG top = at.y;
    LONG index = find_index(*m, static_cast<USHORT>(idItem));
    if ((fs & PU_POSITIONONITEM) && index >= 0) {
        // The item lies under the given point.
        LONG before = 2;
        look::Measure ps(hwndMenu);
        for (LONG i = 0; i < index; ++i) before += item_height(ps.hps(), m->items[static_cast<size_t>(i)]);
        top = at.y + before + item_height(ps.hps(), m->items[static_cast<size_t>(index)]) / 2;
    }
    if (!(fs & (PU_HCONSTRAIN | PU_VCONSTRAIN))) {
        // Unconstrained: where it was asked to go, even past the screen's edge.
        HWND parent = WinQueryWindow(hwndMenu, QW_PARENT);
        if (parent != HWND_DESKTOP) {
            m->home_parent = parent;
            WinShowWindow(hwndMenu, FALSE);
            WinSetParent(hwndMenu, HWND_DESKTOP, FALSE);
        }
        WinSetWindowPos(hwndMenu, HWND_TOP, at.x, top - s.cy, s.cx, s.cy, SWP_MOVE | SWP_SIZE | SWP_ZORDER | SWP_SHOW);
    } else {
        place_on_desktop(hwndMenu, at.x, top, s, at.y);
    }
    m->popup = true;
    m->popup_flags = fs;
    m->command_owner = hwndOwner;
    m->hilite = ((fs & PU_SELECTITEM) && index >= 0) ? index : -1;
    start_menu_mode(hwndMenu, *m);
    // A button still held down (the one that asked for the menu) may choose on release.
    if (fs & (PU_MOUSEBUTTON1DOWN | PU_MOUSEBUTTON2DOWN | PU_MOUSEBUTTON3DOWN)) m->pressed = true;
    return TRUE;
}
