// Menu bars, popup menus and their items. Item state lives on the hidden data window, keyed
// by item id, so that enable, disable and set-style reach an item by its id alone.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "toolkit/widgets/widgets.h"

namespace tl {

namespace {

// Guards both counters below, so that two threads adding items cannot draw the same number.
std::mutex counter_mutex;
int free_counter = 30000;   // ids 30000..60000, skipping ids that handlers use
int auto_counter = 61000;   // ids 61001..65501 for items numbered automatically

int next_free_id() {
    std::lock_guard<std::mutex> lock(counter_mutex);
    if (++free_counter > 60000) free_counter = 30000;
    // The guard limits the search to one pass over the 30001 ids of the range. If handlers hold
    // all of them, the search still ends and an id in use is answered.
    for (int guard = 0; handler_id_in_use((ULONG)free_counter) && guard < 30001; ++guard)
        if (++free_counter > 60000) free_counter = 30000;
    return free_counter;
}

int next_auto_id() {
    std::lock_guard<std::mutex> lock(counter_mutex);
    int id = ++auto_counter;
    // Restarts after 65501 has been handed out, which keeps ids within the 16 bits of a menu item
    // and above the range of next_free_id.
    if (id > 65500) auto_counter = 61000;
    return id;
}

// Builds names such as "_tl_id30001", which give each item its own entry on the one hidden window.
std::string key(const char* prefix, long id) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%ld", prefix, id);
    return buf;
}

// Flags and handles are stored in the pointer value itself; get_hidden turns it back into a
// number.
void set_hidden(const char* prefix, long id, void* value) { tl_window_set_data(g.hidden, key(prefix, id).c_str(), value); }
long get_hidden(const char* prefix, long id) { return (long)(intptr_t)tl_window_get_data(g.hidden, key(prefix, id).c_str()); }

// The frame a menu belongs to: up the "_tl_owner" chain to an action bar, whose
// "_tl_menubar" is its frame. 0 for popup menus and menus not hung anywhere yet.
HWND frame_of_menu(HWND menu) {
    // The depth limit ends the walk even if the owners form a ring.
    for (int depth = 0; menu && depth < 16; ++depth) {
        if (HWND frame = (HWND)(uintptr_t)tl_window_get_data(menu, "_tl_menubar")) return frame;
        menu = (HWND)(uintptr_t)tl_window_get_data(menu, "_tl_owner");
    }
    return 0;
}

bool same_name(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// The key an item shows after its tab ("Ctrl+O", "Shift+F5", "Alt+Backspace", "Del").
bool accel_from_text(const char* text, ACCEL* out) {
    static const struct { const char* name; USHORT vk; } keys[] = {
        {"Enter", VK_NEWLINE}, {"Esc", VK_ESC}, {"Tab", VK_TAB}, {"Backspace", VK_BACKSPACE}, {"Del", VK_DELETE},
        {"Delete", VK_DELETE}, {"Ins", VK_INSERT}, {"Insert", VK_INSERT}, {"Home", VK_HOME}, {"End", VK_END},
        {"PgUp", VK_PAGEUP}, {"PageUp", VK_PAGEUP}, {"PgDn", VK_PAGEDOWN}, {"PageDown", VK_PAGEDOWN},
        {"Up", VK_UP}, {"Down", VK_DOWN}, {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Space", VK_SPACE},
    };
    const char* tab = text ? std::strchr(text, '\t') : nullptr;
    if (!tab) return false;
    std::string k = tab + 1;
    USHORT fs = 0;
    // Takes off one modifier per turn. A plus sign at the very end is left as the key itself:
    // "Ctrl++" loses "Ctrl+" and leaves "+".
    for (size_t plus; (plus = k.find('+')) != std::string::npos && plus + 1 < k.size(); k.erase(0, plus + 1)) {
        std::string m = k.substr(0, plus);
        if (same_name(m, "Ctrl") || same_name(m, "Control")) fs |= AF_CONTROL;
        else if (same_name(m, "Shift")) fs |= AF_SHIFT;
        else if (same_name(m, "Alt")) fs |= AF_ALT;
        else return false;
    }
    USHORT key = 0;
    // A single character is matched as a character, in the case written: "Ctrl+O" gives AF_CONTROL
    // with AF_CHAR and 'O'. This test comes before the function keys, so a lone "F" is the letter.
    if (k.size() == 1) {
        fs |= AF_CHAR;
        key = (unsigned char)k[0];
    } else if ((k[0] == 'F' || k[0] == 'f') && std::atoi(k.c_str() + 1) >= 1 && std::atoi(k.c_str() + 1) <= 12) {
        fs |= AF_VIRTUALKEY;
        // Relies on the function key codes being consecutive: "F5" is VK_F1 plus 4.
        key = (USHORT)(VK_F1 + std::atoi(k.c_str() + 1) - 1);
    } else {
        for (const auto& n : keys)
            if (same_name(k, n.name)) key = n.vk;
        // An unknown name, or nothing at all after the tab, gives no accelerator.
        if (!key) return false;
        fs |= AF_VIRTUALKEY;
    }
    *out = ACCEL{fs, key, 0};
    return true;
}

// The frame's table with `a` in it: a chord already there now gives the new command.
void set_frame_accel(HWND frame, ACCEL a) {
    std::vector<ACCEL> entries;
    HACCEL old = WinQueryAccelTable(0, frame);
    if (old) {
        // The first call, without a buffer, only answers the size needed.
        std::vector<char> buf(WinCopyAccelTable(old, nullptr, 0));
        auto* t = reinterpret_cast<ACCELTABLE*>(buf.data());
        if (!buf.empty() && WinCopyAccelTable(old, t, (ULONG)buf.size())) entries.assign(t->aaccel, t->aaccel + t->cAccel);
    }
    // Modifiers and key together make a chord, so "Ctrl+S" and "Ctrl+Shift+S" are separate
    // entries.
    auto same = std::find_if(entries.begin(), entries.end(), [&](const ACCEL& e) { return e.fs == a.fs && e.key == a.key; });
    if (same != entries.end()) *same = a;
    else entries.push_back(a);
    std::vector<char> buf(offsetof(ACCELTABLE, aaccel) + sizeof(ACCEL) * entries.size());
    auto* t = reinterpret_cast<ACCELTABLE*>(buf.data());
    t->cAccel = (USHORT)entries.size();
    t->codepage = 850;
    std::memcpy(t->aaccel, entries.data(), sizeof(ACCEL) * entries.size());
    HACCEL now = WinCreateAccelTable(0, t);
    // The old table is destroyed only once the new one is in place; if either step fails, the
    // frame keeps working with the old one.
    if (now && WinSetAccelTable(0, now, frame) && old) WinDestroyAccelTable(old);
}

void add_item_accel(HWND frame, const char* title, USHORT id) {
    ACCEL a;
    if (!accel_from_text(title, &a)) return;
    a.cmd = id;
    set_frame_accel(frame, a);
}

// Every item below `menu` whose text shows a key, for a menu just hung into a frame's bar.
void add_menu_accels(HWND frame, HWND menu, int depth) {
    // Bounds the recursion through nested submenus.
    if (depth > 16) return;
    LONG n = (LONG)LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0));
    for (LONG i = 0; i < n; ++i) {
        USHORT id = (USHORT)LONGFROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT((USHORT)i), 0));
        MENUITEM mi{};
        if (!WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&mi))) continue;
        // Starts empty, so an item whose text cannot be read adds no key.
        char text[256] = {0};
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
        add_item_accel(frame, text, id);
        if (mi.hwndSubMenu) add_menu_accels(frame, mi.hwndSubMenu, depth + 1);
    }
}

}  // namespace

// Entries are keyed by id alone, not by menu, so a second item with the same id replaces the first
// one's record. Callers may pass masked flag bits; checked and disabled are reduced to 0 or 1.
void menu_record_item(HWND menu, LONG id, int checkable, int checked, int disabled) {
    set_hidden("_tl_id", id, (void*)(uintptr_t)menu);
    set_hidden("_tl_checkable", id, (void*)(intptr_t)checkable);
    set_hidden("_tl_ischecked", id, (void*)(intptr_t)(checked ? 1 : 0));
    set_hidden("_tl_isdisabled", id, (void*)(intptr_t)(disabled ? 1 : 0));
}

// Goes through int so that the key has the same sign as the LONG used when the item was recorded.
HWND menu_of_item(ULONG id) { return (HWND)get_hidden("_tl_id", (long)(int)id); }

}  // namespace tl

using namespace tl;

// Made under the object window, so it is not displayed until it is inserted as a submenu or popped
// up.
HWND tl_menu_new(ULONG id) {
    return WinCreateWindow(HWND_OBJECT, WC_MENU, nullptr, WS_VISIBLE, 0, 0, 2000, 1000, 0, HWND_TOP, id, nullptr, nullptr);
}

HWND tl_menubar_new(HWND location) {
    if (!is_handle(location)) return 0;
    HWND menu = WinCreateWindow(location, WC_MENU, nullptr, WS_VISIBLE | MS_ACTIONBAR, 0, 0, 2000, 1000, location,
                                HWND_TOP, FID_MENU, nullptr, nullptr);
    if (!menu) return 0;
    tl_window_set_data(menu, "_tl_owner", (void*)(uintptr_t)location);
    // This entry marks the end of the owner chain for frame_of_menu and lets items appended at any
    // level find their frame.
    tl_window_set_data(menu, "_tl_menubar", (void*)(uintptr_t)location);
    // The frame arranges its controls again and makes room for the new bar; FID_MENU is the id by
    // which it finds the menu.
    WinSendMsg(location, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
    return menu;
}

// Answers the id the item really got, which may differ from the one passed in; callers need it to
// reach the item later. 0 means that the menu was not valid.
LONG tl_menu_append_item(HWND menu, const char* title, LONG id, ULONG flags, int end, int check, HWND submenu) {
    if (!is_handle(menu) || !WinIsWindow(g.hab, menu)) return 0;
    MENUITEM mi{};
    mi.iPosition = end ? MIT_END : 0;
    mi.afAttribute = (USHORT)(((flags & TL_MIS_CHECKED) ? (ULONG)MIA_CHECKED : 0u) | ((flags & TL_MIS_DISABLED) ? (ULONG)MIA_DISABLED : 0u));
    mi.hwndSubMenu = submenu;
    if (!title || !*title) {
        mi.afStyle = MIS_SEPARATOR;
    } else {
        mi.afStyle = (USHORT)(MIS_TEXT | (submenu ? (ULONG)MIS_SUBMENU : 0u));
        // Chooses the id: -1 takes an automatic one, an id above 60000 with check -1 is kept as
        // already assigned, and 0 or any other id from 30000 up is replaced by a free one. An id
        // such as 500 stays as it is.
        if (id == -1) {
            id = next_auto_id();
        } else if (id > 60000 && check == -1) {
            check = 0;
        } else if (id == 0 || id >= 30000) {
            id = next_free_id();
        }
    }
    mi.id = (USHORT)id;
    WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(title ? title : ""));
    // Comes after the id has been settled, because that is the id the later state calls will use.
    menu_record_item(menu, id, check, flags & TL_MIS_CHECKED, flags & TL_MIS_DISABLED);
    // The key an item shows after its tab works from anywhere in its frame.
    if (HWND frame = frame_of_menu(menu)) {
        if (title && *title) add_item_accel(frame, title, (USHORT)id);
        // A submenu filled before it was hung here had no frame at that time, so the keys of its
        // existing items are added now.
        if (submenu) add_menu_accels(frame, submenu, 0);
    }
    // Items appended to the submenu from now on find the frame through this link.
    if (submenu) tl_window_set_data(submenu, "_tl_owner", (void*)(uintptr_t)menu);
    return id;
}

int tl_menu_item_set_check(HWND menu, ULONG id, int check) {
    return (int)LONGFROMMR(WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT((USHORT)id, TRUE),
                                      MPFROM2SHORT(MIA_CHECKED, check ? (ULONG)MIA_CHECKED : 0u)));
}

// Changes only what the flags mention and takes the rest from the record. An item recorded as
// checked and now given TL_MIS_DISABLED ends up both checked and disabled. When opposite flags are
// given, checked and disabled win.
void tl_menu_item_set_state(HWND menu, ULONG id, ULONG flags) {
    long lid = (long)(int)id;
    bool checked = get_hidden("_tl_ischecked", lid) != 0;
    bool disabled = get_hidden("_tl_isdisabled", lid) != 0;
    if (flags & TL_MIS_CHECKED) checked = true;
    else if (flags & TL_MIS_UNCHECKED) checked = false;
    if (flags & TL_MIS_DISABLED) disabled = true;
    else if (flags & TL_MIS_ENABLED) disabled = false;
    USHORT attrs = (USHORT)((checked ? (ULONG)MIA_CHECKED : 0u) | (disabled ? (ULONG)MIA_DISABLED : 0u));
    // Both attributes are written in one message, which is why both states had to be worked out
    // first.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT((USHORT)id, TRUE), MPFROM2SHORT(MIA_CHECKED | MIA_DISABLED, attrs));
    set_hidden("_tl_ischecked", lid, (void*)(intptr_t)(checked ? 1 : 0));
    set_hidden("_tl_isdisabled", lid, (void*)(intptr_t)(disabled ? 1 : 0));
}

int tl_menu_popup(HWND* menu, HWND parent, int x, int y) {
    if (!menu || !is_handle(*menu)) return 0;
    set_popup_target(parent);
    tl_window_set_data(*menu, "_tl_popup", (void*)1);
    // The desktop counts from the bottom, so y is turned over: 100 on a screen 768 high becomes
    // 668. The constrain flags keep the menu on the screen.
    return WinPopupMenu(HWND_DESKTOP, parent, *menu, x, tl_screen_height() - y, 0,
                        PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD);
}

// Takes a pointer to the handle but leaves the handle's value in place; the caller must not use it
// again after success.
int tl_menu_destroy(HWND* menu) {
    if (!menu || !is_handle(*menu)) return 0;
    // Its handlers and item state go with it; nothing may reach a menu that is gone.
    menu_cleanup(*menu);
    return WinDestroyWindow(*menu);
}
