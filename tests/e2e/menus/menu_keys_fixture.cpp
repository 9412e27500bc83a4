// A toolkit frame with a menu bar, for the menu keyboard tests: every command adds its name
// to the status line, which the driver reads. The entry field has the focus at start.
#include <cstring>
#include <string>
#include "toolkit/platform/platform.h"
#include "toolkit/trellis.h"

namespace {

HWND g_status = 0;
std::string g_ran = "ran:";

int ran(HWND, void* name) {
    g_ran += " ";
    g_ran += static_cast<const char*>(name);
    tl_window_set_text(g_status, g_ran.c_str());
    return 1;
}

void item(HWND menu, const char* title, const char* name, ULONG flags = 0, HWND sub = 0) {
    LONG id = tl_menu_append_item(menu, title, 0, flags, 1, 0, sub);
    if (name) tl_signal_connect(static_cast<HWND>(id), "clicked", TL_SIGNAL_FUNC(ran), const_cast<char*>(name));
}

}  // namespace

int main(int argc, char* argv[]) {
    tl_init(1, argc, argv);
    HWND w = tl_window_new(HWND_DESKTOP, "Menu keys", TL_FCF_TITLEBAR | TL_FCF_SYSMENU | TL_FCF_SIZEBORDER | TL_FCF_TASKLIST);
    HWND bar = tl_menubar_new(w);
    // The submenus get ids the driver can look for (201 File, 202 Edit); their items are
    // appended before they hang in the bar, as programs usually build them.
    HWND file = tl_menu_new(201);
    item(file, "~New", "new");
    item(file, "~Open...\tCtrl+O", "open");
    item(file, "~Locked\tCtrl+L", "locked", TL_MIS_DISABLED);
    item(file, "", nullptr);
    item(file, "~Save\tF2", "save");
    HWND edit = tl_menu_new(202);
    item(bar, "~File", nullptr, 0, file);
    item(bar, "~Edit", nullptr, 0, edit);
    // Items appended after their menu hangs in the bar show their keys too.
    item(edit, "~Find\tCtrl+F", "find");
    item(edit, "~Replace\tShift+Ctrl+R", "replace");
    item(bar, "~Help", "help");

    HWND box = tl_box_new(BOXVERT, 4);
    tl_box_pack_start(w, box, 0, 0, 1, 1, 0);
    HWND entry = tl_entryfield_new("abc", 0);
    tl_box_pack_start(box, entry, 200, 30, 1, 0, 2);
    HWND press = tl_button_new("Press", 0);
    tl_box_pack_start(box, press, 80, 30, 0, 0, 2);
    tl_signal_connect(press, "clicked", TL_SIGNAL_FUNC(ran), const_cast<char*>("press"));
    g_status = tl_text_new("ran:", 0);
    tl_box_pack_start(box, g_status, 200, 24, 1, 0, 2);
    tl_window_default(w, entry);
    tl_window_set_pos_size(w, 100, 80, 360, 240);
    tl_window_show(w);
    tl_main();
    return 0;
}
