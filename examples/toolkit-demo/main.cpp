// A small toolkit program: nested boxes, a group box, entry fields, buttons, a list and a
// menu bar. Run it with --screenshot FILE to save a picture of it and end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "toolkit/platform/platform.h"
#include "toolkit/platform/display/screen.h"
#include "toolkit/trellis.h"

namespace {

// Holds the window handles the signal handlers share: main fills one Demo and passes its address
// as handler data, add_entry reads name and city and writes list and status, and clear_list and
// picked also reach their targets through it.
struct Demo {
    HWND window, name, city, list, status;
};

// Serves the File menu's Add item, the Add button and the screenshot run alike, so it ignores the
// window argument and works only from data.
int add_entry(HWND, void* data) {
    auto* d = static_cast<Demo*>(data);
    char* name = tl_window_get_text(d->name);
    char* city = tl_window_get_text(d->city);
    char line[256];
    // A null or empty field is replaced by a fallback word, so two blank fields give "nobody
    // (nowhere)". snprintf cuts the line at 255 characters plus the terminator.
    std::snprintf(line, sizeof line, "%s (%s)", name && *name ? name : "nobody", city && *city ? city : "nowhere");
    tl_listbox_append(d->list, line);
    // Counted after the append, so the new entry is included. The buffer can be reused because the
    // entry text has already been handed to the list.
    std::snprintf(line, sizeof line, "%d entries", tl_listbox_count(d->list));
    tl_window_set_text(d->status, line);
    std::free(name);
    std::free(city);
    return 1;
}

int clear_list(HWND, void* data) {
    auto* d = static_cast<Demo*>(data);
    tl_listbox_clear(d->list);
    tl_window_set_text(d->status, "0 entries");
    return 1;
}

int picked(HWND list, int index, void* data) {
    auto* d = static_cast<Demo*>(data);
    // Starts as an empty string, so the status line still gets terminated text if the call below
    // writes nothing.
    char text[256] = {0};
    tl_listbox_get_text(list, (unsigned)index, text, sizeof text);
    tl_window_set_text(d->status, text);
    return 1;
}

int quit(HWND, void*) {
    WinPostMsg(0, WM_QUIT, 0, 0);
    tl_exit(0);
}

// Builds one row of a label and an entry field inside box. Only the entry is returned, because its
// text is what add_entry needs later.
HWND labelled(HWND box, const char* label, const char* text) {
    HWND row = tl_box_new(BOXHORZ, 2);
    tl_box_pack_start(box, row, 0, 0, 1, 0, 0);
    tl_box_pack_start(row, tl_text_new(label, 0), 60, 24, 0, 0, 2);
    HWND entry = tl_entryfield_new(text, 0);
    tl_box_pack_start(row, entry, 150, 30, 1, 0, 0);
    return entry;
}

}  // namespace

int main(int argc, char* argv[]) {
    const char* shot = nullptr;
    // Stops one short of the end so that argv[i + 1] is a real argument: a trailing --screenshot
    // without a file is ignored. If the option is repeated, the last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--screenshot") == 0) shot = argv[i + 1];

    tl_init(1, argc, argv);
    // The handlers keep this address, so they see list and status even though those are assigned
    // after the first handlers are connected.
    static Demo d{};
    d.window = tl_window_new(HWND_DESKTOP, "Trellis toolkit demo",
                             TL_FCF_TITLEBAR | TL_FCF_SYSMENU | TL_FCF_SIZEBORDER | TL_FCF_MINMAX | TL_FCF_TASKLIST);

    HWND bar = tl_menubar_new(d.window);
    HWND file = tl_menu_new(0);
    LONG add_id = tl_menu_append_item(file, "~Add", 0, 0, 1, 0, 0);
    tl_menu_append_item(file, "", 0, 0, 1, 0, 0);
    LONG quit_id = tl_menu_append_item(file, "E~xit", 0, 0, 1, 0, 0);
    tl_menu_append_item(bar, "~File", 0, 0, 1, 0, file);
    tl_signal_connect((HWND)add_id, "clicked", TL_SIGNAL_FUNC(add_entry), &d);
    tl_signal_connect((HWND)quit_id, "clicked", TL_SIGNAL_FUNC(quit), nullptr);

    HWND outer = tl_box_new(BOXVERT, 4);
    tl_box_pack_start(d.window, outer, 0, 0, 1, 1, 0);

    HWND group = tl_groupbox_new(BOXVERT, 4, "Person");
    tl_box_pack_start(outer, group, 0, 0, 1, 0, 2);
    d.name = labelled(group, "Name:", "Ada");
    d.city = labelled(group, "City:", "London");

    HWND buttons = tl_box_new(BOXHORZ, 0);
    tl_box_pack_start(outer, buttons, 0, 0, 1, 0, 2);
    HWND add = tl_button_new("Add", 0);
    HWND clear = tl_button_new("Clear", 0);
    tl_box_pack_start(buttons, add, 80, 30, 0, 0, 2);
    tl_box_pack_start(buttons, clear, 80, 30, 0, 0, 2);
    tl_signal_connect(add, "clicked", TL_SIGNAL_FUNC(add_entry), &d);
    tl_signal_connect(clear, "clicked", TL_SIGNAL_FUNC(clear_list), &d);
    tl_window_click_default(d.name, add);
    tl_window_click_default(d.city, add);

    d.list = tl_listbox_new(0, 0);
    tl_box_pack_start(outer, d.list, 200, 120, 1, 1, 2);
    tl_signal_connect(d.list, "item-select", TL_SIGNAL_FUNC(picked), &d);

    d.status = tl_text_new("0 entries", 0);
    tl_box_pack_start(outer, d.status, 200, 20, 1, 0, 2);

    tl_window_default(d.window, d.name);
    tl_window_set_pos_size(d.window, 100, 80, 360, 380);
    tl_window_show(d.window);

    if (shot) {
        // Called directly to put one entry in the list, "Ada (London)" from the initial field
        // texts, before the wait and the capture.
        add_entry(0, &d);
        tl_main_sleep(300);
        // Whether the picture was saved becomes the exit code, 0 or 1, for a calling script.
        int rc = screen_save_png(shot) ? 0 : 1;
        tl_exit(rc);
    }
    tl_main();
    return 0;
}
